# Registers each test suite of a GUI test binary as one CTest test, so that the
# cases of a suite share one process: one application and one start of the web
# engine. Run after the binary is built, like gtest_discover_tests.
#
# Input: TEST_EXECUTABLE, SUITES_FILE (written), TEST_LABELS, TEST_ENVIRONMENT.
execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} cannot list its tests (${result}):\n${errors}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(suites)
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with a dot, perhaps
  # followed by a comment naming the type or value parameter.
  if(line MATCHES "^([^ #][^ ]*)\\.")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)

set(content "")
foreach(suite IN LISTS suites)
  string(APPEND content
    "add_test([=[${suite}]=] [=[${TEST_EXECUTABLE}]=] [=[--gtest_filter=${suite}.*]=])\n"
    "set_tests_properties([=[${suite}]=] PROPERTIES LABELS [=[${TEST_LABELS}]=]"
    " ENVIRONMENT [=[${TEST_ENVIRONMENT}]=])\n")
endforeach()
file(WRITE "${SUITES_FILE}" "${content}")
