if(NOT TARGET bv_audio_fixtures)
  add_library(bv_audio_fixtures STATIC ${CMAKE_SOURCE_DIR}/tests/support/AudioFixtures.cpp)
  target_include_directories(bv_audio_fixtures PUBLIC ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(bv_audio_fixtures PUBLIC bv_manager)
endif()

# Lengths and bitrates of damaged and unusual files against what FFmpeg decodes; makes its
# fixtures with lame and the ffmpeg command.
bv_add_test(NAME track_lengths_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TrackLengthsTest.cpp
  LIBS bv_audio_fixtures bv_manager
  TIMEOUT 600)
