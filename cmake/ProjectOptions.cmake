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

# Strict warnings, as errors, for our own targets only.
function(project_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
        -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wcast-align
        -Wformat=2 -Wimplicit-fallthrough -Werror
        # GCC 12 reports impossible overlaps inside libstdc++'s std::string code
        # once it is optimised (GCC bugs 105329, 105651).
        $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
endfunction()

# One GoogleTest executable made of the given sources, registered with CTest.
function(project_gtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    project_warnings(${name})
    # Parameter values make unwieldy test names: keep the case names only.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
                         PROPERTIES LABELS unit)
endfunction()

include(GoogleTest)

# One CTest test per golden file of a directory: the file names a scenario of
# the program (arguments, settings, expected exit status and output).
set(GOLDEN_DRIVER ${CMAKE_CURRENT_LIST_DIR}/../test_runner/tests/e2e/golden_driver.py)
function(add_golden_tests program directory prefix)
    file(GLOB goldens CONFIGURE_DEPENDS ${directory}/*.txt)
    foreach(golden ${goldens})
        get_filename_component(scenario_name ${golden} NAME_WLE)
        add_test(NAME ${prefix}.${scenario_name}
                 COMMAND ${Python3_EXECUTABLE} ${GOLDEN_DRIVER} $<TARGET_FILE:${program}> ${golden})
        set_tests_properties(${prefix}.${scenario_name} PROPERTIES LABELS e2e)
    endforeach()
endfunction()
