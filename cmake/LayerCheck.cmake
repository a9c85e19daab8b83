# The layers keep to their places (the rules are written in LayerCheck.cpp). The check is a
# step of every build: it runs before any library is compiled and again whenever a source
# changes, so a slip added to a file of a configured tree fails the next build.
add_executable(bv_layer_check ${CMAKE_SOURCE_DIR}/cmake/LayerCheck.cpp)
set(bv_layer_globs)
foreach(top IN ITEMS src tests bench fuzz)
  foreach(ext IN ITEMS h hpp c cc cpp)
    list(APPEND bv_layer_globs ${CMAKE_SOURCE_DIR}/${top}/*.${ext})
  endforeach()
endforeach()
file(GLOB_RECURSE bv_layer_checked CONFIGURE_DEPENDS ${bv_layer_globs})
set(bv_layer_stamp ${CMAKE_BINARY_DIR}/layer-check.stamp)
add_custom_command(OUTPUT ${bv_layer_stamp}
  COMMAND bv_layer_check ${CMAKE_SOURCE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${bv_layer_stamp}
  DEPENDS bv_layer_check ${bv_layer_checked}
  COMMENT "Checking that every source keeps to its layer"
  VERBATIM)
add_custom_target(bv_layers ALL DEPENDS ${bv_layer_stamp})
get_property(bv_layer_targets GLOBAL PROPERTY BV_LAYER_TARGETS)
foreach(target IN LISTS bv_layer_targets)
  add_dependencies(${target} bv_layers)
endforeach()
