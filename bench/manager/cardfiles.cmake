bv_add_bench(NAME bv_manager_copy_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TrackFileCopyBench.cpp
  LIBS bv_manager)

# An update copying about 286 MB of full-length MP3s below the limit beside cp of the same
# files; the tracks come from make-copy-corpus.sh (or the folder BV_COPY_CORPUS names).
bv_add_bench(NAME bv_manager_copy_update_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CopyUpdateBench.cpp
  LIBS bv_manager)
if(TARGET bv_manager_copy_update_bench)
  target_compile_definitions(bv_manager_copy_update_bench PRIVATE
    BV_COPY_CORPUS_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/make-copy-corpus.sh")
endif()

# Not a Google Benchmark program: the same update as one whole process, from start to exit.
add_executable(bv_update_process ${CMAKE_CURRENT_LIST_DIR}/UpdateProcess.cpp)
target_link_libraries(bv_update_process PRIVATE bv_manager)

# The names an update plan gives every row, from 1,000 to 100,000 rows.
bv_add_bench(NAME bv_manager_card_names_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CardNamesBench.cpp
  LIBS bv_manager)
