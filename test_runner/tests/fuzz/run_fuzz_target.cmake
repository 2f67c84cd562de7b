# Runs one fuzz target for SECONDS on a fresh copy of its seeds (cmake -P).
# Every seed is run first, so a saved reproducer fails the run until its fault
# is fixed. Inputs: TARGET, SEEDS, WORK_DIR, SECONDS, optional DICT.

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/corpus ${WORK_DIR}/artifacts)
file(GLOB seeds ${SEEDS}/*)
file(COPY ${seeds} DESTINATION ${WORK_DIR}/corpus)

set(options -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256
            -print_final_stats=1 -artifact_prefix=${WORK_DIR}/artifacts/)
if(DICT)
    list(APPEND options -dict=${DICT})
endif()

execute_process(COMMAND ${TARGET} ${options} ${WORK_DIR}/corpus
                WORKING_DIRECTORY ${WORK_DIR}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(GLOB artifacts ${WORK_DIR}/artifacts/*)
    message(FATAL_ERROR "${TARGET} failed (${status}); reproducers: ${artifacts}")
endif()
