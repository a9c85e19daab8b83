if(NOT TARGET bv_audio_fixtures)
  add_library(bv_audio_fixtures STATIC ${CMAKE_SOURCE_DIR}/tests/support/AudioFixtures.cpp)
  target_include_directories(bv_audio_fixtures PUBLIC ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(bv_audio_fixtures PUBLIC bv_manager)
endif()

# The files a run puts on the card: failed, stopped and killed runs (a child program killed
# with kill -9), a full card met again, and the messages of runs that go wrong. Fixtures
# are made by lame at test time.
bv_add_test(NAME trackmanager_runfiles_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TrackManagerRunFilesTest.cpp
  LIBS bv_audio_fixtures bv_manager
  TSAN TIMEOUT 900)
add_dependencies(trackmanager_runfiles_tests bv_update_child)
target_compile_definitions(trackmanager_runfiles_tests PRIVATE
  BV_UPDATE_CHILD="$<TARGET_FILE:bv_update_child>")
