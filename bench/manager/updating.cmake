bv_add_bench(NAME bv_manager_update_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UpdateBench.cpp
  LIBS bv_manager)

bv_add_bench(NAME bv_manager_encode_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EncodeBench.cpp
  LIBS bv_manager)
