# Unity builds: the sources of one folder of a library or test program
# compile as a few units, which parse their shared headers once.
# cmake/unity_groups.py makes the units at configure time (sources that
# declare the same file-local name go into different units; one that leaves
# a macro behind compiles alone), and the tests layers.unity.* check that
# the units still hold for the sources as they are now. Each target's
# request is noted as it is declared; brivel_unity_finish(), at the end of
# the top-level CMakeLists.txt, makes the units of every target in one run
# of the script (a Python start per target made configuring take minutes
# on a busy machine) and adds them to their targets.
# Found once here: each search starts the interpreter several times, which
# took seconds a directory on a busy machine. Subdirectories inherit it.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
option(BRIVEL_UNITY "Compile the sources of each folder in a few units" ON)
set_property(GLOBAL PROPERTY BRIVEL_UNITY_REQUESTS "")

function(brivel_unity_groups target chunk)
  get_target_property(sources ${target} SOURCES)
  set(paths "")
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.cpp$")
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND paths ${path})
    endif()
  endforeach()
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/unity)
  list(JOIN paths "\n" lines)
  file(WRITE ${CMAKE_BINARY_DIR}/unity/${target}.sources "${lines}\n")
  set_property(GLOBAL APPEND PROPERTY BRIVEL_UNITY_REQUESTS
    "${chunk}\t${CMAKE_BINARY_DIR}/unity/${target}.cmake\t${CMAKE_BINARY_DIR}/unity/${target}.sources")
  # A type of a header that holds a file-local type is reported in a unit
  # that includes the source defining it; it means nothing there. (A g++
  # warning: clang has no such warning and would warn of the unknown name.)
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# Units include their sources by the path below src/ or tests/, so that a
# unit reads the same in every checkout and the compiler cache can share
# what it compiled.
set(BRIVEL_UNITY_ROOTS "${PROJECT_SOURCE_DIR}/src:${PROJECT_SOURCE_DIR}/tests")

function(brivel_unity_finish)
  get_property(requests GLOBAL PROPERTY BRIVEL_UNITY_REQUESTS)
  if(NOT requests)
    return()
  endif()
  list(JOIN requests "\n" lines)
  set(listing ${CMAKE_BINARY_DIR}/unity/requests.txt)
  file(WRITE ${listing} "${lines}\n")
  execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/unity_groups.py
      --roots ${BRIVEL_UNITY_ROOTS} --batch --cmake ${listing}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cmake/unity_groups.py failed")
  endif()
  foreach(request IN LISTS requests)
    string(REPLACE "\t" ";" fields "${request}")
    list(GET fields 1 out)
    include(${out})
  endforeach()
endfunction()

# brivel_library(name SOURCES ... DEPS ... [PUBLIC_DEPS ...])
# One static library per component, namespaced target brivel::name.
function(brivel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(brivel_${name} STATIC ${ARG_SOURCES})
  add_library(brivel::${name} ALIAS brivel_${name})
  target_include_directories(brivel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(brivel_${name} PRIVATE brivel_warnings ${ARG_DEPS} PUBLIC ${ARG_PUBLIC_DEPS})
  if(BRIVEL_UNITY)
    brivel_unity_groups(brivel_${name} 10)
  endif()
endfunction()

# Test sources compile in unity groups as the libraries' do, in larger
# chunks: the headers a test source includes (gtest, the model, the codec)
# and the code they instantiate are compiled once per group instead of once
# per source. Each source keeps its own file name and lines in messages, so
# a failing check still points at its test source.

# brivel_test(name SOURCES ... DEPS ... [DATA dir])
# One test binary per component (or per area of a large component); every
# test carries the binary's name as a label (a folder may add its own label
# to all its tests with the LABELS directory property). DATA is the folder
# the tests read their fixtures from (default: data/ beside them). Test
# objects carry line tables only for debug information (-g1), which is most
# of what they would otherwise write and all that a failing test's
# backtrace needs. Test code itself is compiled with -Og: it is mostly
# assertions and fixtures around calls into the libraries (which keep their
# full optimisation), and -Og compiles it about a third faster than -O2
# while the tests run about as fast. The tests are listed when ctest first
# runs them, not when the binary is linked, so a build never runs what it
# has just built.
function(brivel_test name)
  cmake_parse_arguments(ARG "" "DATA" "SOURCES;DEPS" ${ARGN})
  set(target test_${name})
  if(NOT ARG_DATA)
    set(ARG_DATA ${CMAKE_CURRENT_SOURCE_DIR}/data)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE brivel_warnings ${ARG_DEPS} GTest::gtest_main)
  # What every test may share: tests/support/ (reading files, temporary
  # folders, captured log lines, the equality-case skeleton).
  target_include_directories(${target} AFTER PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE BRIVEL_TEST_DATA="${ARG_DATA}")
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug,RelWithDebInfo>:-g1> $<$<CONFIG:Release,RelWithDebInfo>:-Og>)
  if(BRIVEL_UNITY)
    brivel_unity_groups(${target} 16)
  endif()
  gtest_discover_tests(${target} PROPERTIES LABELS ${name} DISCOVERY_TIMEOUT 300 DISCOVERY_MODE PRE_TEST)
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
    # The replay driver's main is compiled once for all targets.
    if(NOT TARGET brivel_fuzz_replay)
      add_library(brivel_fuzz_replay STATIC ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
      target_link_libraries(brivel_fuzz_replay PRIVATE brivel_warnings)
      target_compile_options(brivel_fuzz_replay PRIVATE $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
    endif()
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE brivel_fuzz_replay)
    set(replay_args ${corpus})
  endif()
  target_link_libraries(${target} PRIVATE brivel_warnings ${ARG_DEPS})
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
  if(BRIVEL_TESTS)
    add_test(NAME fuzz.${reader} COMMAND ${target} ${replay_args})
    set_tests_properties(fuzz.${reader} PROPERTIES LABELS fuzz)
  endif()
endfunction()
