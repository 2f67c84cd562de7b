# add_golden_tests(program directory prefix)
# One CTest test per golden file of a directory: the file names a scenario of
# the program (arguments, settings, expected exit status and output), which
# golden_driver.py runs and compares. Needs Python3_EXECUTABLE.

set(GOLDEN_DRIVER ${CMAKE_CURRENT_LIST_DIR}/golden_driver.py)

function(add_golden_tests program directory prefix)
    file(GLOB goldens CONFIGURE_DEPENDS ${directory}/*.txt)
    foreach(golden ${goldens})
        get_filename_component(scenario_name ${golden} NAME_WLE)
        add_test(NAME ${prefix}.${scenario_name}
                 COMMAND ${Python3_EXECUTABLE} ${GOLDEN_DRIVER} $<TARGET_FILE:${program}> ${golden})
        set_tests_properties(${prefix}.${scenario_name} PROPERTIES LABELS e2e)
    endforeach()
endfunction()
