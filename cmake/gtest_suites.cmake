# Registers one CTest test a GoogleTest suite of a test program: run as part of the program's build, it lists the
# program's tests and writes the add_test lines of its suites to OUT. A suite runs in one process with the filter
# "Suite.*" (its tests in their order; the program's shuffled pass mixes them with the others), which costs one
# process start a suite instead of one a test: under the sanitizers a start of a test program costs about half a
# second of processor time, more than most tests themselves.
#
# -D EXE=<program> -D RUNNER=<environment script> -D OUT=<file> -D PREFIX=<name prefix> -D WORKDIR=<folder>
# -D TIMEOUT=<seconds>
execute_process(COMMAND "${RUNNER}" "${EXE}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${EXE} failed (${result}):\n${listing}\n${errors}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(counts "")
foreach(line IN LISTS lines)
  # A suite's line starts in the first column ("Suite." or "Prefix/Suite.  # TypeParam = ..."); its tests are
  # indented below it.
  if(line MATCHES "^([^ #][^ ]*)\\.")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)
set(script "# Written by gtest_suites.cmake from ${EXE}; do not edit.\n")
foreach(suite IN LISTS suites)
  set(name "${PREFIX}${suite}")
  string(APPEND script "add_test([=[${name}]=] [=[${RUNNER}]=] [=[${EXE}]=] [=[--gtest_filter=${suite}.*]=])\n")
  string(APPEND script "set_tests_properties([=[${name}]=] PROPERTIES WORKING_DIRECTORY [=[${WORKDIR}]=] TIMEOUT ${TIMEOUT})\n")
endforeach()
file(WRITE "${OUT}" "${script}")
