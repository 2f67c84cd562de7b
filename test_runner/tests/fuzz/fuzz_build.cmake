# Settings of the fuzz build (PROJECT_FUZZ=ON), applied before any target is
# made, so that every library a fuzz target links is instrumented too.

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PROJECT_FUZZ needs clang (libFuzzer); configure with the fuzz preset")
endif()

# Coverage feedback for the fuzzer in every object, with ASan and UBSan; the
# fuzz executables add libFuzzer itself (fuzz_target.cmake).
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)

# The project's warning set is tuned for GCC: clang does not know some of its
# options and reports a few things GCC does not. Those stay warnings here.
add_compile_options(-Wno-unknown-warning-option -Wno-error=unused-const-variable)

# clang 14 cannot use libstdc++ 12's std::source_location (see the header).
add_compile_options("SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/source_location_shim.hpp")

include(${CMAKE_CURRENT_LIST_DIR}/fuzz_target.cmake)
