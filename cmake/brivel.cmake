# brivel_library(name SOURCES ... DEPS ... [PUBLIC_DEPS ...])
# One static library per component, namespaced target brivel::name.
function(brivel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(brivel_${name} STATIC ${ARG_SOURCES})
  add_library(brivel::${name} ALIAS brivel_${name})
  target_include_directories(brivel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(brivel_${name} PRIVATE brivel_warnings ${ARG_DEPS} PUBLIC ${ARG_PUBLIC_DEPS})
endfunction()

# brivel_test(name SOURCES ... DEPS ... [DATA dir])
# One test binary per component (or per area of a large component); every
# test carries the binary's name as a label (a folder may add its own label
# to all its tests with the LABELS directory property). DATA is the folder
# the tests read their fixtures from (default: data/ beside them).
function(brivel_test name)
  cmake_parse_arguments(ARG "" "DATA" "SOURCES;DEPS" ${ARGN})
  set(target test_${name})
  if(NOT ARG_DATA)
    set(ARG_DATA ${CMAKE_CURRENT_SOURCE_DIR}/data)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE brivel_warnings ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE BRIVEL_TEST_DATA="${ARG_DATA}")
  gtest_discover_tests(${target} PROPERTIES LABELS ${name} DISCOVERY_TIMEOUT 60)
endfunction()
