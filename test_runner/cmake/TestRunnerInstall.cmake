# Install rules of the runner: headers, the area libraries and the library
# with a main that runs the registered tests (test_runner::main), the bridge
# to GoogleTest when it was built (test_runner::gmock, an export of its own,
# which the package configuration loads when GoogleTest is found), the package
# configuration (find_package(test_runner 1.0 CONFIG)), the CTest discovery
# module and the licence.
include(CMakePackageConfigHelpers)

set(TEST_RUNNER_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/test_runner)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS test_runner_core test_runner_cli test_runner_report test_runner_color
                test_runner_exec test_runner_loop test_runner_supervise test_runner_run
                test_runner test_runner_main
        EXPORT test_runnerTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT test_runnerTargets
        NAMESPACE test_runner::
        DESTINATION ${TEST_RUNNER_CMAKE_DIR})
if(TARGET test_runner_gmock)
    install(TARGETS test_runner_gmock
            EXPORT test_runnerGmockTargets
            ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
            INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
    install(EXPORT test_runnerGmockTargets
            NAMESPACE test_runner::
            DESTINATION ${TEST_RUNNER_CMAKE_DIR})
endif()

configure_package_config_file(cmake/test_runnerConfig.cmake.in
    ${PROJECT_BINARY_DIR}/test_runnerConfig.cmake
    INSTALL_DESTINATION ${TEST_RUNNER_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/test_runnerConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/test_runnerConfig.cmake
              ${PROJECT_BINARY_DIR}/test_runnerConfigVersion.cmake
              cmake/TestRunnerDiscover.cmake
              cmake/TestRunnerAddTests.cmake
              cmake/GccBacktrace.cmake
        DESTINATION ${TEST_RUNNER_CMAKE_DIR})

# The licence lies at the root of the repository that holds the runner.
install(FILES ${PROJECT_SOURCE_DIR}/../LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
