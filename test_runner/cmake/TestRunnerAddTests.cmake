# The listing side of TestRunnerDiscover: runs a program's listing and writes
# the CTest file with one add_test per test. Run after the build as
#
#   cmake -DTEST_RUNNER_PARAMS=<params file> -P TestRunnerAddTests.cmake
#
# or included by CTest (PRE_TEST), which calls test_runner_write_tests_file()
# with the TEST_RUNNER_* variables of the params file set.
#
# Texts are carried through CMake lists in a percent encoding of "%", "\\", ";",
# "[" and "]": a list splits at a semicolon, keeps a bracketed run together and
# takes "\;" for a semicolon, and test names may hold all of those.

# Run by cmake -P or included by CTest, this file must not depend on the
# policies of whoever runs it.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

function(_test_runner_encode out text)
    string(REPLACE "%" "%25" text "${text}")
    string(REPLACE "\\" "%5C" text "${text}")
    string(REPLACE ";" "%3B" text "${text}")
    string(REPLACE "[" "%5B" text "${text}")
    string(REPLACE "]" "%5D" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(_test_runner_decode out text)
    string(REPLACE "%5D" "]" text "${text}")
    string(REPLACE "%5B" "[" text "${text}")
    string(REPLACE "%3B" ";" text "${text}")
    string(REPLACE "%5C" "\\" text "${text}")
    string(REPLACE "%25" "%" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The text as one bracket argument ([=[text]=]) whose closing bracket the text
# cannot end early: no variable references, escapes or list splitting apply.
function(_test_runner_bracket out text)
    set(equals "")
    string(FIND "${text}" "]" at)
    while(NOT at EQUAL -1)
        string(APPEND equals "=")
        string(FIND "${text}" "]${equals}" at)
    endwhile()
    set(${out} "[${equals}[${text}]${equals}]" PARENT_SCOPE)
endfunction()

# Lines of the program's terse listing, each encoded; the setting
# TEST_RUNNER_LIST_TYPES makes every entry line end with the test's type.
function(_test_runner_listing out)
    set(command ${TEST_RUNNER_EMULATOR} "${TEST_RUNNER_EXECUTABLE}" --list --format terse ${ARGN})
    set(had_setting FALSE)
    if(DEFINED ENV{TEST_RUNNER_LIST_TYPES})
        set(had_setting TRUE)
        set(previous "$ENV{TEST_RUNNER_LIST_TYPES}")
    endif()
    set(ENV{TEST_RUNNER_LIST_TYPES} 1)
    set(had_places FALSE)
    if(DEFINED ENV{TEST_RUNNER_LIST_PLACES})
        set(had_places TRUE)
        set(previous_places "$ENV{TEST_RUNNER_LIST_PLACES}")
    endif()
    set(ENV{TEST_RUNNER_LIST_PLACES} 1)
    # The GoogleTest face, chosen for the whole environment (an IDE's setting),
    # would refuse the runner's own listing.
    set(had_face FALSE)
    if(DEFINED ENV{TEST_RUNNER_GTEST})
        set(had_face TRUE)
        set(previous_face "$ENV{TEST_RUNNER_GTEST}")
        unset(ENV{TEST_RUNNER_GTEST})
    endif()
    # A test driver's filter exported by whoever runs CTest would list only the
    # tests it names, and CTest keeps a discovered list until the program changes.
    set(had_filter FALSE)
    if(DEFINED ENV{TESTBRIDGE_TEST_ONLY})
        set(had_filter TRUE)
        set(previous_filter "$ENV{TESTBRIDGE_TEST_ONLY}")
        unset(ENV{TESTBRIDGE_TEST_ONLY})
    endif()
    execute_process(COMMAND ${command}
                    WORKING_DIRECTORY "${TEST_RUNNER_WORKING_DIRECTORY}"
                    TIMEOUT ${TEST_RUNNER_DISCOVERY_TIMEOUT}
                    RESULT_VARIABLE status
                    OUTPUT_VARIABLE output
                    ERROR_VARIABLE errors)
    # CTest includes this file in its own process: leave its environment as it was.
    if(had_setting)
        set(ENV{TEST_RUNNER_LIST_TYPES} "${previous}")
    else()
        unset(ENV{TEST_RUNNER_LIST_TYPES})
    endif()
    if(had_places)
        set(ENV{TEST_RUNNER_LIST_PLACES} "${previous_places}")
    else()
        unset(ENV{TEST_RUNNER_LIST_PLACES})
    endif()
    if(had_filter)
        set(ENV{TESTBRIDGE_TEST_ONLY} "${previous_filter}")
    endif()
    if(had_face)
        set(ENV{TEST_RUNNER_GTEST} "${previous_face}")
    endif()
    if(NOT status STREQUAL "0")
        string(JOIN " " shown ${command})
        message(FATAL_ERROR "Listing the tests of ${TEST_RUNNER_EXECUTABLE} failed: ${status}\n"
                            "  command: ${shown}\n"
                            "  output:\n${output}${errors}")
    endif()
    _test_runner_encode(output "${output}")
    string(REPLACE "\n" ";" lines "${output}")
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(test_runner_write_tests_file)
    _test_runner_listing(ignored_lines --ignored)
    foreach(line IN LISTS ignored_lines)
        if(line MATCHES "^(.*): test [a-z]+$")
            set("ignored:${CMAKE_MATCH_1}" TRUE)
        endif()
    endforeach()

    # The same for every test: the program (after its emulator, if any) and the
    # fixed arguments.
    set(program "")
    foreach(part IN LISTS TEST_RUNNER_EMULATOR)
        _test_runner_bracket(quoted "${part}")
        string(APPEND program "${quoted} ")
    endforeach()
    _test_runner_bracket(quoted "${TEST_RUNNER_EXECUTABLE}")
    string(APPEND program "${quoted} --exact")
    foreach(encoded IN LISTS TEST_RUNNER_ENCODED_EXTRA_ARGS)
        _test_runner_decode(argument "${encoded}")
        _test_runner_bracket(quoted "${argument}")
        string(APPEND program " ${quoted}")
    endforeach()
    _test_runner_bracket(directory "${TEST_RUNNER_WORKING_DIRECTORY}")

    # A test skipped at run time reports itself as ignored: the summary of a run
    # of one test that was neither passed nor failed, in each report format
    # ("." for the semicolons of the pretty and terse summary, which would split
    # the list of expressions).
    _test_runner_bracket(skipped [=[test result: ok\. 0 passed. 0 failed. 1 ignored. ;"event": "ok", "passed": 0, "failed": 0, "ignored": 1,;failures="0" tests="1" skipped="1"]=])

    # The caller's properties; LABELS joins the type label instead of replacing it.
    set(properties "")
    set(extra_labels "")
    set(name "")
    foreach(encoded IN LISTS TEST_RUNNER_ENCODED_PROPERTIES)
        _test_runner_decode(item "${encoded}")
        if(name STREQUAL "")
            set(name "${item}")
        elseif(name STREQUAL "LABELS")
            string(APPEND extra_labels ";${item}")
            set(name "")
        else()
            _test_runner_bracket(quoted "${item}")
            string(APPEND properties " ${name} ${quoted}")
            set(name "")
        endif()
    endforeach()

    _test_runner_listing(lines)
    # Each entry line is followed by the line of the test's place,
    # "    at FILE:LINE", which becomes its DEF_SOURCE_LINE (IDEs jump there);
    # a test without a line of its own (0) gets none.
    set(entry "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^(.*): test (unit|integration|doc|unknown)$")
            set(entry "${CMAKE_MATCH_1}")
        elseif(NOT entry STREQUAL "" AND line MATCHES "^    at (.*:[1-9][0-9]*)$")
            set("place:${entry}" "${CMAKE_MATCH_1}")
            set(entry "")
        endif()
    endforeach()
    # Written in pieces: a string that grows by every test would be copied
    # whole at every step. The file takes its name when it is complete.
    set(partial "${TEST_RUNNER_TESTS_FILE}.partial")
    # CTest gives the properties of set_tests_properties to every test of that
    # name, whichever program it runs: a name that the tests of another program
    # (included before this file) took is taken here with the program's name in
    # front, and a warning lists the names so taken.
    set(program_name "${TEST_RUNNER_TARGET}")
    if(program_name STREQUAL "")
        get_filename_component(program_name "${TEST_RUNNER_EXECUTABLE}" NAME)
    endif()
    _test_runner_bracket(owner "${program_name}")
    string(CONCAT header
           "set(_test_runner_renamed \"\")\n"
           "function(_test_runner_take name renamed)\n"
           "  get_property(owner GLOBAL PROPERTY \"test_runner:\${name}\")\n"
           "  if(owner)\n"
           "    set(_test_runner_renamed \"\${_test_runner_renamed}\\n  \${name} (\${owner}) -> "
           "\${renamed}\" PARENT_SCOPE)\n"
           "    set(name \"\${renamed}\")\n"
           "  else()\n"
           "    set_property(GLOBAL PROPERTY \"test_runner:\${name}\" ${owner})\n"
           "  endif()\n"
           "  set(_test_runner_name \"\${name}\" PARENT_SCOPE)\n"
           "endfunction()\n")
    file(WRITE "${partial}" "${header}")
    set(content "")
    set(pending 0)
    set(line_number 0)
    foreach(line IN LISTS lines)
        math(EXPR line_number "${line_number} + 1")
        if(line STREQUAL "" OR line MATCHES ": benchmark [a-z]+$"
           OR line MATCHES "^    at .*:[0-9]+$")
            continue()
        endif()
        if(NOT line MATCHES "^(.*): test (unit|integration|doc|unknown)$")
            _test_runner_decode(line "${line}")
            set(command ${TEST_RUNNER_EMULATOR} "${TEST_RUNNER_EXECUTABLE}" --list --format terse)
            string(JOIN " " shown ${command})
            message(FATAL_ERROR
                    "Listing the tests of ${TEST_RUNNER_EXECUTABLE}: line ${line_number} of what "
                    "the listing printed to standard output is no entry of a listing:\n"
                    "  '${line}'\n"
                    "  command: ${shown} (with TEST_RUNNER_LIST_TYPES=1)\n"
                    "Something in the program printed it besides the listing (a static "
                    "initialiser, before main), or the program was built on another version "
                    "of the runner.")
        endif()
        # The runner refuses a list that holds a name twice: names are unique.
        set(encoded_name "${CMAKE_MATCH_1}")
        set(type "${CMAKE_MATCH_2}")
        _test_runner_decode(test_name "${encoded_name}")
        set(full_name "${TEST_RUNNER_TEST_PREFIX}${test_name}${TEST_RUNNER_TEST_SUFFIX}")
        _test_runner_bracket(ctest_name "${full_name}")
        _test_runner_bracket(renamed "${program_name}.${full_name}")
        _test_runner_bracket(quoted_name "${test_name}")
        _test_runner_bracket(labels "${type}${extra_labels}")
        string(APPEND content
               "_test_runner_take(${ctest_name} ${renamed})\n"
               "add_test(\"\${_test_runner_name}\" ${program} -- ${quoted_name})\n"
               "set_tests_properties(\"\${_test_runner_name}\" PROPERTIES "
               "WORKING_DIRECTORY ${directory} LABELS ${labels} "
               "SKIP_REGULAR_EXPRESSION ${skipped}")
        set(place_key "place:${encoded_name}")
        if(DEFINED "${place_key}")
            _test_runner_decode(place "${${place_key}}")
            _test_runner_bracket(place "${place}")
            string(APPEND content " DEF_SOURCE_LINE ${place}")
        endif()
        if(DEFINED "ignored:${encoded_name}")
            string(APPEND content " DISABLED TRUE")
        endif()
        string(APPEND content "${properties})\n")
        math(EXPR pending "${pending} + 1")
        if(pending EQUAL 256)
            file(APPEND "${partial}" "${content}")
            set(content "")
            set(pending 0)
        endif()
    endforeach()
    string(APPEND content
           "if(NOT _test_runner_renamed STREQUAL \"\")\n"
           "  message(WARNING \"test_runner_discover_tests: tests of \" ${owner} \" have the \"\n"
           "          \"names of tests of other programs; CTest names them so:\" "
           "\"\${_test_runner_renamed}\"\n"
           "          \"\\nGive the programs a TEST_PREFIX each to name them yourself.\")\n"
           "endif()\n")
    file(APPEND "${partial}" "${content}")
    file(RENAME "${partial}" "${TEST_RUNNER_TESTS_FILE}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED TEST_RUNNER_PARAMS)
    include("${TEST_RUNNER_PARAMS}")
    test_runner_write_tests_file()
endif()

cmake_policy(POP)
