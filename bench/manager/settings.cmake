bv_add_bench(NAME bv_manager_settings_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsBench.cpp
  LIBS bv_manager)
