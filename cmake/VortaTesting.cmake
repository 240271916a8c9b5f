# vorta_add_qtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l1 l2] [TIMEOUT s])
# One Qt Test executable, registered with CTest. Every test runs on the offscreen
# platform so that nothing needs a display.
#
# Interop tests find the npm peers (tools/npm-peers) through VORTA_PEERS_DIR and
# the node binary through VORTA_NODE. With VORTA_REQUIRE_PEERS on (tools/test sets
# it) a missing peer fails the test instead of skipping it; the PostgreSQL server of the
# store suites' *_postgres variants counts as a peer too.
set(VORTA_PEERS_DIR "${PROJECT_SOURCE_DIR}/build/npm-peers" CACHE PATH "Folder holding the npm test peers")
option(VORTA_REQUIRE_PEERS "Fail, not skip, tests whose peers (npm, PostgreSQL) are missing" OFF)
find_program(VORTA_NODE node)
if(NOT VORTA_NODE)
  set(VORTA_NODE "")
endif()
function(vorta_add_qtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  foreach(source ${T_SOURCES})
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    set_property(GLOBAL APPEND PROPERTY VORTA_SUITE_SOURCES "${source}")
  endforeach()
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VORTA_SOURCE_DIR=${PROJECT_SOURCE_DIR};VORTA_PEERS_DIR=${VORTA_PEERS_DIR};VORTA_NODE=${VORTA_NODE};VORTA_REQUIRE_PEERS=$<IF:$<BOOL:${VORTA_REQUIRE_PEERS}>,1,0>"
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}")
endfunction()

# Stops the configure when a test source under tests/ is built by no suite: a suite renamed
# or added without its line in a CMakeLists.txt would otherwise never run, and nobody would
# see it go.
function(vorta_check_every_suite_is_built)
  get_property(built GLOBAL PROPERTY VORTA_SUITE_SOURCES)
  file(GLOB_RECURSE found "${PROJECT_SOURCE_DIR}/tests/test_*.cpp")
  set(orphans "")
  foreach(source ${found})
    if(NOT source IN_LIST built)
      list(APPEND orphans "${source}")
    endif()
  endforeach()
  if(orphans)
    list(JOIN orphans "\n  " orphans)
    message(FATAL_ERROR "Test sources that no suite builds:\n  ${orphans}")
  endif()
endfunction()
