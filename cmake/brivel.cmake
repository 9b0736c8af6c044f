# brivel_library(name SOURCES ... DEPS ... [PUBLIC_DEPS ...])
# One static library per component, namespaced target brivel::name.
function(brivel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(brivel_${name} STATIC ${ARG_SOURCES})
  add_library(brivel::${name} ALIAS brivel_${name})
  target_include_directories(brivel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(brivel_${name} PRIVATE brivel_warnings ${ARG_DEPS} PUBLIC ${ARG_PUBLIC_DEPS})
endfunction()

# The compile settings every test object shares (a test binary's sources and
# the precompiled header they reuse must be built alike): the data folder,
# and line tables only for debug information, which is most of what a test
# object would otherwise write and all that a failing test's backtrace needs.
function(brivel_test_flags target data)
  target_link_libraries(${target} PRIVATE brivel_warnings GTest::gtest)
  target_compile_definitions(${target} PRIVATE BRIVEL_TEST_DATA="${data}")
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
  # g++ 12 inlines differently with a precompiled header and then takes
  # std::string concatenation (a + "/" + b) for an out-of-bounds copy; its
  # bounds warnings on the standard library are known to be unreliable.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-restrict)
  endif()
endfunction()

# brivel_test_pch(name DATA dir DEPS ... HEADERS ...)
# A precompiled header that the test binaries of one folder share
# (brivel_test(... PCH name)): the headers are parsed once instead of once
# per test source. Only the tiny object library `name` is built for it, so
# a test binary never waits for another one.
function(brivel_test_pch name)
  cmake_parse_arguments(ARG "" "DATA" "DEPS;HEADERS" ${ARGN})
  add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  brivel_test_flags(${name} ${ARG_DATA})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

# brivel_test(name SOURCES ... DEPS ... [DATA dir] [PCH pch])
# One test binary per component (or per area of a large component); every
# test carries the binary's name as a label (a folder may add its own label
# to all its tests with the LABELS directory property). DATA is the folder
# the tests read their fixtures from (default: data/ beside them); PCH names
# a brivel_test_pch made with the same DATA and DEPS. The tests are listed
# when ctest first runs them, not when the binary is linked, so a build
# never runs what it has just built.
function(brivel_test name)
  cmake_parse_arguments(ARG "" "DATA;PCH" "SOURCES;DEPS" ${ARGN})
  set(target test_${name})
  if(NOT ARG_DATA)
    set(ARG_DATA ${CMAKE_CURRENT_SOURCE_DIR}/data)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest_main)
  brivel_test_flags(${target} ${ARG_DATA})
  if(ARG_PCH)
    target_precompile_headers(${target} REUSE_FROM ${ARG_PCH})
  endif()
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
