# TestRunnerDiscover: one CTest test for every test of a program built on the
# runner, so that ctest -j, -R, -L, IDEs and ctest --output-junit see single tests.
#
#   include(TestRunnerDiscover)
#   test_runner_discover_tests(<target>
#       [TEST_PREFIX <prefix>]
#       [TEST_SUFFIX <suffix>]
#       [EXTRA_ARGS <arg>...]
#       [WORKING_DIRECTORY <dir>]
#       [PROPERTIES <name> <value>...]
#       [DISCOVERY_MODE POST_BUILD|PRE_TEST]
#       [DISCOVERY_TIMEOUT <seconds>]
#       [GOOGLE_TEST_MARKER])
#
# The program's tests are learnt from its own listing: `<program> --list
# --format terse` for every test, then the same with --ignored for the ignored
# ones. The listing runs with the setting TEST_RUNNER_LIST_TYPES=1, under which
# each entry line ends with the test's type ("NAME: test integration"); without
# it the listing is the usual one. Each test becomes the CTest test
# <prefix><name><suffix>, which runs
#
#   <program> --exact <EXTRA_ARGS>... -- <name>
#
# in WORKING_DIRECTORY (default: the current binary directory); the "--" keeps a
# name that starts with "-" a name. Every test carries its type as a label
# ("unit", "integration", "doc" or "unknown"); an ignored test is DISABLED, so
# that CTest shows it as not run, and a test that skips itself at run time
# (test_runner::skip) shows as skipped (SKIP_REGULAR_EXPRESSION matches the
# summary of a run whose one test was ignored). DEF_SOURCE_LINE is the test's
# "{file}:{line}" (the file as the compiler recorded it), where IDEs such as VS
# Code's CMake Tools take a user who picks the test. PROPERTIES are set on every
# test after these; a LABELS value given there is added to the type label.
# Values are taken one argument each: quote a value that is a list ("a;b").
#
# CTest gives a test's properties to every test of its name: when the tests of
# two programs share names, the program whose tests CTest reads later has those
# tests named "<target>.<name>", with a warning at every CTest
# run; a TEST_PREFIX for each program avoids it.
#
# DISCOVERY_MODE POST_BUILD (the default, or TEST_RUNNER_DISCOVERY_MODE)
# lists the tests right after the program is linked (a change of these
# arguments links it again at the next build); PRE_TEST lists them when CTest
# starts, when the program or these arguments are newer than the last listing
# (for builds whose programs cannot run on the build machine at build time).
# DISCOVERY_TIMEOUT bounds each listing (default 5 seconds). A target's
# CROSSCOMPILING_EMULATOR, when set, runs the listing and the tests.
#
# GOOGLE_TEST_MARKER writes the empty file <program>.is_google_test beside the
# program after each link: Visual Studio's test adapter for GoogleTest then
# takes the program for one, and drives it through its GoogleTest face
# (--gtest_list_tests, --gtest_filter, --gtest_output=xml:...).
#
# Test names may hold any character but a line break: spaces, quotes,
# semicolons, brackets, backslashes and dollar signs reach --exact unchanged.
include_guard(GLOBAL)
# The function keeps the policies of this file, whatever the including project's.
cmake_policy(VERSION 3.25)

# The listing script's helpers (the encoding, _test_runner_bracket): functions
# are global. Its path is taken in the function itself: the guard above leaves
# the variables of this file unset in every directory but the first.
include(${CMAKE_CURRENT_LIST_DIR}/TestRunnerAddTests.cmake)

