# How the GoogleTest programs of the tests are registered with CTest: one test
# per case, listed by the program before the tests run, or, with
# TEST_RUNNER_GTEST_WHOLE_PROGRAMS, one test per program. A sanitizer build
# takes the second: each case on its own pays the sanitizer's start and exit
# checks again, about a fifth of a second, for hundreds of cases.
include(GoogleTest)

# test_runner_gtest_program(name [THREADED] SOURCES ... LIBS ...): one GoogleTest
# program of the tests, built with TEST_RUNNER_UNIT_TEST_OPTIONS and registered.
# THREADED marks a program whose tests run threads: with
# TEST_RUNNER_THREADED_TESTS_ONLY, the others are left out (no target is made).
function(test_runner_gtest_program name)
    cmake_parse_arguments(ARG "THREADED" "" "SOURCES;LIBS" ${ARGN})
    if(TEST_RUNNER_THREADED_TESTS_ONLY AND NOT ARG_THREADED)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    target_compile_options(${name} PRIVATE ${TEST_RUNNER_UNIT_TEST_OPTIONS})
    test_runner_add_gtest(${name})
endfunction()

function(test_runner_add_gtest target)
    if(TEST_RUNNER_GTEST_WHOLE_PROGRAMS)
        add_test(NAME ${target} COMMAND ${target})
        # A caller's test-driver settings (a filter, a shard, a report file)
        # would have GoogleTest run some cases only, or write where it should not.
        set_tests_properties(${target} PROPERTIES LABELS unit ENVIRONMENT_MODIFICATION
            "GTEST_FILTER=unset:;TESTBRIDGE_TEST_ONLY=unset:;GTEST_TOTAL_SHARDS=unset:;GTEST_SHARD_INDEX=unset:;TEST_TOTAL_SHARDS=unset:;TEST_SHARD_INDEX=unset:;TEST_SHARD_STATUS_FILE=unset:;GTEST_OUTPUT=unset:;XML_OUTPUT_FILE=unset:;TEST_PREMATURE_EXIT_FILE=unset:")
        return()
    endif()
    # Parameter values make unwieldy test names: keep the case names only. The
    # filter lists every case: GoogleTest would otherwise take the caller's
    # TESTBRIDGE_TEST_ONLY as one, and CTest keeps a list until the program changes.
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES TEST_FILTER "*"
                         PROPERTIES LABELS unit)
endfunction()
