bv_add_bench(NAME bv_manager_framewalk_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameWalkBench.cpp
  LIBS bv_manager)
