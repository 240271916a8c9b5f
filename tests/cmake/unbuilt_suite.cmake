# Run with cmake -P: configures a small project whose tests/ folder holds a suite that no
# CMakeLists.txt builds, and expects the configure to stop and name it.
#   -DVORTA_CMAKE_DIR=<source>/cmake -DWORK=<scratch folder>
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(UnbuiltSuite LANGUAGES NONE)
include(\"${VORTA_CMAKE_DIR}/VortaTesting.cmake\")
vorta_check_every_suite_is_built()
")
file(WRITE "${WORK}/tests/deep/test_renamed.cpp" "")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${WORK}" -B "${WORK}/build"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
  message(FATAL_ERROR "the configure went through with a suite that nothing builds")
endif()
if(NOT err MATCHES "Test sources that no suite builds:.*tests/deep/test_renamed.cpp")
  message(FATAL_ERROR "the configure stopped for another reason:\n${err}")
endif()
