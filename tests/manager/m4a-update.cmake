if(NOT TARGET bv_audio_fixtures)
  add_library(bv_audio_fixtures STATIC ${CMAKE_SOURCE_DIR}/tests/support/AudioFixtures.cpp)
  target_include_directories(bv_audio_fixtures PUBLIC ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(bv_audio_fixtures PUBLIC bv_manager)
endif()

# Fragmented, undecodable and sub-second sources through the update, with fixtures made by
# lame and the ffmpeg command; libgpod's gpod_dump reads each database written.
bv_add_test(NAME trackmanager_m4a_update_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TrackManagerM4aUpdateTest.cpp
  LIBS bv_audio_fixtures bv_manager
  TIMEOUT 600)
