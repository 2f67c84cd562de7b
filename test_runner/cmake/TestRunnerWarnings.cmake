# The runner's strict warning set, shared with the project that builds it
# beside its own code.
#
# GCC 12 reports impossible overlaps inside libstdc++'s std::string code once it
# is optimised (GCC bugs 105329, 105651): -Wrestrict stays off for GCC.
set(TEST_RUNNER_WARNING_OPTIONS
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
    -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wcast-align
    -Wformat=2 -Wimplicit-fallthrough
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)

# The warning set on one of the runner's targets; as errors when the runner is
# built for its own development (TEST_RUNNER_WARNINGS_AS_ERRORS).
function(test_runner_warnings target)
    target_compile_options(${target} PRIVATE ${TEST_RUNNER_WARNING_OPTIONS}
                           $<$<BOOL:${TEST_RUNNER_WARNINGS_AS_ERRORS}>:-Werror>)
endfunction()
