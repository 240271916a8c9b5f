# vorta_add_qtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l1 l2] [TIMEOUT s])
# One Qt Test executable, registered with CTest. Every test runs on the offscreen
# platform so that nothing needs a display.
#
# Interop tests find the npm peers (tools/npm-peers) through VORTA_PEERS_DIR and
# the node binary through VORTA_NODE. With VORTA_REQUIRE_PEERS on (tools/test sets
# it) a missing peer fails the test instead of skipping it.
set(VORTA_PEERS_DIR "${PROJECT_SOURCE_DIR}/build/npm-peers" CACHE PATH "Folder holding the npm test peers")
option(VORTA_REQUIRE_PEERS "Fail, not skip, interop tests whose peers are missing" OFF)
find_program(VORTA_NODE node)
if(NOT VORTA_NODE)
  set(VORTA_NODE "")
endif()
function(vorta_add_qtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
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
