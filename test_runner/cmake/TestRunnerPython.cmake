# The Python interpreter that the end-to-end tests run under. A version manager's
# shim (a script on PATH that picks a version, then starts it) costs about 0.3 s
# on every start, which hundreds of end-to-end tests pay again and again: the
# tests take the interpreter that the shim resolves to. An interpreter given in
# Python3_EXECUTABLE is kept as it is.
if(NOT DEFINED CACHE{Python3_EXECUTABLE})
    find_program(_test_runner_python NAMES python3 NO_CACHE)
    if(_test_runner_python)
        execute_process(COMMAND ${_test_runner_python} -c "import sys; print(sys.executable)"
                        OUTPUT_VARIABLE _test_runner_python_real
                        OUTPUT_STRIP_TRAILING_WHITESPACE
                        RESULT_VARIABLE _test_runner_python_status)
        if(_test_runner_python_status EQUAL 0 AND EXISTS "${_test_runner_python_real}")
            set(Python3_EXECUTABLE "${_test_runner_python_real}" CACHE FILEPATH
                "The Python interpreter of the end-to-end tests")
        endif()
    endif()
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
