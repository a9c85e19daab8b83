# Shared build settings and the helpers every layer uses to declare its targets.

find_package(Threads REQUIRED)

set(BV_WARNINGS -Wall -Wextra)
# GCC 12 reports std::variant and std::optional members as maybe-uninitialized
# at -O1 and above, a known false positive that would drown real warnings.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND BV_WARNINGS -Wno-maybe-uninitialized)
endif()
# GCC 12 at -O2 reports a string built as "literal" + std::string as an overlapping copy of
# ~2^63 bytes, a known false positive of that version alone (fixed in GCC 13).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND BV_WARNINGS -Wno-restrict)
endif()

if(BV_SANITIZE STREQUAL "address")
  set(BV_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(BV_SANITIZE STREQUAL "thread")
  set(BV_SAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
else()
  set(BV_SAN_FLAGS "")
endif()

if(BV_FUZZ)
  set(BV_SAN_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
endif()

add_compile_options(${BV_WARNINGS} ${BV_SAN_FLAGS})
add_link_options(${BV_SAN_FLAGS})

# bv_add_library(NAME <target> SOURCES ... DEPS ...): one library per layer.
function(bv_add_library)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_library(${A_NAME} STATIC ${A_SOURCES})
  target_include_directories(${A_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${A_NAME} PUBLIC ${A_DEPS})
  set_property(GLOBAL APPEND PROPERTY BV_LAYER_TARGETS ${A_NAME})
endfunction()

# bv_add_test(NAME <exe> SOURCES ... LIBS ... [TSAN] [LABELS ...]): a GoogleTest
# program registered with CTest. TSAN marks tests that exercise threads; the
# ThreadSanitizer build compiles and runs only those (target bv_tsan_tests).
find_package(GTest)
add_custom_target(bv_tsan_tests)
function(bv_add_test)
  cmake_parse_arguments(A "TSAN" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} GTest::gmock GTest::gtest_main)
  # The manager's tests keep whole databases on their cards, made by the test-only writer.
  if("bv_manager" IN_LIST A_LIBS OR "bv_manager_ui" IN_LIST A_LIBS)
    target_link_libraries(${A_NAME} PRIVATE bv_database_images)
  endif()
  target_compile_definitions(${A_NAME} PRIVATE
    BV_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    BV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Under the sanitizers the tests' own code is not optimised: the test macros made optimising
  # a test file take two to three times as long as compiling it, most of the whole build,
  # while the code under test, in the libraries, keeps its flags.
  if(BV_SANITIZE)
    target_compile_options(${A_NAME} PRIVATE -O0)
  endif()
  add_test(NAME ${A_NAME} COMMAND ${A_NAME})
  # Once per folder, when the folder's tests are all added: each gets a home of its own.
  get_property(homed DIRECTORY PROPERTY BV_TESTS_HOMED)
  if(NOT homed)
    set_property(DIRECTORY PROPERTY BV_TESTS_HOMED TRUE)
    cmake_language(DEFER CALL bv_give_tests_their_own_home)
  endif()
  set(labels ${A_LABELS})
  if(A_TSAN)
    list(APPEND labels tsan)
    add_dependencies(bv_tsan_tests ${A_NAME})
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 600)
  endif()
  set_tests_properties(${A_NAME} PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS "${labels}")
endfunction()

# bv_add_bench(NAME <exe> SOURCES ... LIBS ...): a Google Benchmark program.
find_package(benchmark QUIET)
function(bv_add_bench)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${A_NAME} PRIVATE BV_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
endfunction()

# bv_add_fuzz(NAME <exe> SOURCES ... LIBS ... CORPUS <dir> [DICT <file>]): a libFuzzer
# target. The test script runs every target listed in fuzzers.txt for a short while,
# seeded from its corpus folder and guided by its dictionary of the format's words.
add_custom_target(bv_fuzzers)
file(WRITE ${CMAKE_BINARY_DIR}/fuzzers.txt "")
function(bv_add_fuzz)
  cmake_parse_arguments(A "" "NAME;CORPUS;SECONDS;DICT" "SOURCES;LIBS" ${ARGN})
  if(NOT BV_FUZZ)
    return()
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS})
  target_link_options(${A_NAME} PRIVATE -fsanitize=fuzzer)
  add_dependencies(bv_fuzzers ${A_NAME})
  if(NOT A_SECONDS)
    set(A_SECONDS 20)
  endif()
  file(APPEND ${CMAKE_BINARY_DIR}/fuzzers.txt "${A_NAME} ${A_SECONDS} ${A_CORPUS} ${A_DICT}\n")
endfunction()

# Every test runs with a home and configuration folders of its own under the build folder,
# so nothing a test does (Qt's file dialog history, its settings, caches) lands in the
# configuration of the user who runs the tests. Called at the end of each folder that adds
# tests (bv_add_test arranges it), for every test of the folder; a test's own ENVIRONMENT
# property is kept beside it.
function(bv_give_tests_their_own_home)
  set(home ${CMAKE_BINARY_DIR}/test-home)
  file(MAKE_DIRECTORY ${home}/.config ${home}/.cache ${home}/.local/share)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(tests)
    set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT_MODIFICATION
      "HOME=set:${home}" "XDG_CONFIG_HOME=set:${home}/.config"
      "XDG_CACHE_HOME=set:${home}/.cache" "XDG_DATA_HOME=set:${home}/.local/share")
  endif()
endfunction()
