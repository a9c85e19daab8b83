if(NOT TARGET bv_audio_fixtures)
  add_library(bv_audio_fixtures STATIC ${CMAKE_SOURCE_DIR}/tests/support/AudioFixtures.cpp)
  target_include_directories(bv_audio_fixtures PUBLIC ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(bv_audio_fixtures PUBLIC bv_manager)
endif()

# The card's database as two windows and damaged files leave it: an update that would drop
# what another window wrote, or a database that did not read whole, asks first. The test
# with two processes runs the program's child of the card-safety tests.
bv_add_test(NAME trackmanager_carddb_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TrackManagerCardDatabaseTest.cpp
  LIBS bv_audio_fixtures bv_manager
  TSAN TIMEOUT 600)
if(NOT TARGET bv_update_child)
  add_executable(bv_update_child ${CMAKE_CURRENT_LIST_DIR}/UpdateChild.cpp)
  target_link_libraries(bv_update_child PRIVATE bv_manager)
endif()
add_dependencies(trackmanager_carddb_tests bv_update_child)
target_compile_definitions(trackmanager_carddb_tests PRIVATE
  BV_UPDATE_CHILD="$<TARGET_FILE:bv_update_child>")
