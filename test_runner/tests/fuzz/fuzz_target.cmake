# fuzz_target(name SOURCES ... LIBS ... CORPUS dir [DICT file])
# One libFuzzer executable, and its bounded CTest run (label "fuzz") on a
# scratch copy of the seed corpus in the build tree: what the run finds, new
# inputs and crash files alike, never lands in the sources.

set(FUZZ_SECONDS 8 CACHE STRING "Seconds of fuzzing per target in the CTest run")

function(fuzz_target name)
    cmake_parse_arguments(ARG "" "CORPUS;DICT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    # The targets use the runner's private headers and the shared check helper.
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../../src
                                               ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    test_runner_warnings(${name})
    # The fuzz build leaves the directories of the test programs out of "all";
    # the fuzz targets are what it builds.
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL OFF)

    set(dict_option "")
    if(ARG_DICT)
        set(dict_option -DDICT=${ARG_DICT})
    endif()
    add_test(NAME fuzz.${name}
             COMMAND ${CMAKE_COMMAND} -DTARGET=$<TARGET_FILE:${name}> -DSEEDS=${ARG_CORPUS}
                     -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/${name}.run
                     -DSECONDS=${FUZZ_SECONDS} ${dict_option} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run_fuzz_target.cmake)
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 60)
endfunction()
