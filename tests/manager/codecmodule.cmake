if(NOT TARGET bv_audio_fixtures)
  add_library(bv_audio_fixtures STATIC ${CMAKE_SOURCE_DIR}/tests/support/AudioFixtures.cpp)
  target_include_directories(bv_audio_fixtures PUBLIC ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(bv_audio_fixtures PUBLIC bv_manager)
endif()

# The same program twice: once with the module beside it, once with its path naming a file
# that is not there.
bv_add_test(NAME bv_manager_codec_module_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CodecModuleTest.cpp
  LIBS bv_audio_fixtures bv_manager)
add_test(NAME bv_manager_codec_module_missing_test COMMAND bv_manager_codec_module_test)
set_tests_properties(bv_manager_codec_module_missing_test PROPERTIES TIMEOUT 120
  ENVIRONMENT "BRISVANE_CODEC_MODULE=${CMAKE_BINARY_DIR}/missing/brisvane-codec.so")