function(test_runner_discover_tests target)
    if(NOT TARGET ${target})
        message(FATAL_ERROR "test_runner_discover_tests: no target named '${target}'")
    endif()
    set(add_tests_script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/TestRunnerAddTests.cmake")

    # The arguments are read one by one rather than through cmake_parse_arguments,
    # whose lists would split values that hold semicolons or brackets.
    set(single_keywords TEST_PREFIX TEST_SUFFIX WORKING_DIRECTORY DISCOVERY_MODE DISCOVERY_TIMEOUT)
    set(list_keywords EXTRA_ARGS PROPERTIES)
    set(arg_TEST_PREFIX "")
    set(arg_TEST_SUFFIX "")
    set(arg_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    set(arg_DISCOVERY_MODE "${TEST_RUNNER_DISCOVERY_MODE}")
    set(arg_DISCOVERY_TIMEOUT 5)
    set(encoded_EXTRA_ARGS "")
    set(encoded_PROPERTIES "")
    set(flag_keywords GOOGLE_TEST_MARKER)
    set(arg_GOOGLE_TEST_MARKER FALSE)
    set(keyword "")
    set(index 1)
    while(index LESS ARGC)
        set(argument "${ARGV${index}}")
        math(EXPR index "${index} + 1")
        if(argument IN_LIST flag_keywords)
            set(arg_${argument} TRUE)
            set(keyword "")
        elseif(argument IN_LIST single_keywords OR argument IN_LIST list_keywords)
            set(keyword "${argument}")
            set(keyword_has_value FALSE)
        elseif(keyword IN_LIST list_keywords)
            _test_runner_encode(encoded "${argument}")
            list(APPEND encoded_${keyword} "${encoded}")
        elseif(keyword IN_LIST single_keywords AND NOT keyword_has_value)
            set(arg_${keyword} "${argument}")
            set(keyword_has_value TRUE)
        else()
            message(FATAL_ERROR "test_runner_discover_tests: unexpected argument '${argument}'")
        endif()
    endwhile()

    if(arg_DISCOVERY_MODE STREQUAL "")
        set(arg_DISCOVERY_MODE POST_BUILD)
    endif()
    if(NOT arg_DISCOVERY_MODE MATCHES "^(POST_BUILD|PRE_TEST)$")
        message(FATAL_ERROR "test_runner_discover_tests: DISCOVERY_MODE must be POST_BUILD or "
                            "PRE_TEST, not '${arg_DISCOVERY_MODE}'")
    endif()
    if(NOT arg_DISCOVERY_TIMEOUT MATCHES "^[0-9]+(\\.[0-9]+)?$")
        message(FATAL_ERROR "test_runner_discover_tests: DISCOVERY_TIMEOUT must be a number of "
                            "seconds, not '${arg_DISCOVERY_TIMEOUT}'")
    endif()
    list(LENGTH encoded_PROPERTIES property_items)
    math(EXPR odd "${property_items} % 2")
    if(odd)
        message(FATAL_ERROR "test_runner_discover_tests: PROPERTIES needs a value after each name")
    endif()

    if(arg_GOOGLE_TEST_MARKER)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E touch "$<TARGET_FILE:${target}>.is_google_test"
            VERBATIM)
    endif()

    # One set of files per call: a program may be discovered twice (with
    # different prefixes, say).
    get_property(calls TARGET ${target} PROPERTY TEST_RUNNER_DISCOVERY_CALLS)
    if(NOT calls)
        set(calls 0)
    endif()
    math(EXPR calls "${calls} + 1")
    set_property(TARGET ${target} PROPERTY TEST_RUNNER_DISCOVERY_CALLS ${calls})
    set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_discovery_${calls}")

    # What the listing script needs, per configuration: the program's path is
    # known only when the build system is generated.
    set(config_part "$<CONFIG>")
    set(params_file "${base}_params-${config_part}.cmake")
    set(tests_file "${base}_tests-${config_part}.cmake")
    set(params_content "")
    foreach(name IN ITEMS TARGET EXECUTABLE EMULATOR TESTS_FILE TEST_PREFIX TEST_SUFFIX
                          WORKING_DIRECTORY DISCOVERY_TIMEOUT ENCODED_EXTRA_ARGS
                          ENCODED_PROPERTIES)
        if(name STREQUAL "TARGET")
            set(value "${target}")
        elseif(name STREQUAL "EXECUTABLE")
            set(value "$<TARGET_FILE:${target}>")
        elseif(name STREQUAL "EMULATOR")
            set(value "$<TARGET_PROPERTY:${target},CROSSCOMPILING_EMULATOR>")
        elseif(name STREQUAL "TESTS_FILE")
            set(value "${tests_file}")
        elseif(name MATCHES "^ENCODED_(.*)$")
            set(value "${encoded_${CMAKE_MATCH_1}}")
        else()
            set(value "${arg_${name}}")
        endif()
        _test_runner_bracket(quoted "${value}")
        string(APPEND params_content "set(TEST_RUNNER_${name} ${quoted})\n")
    endforeach()
    file(GENERATE OUTPUT "${params_file}" CONTENT "${params_content}")

    # The file CTest reads: the configuration is known only when it runs.
    get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
    if(multi_config)
        set(ctest_params "\"${base}_params-\${CTEST_CONFIGURATION_TYPE}.cmake\"")
        set(ctest_tests "\"${base}_tests-\${CTEST_CONFIGURATION_TYPE}.cmake\"")
    else()
        _test_runner_bracket(ctest_params "${base}_params-${CMAKE_BUILD_TYPE}.cmake")
        _test_runner_bracket(ctest_tests "${base}_tests-${CMAKE_BUILD_TYPE}.cmake")
    endif()
    _test_runner_bracket(script "${add_tests_script}")
    set(not_built "add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])")

    if(arg_DISCOVERY_MODE STREQUAL "POST_BUILD")
        # The listing runs when the program is linked: a change of the arguments
        # above, which rewrites the params file, links it anew.
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${params_file}")
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_COMMAND} "-DTEST_RUNNER_PARAMS=${params_file}"
                    -P "${add_tests_script}"
            BYPRODUCTS "${tests_file}"
            VERBATIM)
        string(CONCAT include_content
            "if(EXISTS ${ctest_tests})\n"
            "    include(${ctest_tests})\n"
            "else()\n"
            "    ${not_built}\n"
            "endif()\n")
    else()
        string(CONCAT include_content
            "include(${ctest_params})\n"
            "if(NOT EXISTS \"\${TEST_RUNNER_EXECUTABLE}\")\n"
            "    ${not_built}\n"
            "else()\n"
            "    if(NOT EXISTS ${ctest_tests}\n"
            "       OR \"\${TEST_RUNNER_EXECUTABLE}\" IS_NEWER_THAN ${ctest_tests}\n"
            "       OR ${ctest_params} IS_NEWER_THAN ${ctest_tests})\n"
            "        include(${script})\n"
            "        test_runner_write_tests_file()\n"
            "    endif()\n"
            "    include(${ctest_tests})\n"
            "endif()\n")
    endif()
    set(include_file "${base}_include.cmake")
    file(WRITE "${include_file}" "${include_content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
