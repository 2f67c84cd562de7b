# Build settings shared by every target of the project.

# Source paths in __FILE__, std::source_location and the debug information are
# recorded relative to the repository root, so that failure texts, descriptors
# and backtraces name crates/service/tests/github_ingest_tests.cpp rather than a
# build machine's path. The build directory reads as ".": clang names a source
# file relative to it, and the backtrace printer drops the "./".
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}/="
                    "-fdebug-prefix-map=${CMAKE_BINARY_DIR}=.")

# Every build carries debug information, whatever its optimisation: backtraces
# of failing tests name files and lines.
add_compile_options(-g)

set(PROJECT_SANITIZE "" CACHE STRING
    "Sanitizers for the whole build: empty, 'address,undefined' or 'thread'")
if(PROJECT_SANITIZE)
    add_compile_options(-fsanitize=${PROJECT_SANITIZE} -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${PROJECT_SANITIZE} -fno-sanitize-recover=all)
endif()

# Strict warnings, as errors, for our own targets only: the runner's set.
include(${CMAKE_CURRENT_LIST_DIR}/../test_runner/cmake/TestRunnerWarnings.cmake)
function(project_warnings target)
    target_compile_options(${target} PRIVATE ${TEST_RUNNER_WARNING_OPTIONS} -Werror)
endfunction()

# One GoogleTest executable of the given sources, registered with CTest
# (arguments of test_runner_gtest_program).
function(project_gtest name)
    test_runner_gtest_program(${name} ${ARGN})
    if(TARGET ${name})
        project_warnings(${name})
    endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/../test_runner/cmake/TestRunnerGTest.cmake)

# add_golden_tests(program directory prefix): one CTest test per golden file.
include(${CMAKE_CURRENT_LIST_DIR}/../test_runner/tests/e2e/golden_tests.cmake)
