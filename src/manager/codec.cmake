# The codec module (codec/) is built with the manager and loaded when first needed.
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/codec ${CMAKE_CURRENT_BINARY_DIR}/codec)
target_link_libraries(bv_manager PUBLIC ${CMAKE_DL_LIBS})
