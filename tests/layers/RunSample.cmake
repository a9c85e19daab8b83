# Runs the layer check on one sample tree and compares what it says with the tree's
# "expected" lines (paths relative to the tree); an empty list means the tree passes.
execute_process(COMMAND ${CHECK} ${SAMPLE} RESULT_VARIABLE result ERROR_VARIABLE said
                OUTPUT_VARIABLE out)
file(READ ${SAMPLE}/expected expected)
string(REPLACE "${SAMPLE}/" "" said "${said}")
string(REGEX REPLACE "[0-9]+ layer slip\\(s\\)[^\n]*\n" "" said "${said}")
if(NOT said STREQUAL expected)
  message(FATAL_ERROR "the check said:\n${said}\nexpected:\n${expected}")
endif()
if(expected STREQUAL "" AND NOT result EQUAL 0)
  message(FATAL_ERROR "the check failed a tree without slips (exit ${result})")
endif()
if(NOT expected STREQUAL "" AND result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with slips")
endif()
