# add_golden_tests(program directory prefix [UNSUPERVISED scenario...]
#                  [NO_SUPERVISED_VARIANTS])
# One CTest test per golden file of a directory: the file names a scenario of
# the program (arguments, settings, expected exit status and output), which
# golden_driver.py runs and compares. A scenario whose program starts a worker
# when supervised (it runs a test, and does not choose supervision itself) also
# runs supervised (prefix.scenario.supervised, TEST_RUNNER_SUPERVISE=1), against
# the same golden: a run in which no test crashes or hangs reports the same
# either way. The help, listings, rejections and runs that select nothing start
# no worker: supervision changes nothing there. The scenarios listed after
# UNSUPERVISED behave otherwise under supervision (a test ends the process);
# docs/supervision.md names each with its reason. NO_SUPERVISED_VARIANTS: the
# goldens choose supervision themselves. Needs Python3_EXECUTABLE.

set(GOLDEN_DRIVER ${CMAKE_CURRENT_LIST_DIR}/golden_driver.py)

function(add_golden_tests program directory prefix)
    cmake_parse_arguments(ARG "NO_SUPERVISED_VARIANTS" "" "UNSUPERVISED" ${ARGN})
    file(GLOB goldens CONFIGURE_DEPENDS ${directory}/*.txt)
    set(worker_scenarios "")
    if(NOT ARG_NO_SUPERVISED_VARIANTS)
        execute_process(COMMAND ${Python3_EXECUTABLE} ${GOLDEN_DRIVER} --worker-scenarios ${directory}
                        OUTPUT_VARIABLE worker_scenarios RESULT_VARIABLE listed
                        OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT listed EQUAL 0)
            message(FATAL_ERROR "add_golden_tests: the goldens of ${directory} could not be read")
        endif()
        string(REPLACE "\n" ";" worker_scenarios "${worker_scenarios}")
    endif()
    foreach(golden ${goldens})
        get_filename_component(scenario_name ${golden} NAME_WLE)
        add_test(NAME ${prefix}.${scenario_name}
                 COMMAND ${Python3_EXECUTABLE} ${GOLDEN_DRIVER} $<TARGET_FILE:${program}> ${golden})
        set_tests_properties(${prefix}.${scenario_name} PROPERTIES LABELS e2e)
        if(scenario_name IN_LIST worker_scenarios AND NOT scenario_name IN_LIST ARG_UNSUPERVISED)
            add_test(NAME ${prefix}.${scenario_name}.supervised
                     COMMAND ${Python3_EXECUTABLE} ${GOLDEN_DRIVER} $<TARGET_FILE:${program}>
                             ${golden} --supervised)
            set_tests_properties(${prefix}.${scenario_name}.supervised PROPERTIES LABELS e2e)
        endif()
    endforeach()
    foreach(scenario_name ${ARG_UNSUPERVISED})
        if(NOT EXISTS ${directory}/${scenario_name}.txt)
            message(FATAL_ERROR "add_golden_tests: no golden ${scenario_name} in ${directory}")
        endif()
    endforeach()
endfunction()
