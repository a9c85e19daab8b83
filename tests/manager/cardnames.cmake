if(NOT TARGET bv_audio_fixtures)
  add_library(bv_audio_fixtures STATIC ${CMAKE_SOURCE_DIR}/tests/support/AudioFixtures.cpp)
  target_include_directories(bv_audio_fixtures PUBLIC ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(bv_audio_fixtures PUBLIC bv_manager)
endif()

# Names on the card, checked with the program's reader and, where it is built, libgpod's.
bv_add_test(NAME trackmanager_card_names_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CardNamesTest.cpp
  LIBS bv_audio_fixtures bv_manager
  TIMEOUT 600)
target_compile_definitions(trackmanager_card_names_tests PRIVATE BV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
