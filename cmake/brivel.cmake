# brivel_library(name SOURCES ... DEPS ... [PUBLIC_DEPS ...])
# One static library per component, namespaced target brivel::name.
function(brivel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(brivel_${name} STATIC ${ARG_SOURCES})
  add_library(brivel::${name} ALIAS brivel_${name})
  target_include_directories(brivel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(brivel_${name} PRIVATE brivel_warnings ${ARG_DEPS} PUBLIC ${ARG_PUBLIC_DEPS})
endfunction()

# Test sources compiled together in one object: the headers a test source
# includes (gtest, the model, the codec) and the code they instantiate are
# compiled once per batch instead of once per source. Each source keeps its
# own file name and lines in messages, so a failing check still points at
# its test source. Helpers in a test source's anonymous namespace must
# therefore not share a name with another test source's of the same binary.
set(BRIVEL_TEST_UNITY_BATCH 8 CACHE STRING "Test sources of one binary compiled together in one object")

# brivel_test(name SOURCES ... DEPS ... [DATA dir])
# One test binary per component (or per area of a large component); every
# test carries the binary's name as a label (a folder may add its own label
# to all its tests with the LABELS directory property). DATA is the folder
# the tests read their fixtures from (default: data/ beside them). Test
# objects carry line tables only for debug information (-g1), which is most
# of what they would otherwise write and all that a failing test's
# backtrace needs. The tests are listed when ctest first runs them, not when
# the binary is linked, so a build never runs what it has just built.
function(brivel_test name)
  cmake_parse_arguments(ARG "" "DATA" "SOURCES;DEPS" ${ARGN})
  set(target test_${name})
  if(NOT ARG_DATA)
    set(ARG_DATA ${CMAKE_CURRENT_SOURCE_DIR}/data)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${BRIVEL_TEST_UNITY_BATCH})
  target_link_libraries(${target} PRIVATE brivel_warnings ${ARG_DEPS} GTest::gtest_main)
  # What every test may share: tests/support/ (reading files, temporary
  # folders, captured log lines, the equality-case skeleton).
  target_include_directories(${target} AFTER PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE BRIVEL_TEST_DATA="${ARG_DATA}")
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
  gtest_discover_tests(${target} PROPERTIES LABELS ${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
endfunction()

# brivel_fuzz(reader SOURCES ... DEPS ...)
# The fuzz target fuzz_<reader>. With BRIVEL_FUZZ=ON it is a libFuzzer
# binary; otherwise the replay driver. Either way ctest runs it once over
# fuzz/corpus/<reader>/.
function(brivel_fuzz reader)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(target fuzz_${reader})
  set(corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${reader})
  if(BRIVEL_FUZZ)
    add_executable(${target} ${ARG_SOURCES})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set(replay_args -runs=0 ${corpus})
  else()
    add_executable(${target} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    set(replay_args ${corpus})
  endif()
  target_link_libraries(${target} PRIVATE brivel_warnings ${ARG_DEPS})
  if(BRIVEL_TESTS)
    add_test(NAME fuzz.${reader} COMMAND ${target} ${replay_args})
    set_tests_properties(fuzz.${reader} PROPERTIES LABELS fuzz)
  endif()
endfunction()
