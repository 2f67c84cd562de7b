# GCC's libbacktrace (Debian package libgcc-12-dev, which g++ depends on): reads
# the program's own debug information to name the frames of a backtrace. It lives
# in GCC's private directories, which clang does not search for headers, so the
# library is found through the compiler and the header beside it.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libbacktrace.a
                OUTPUT_VARIABLE gcc_backtrace_archive OUTPUT_STRIP_TRAILING_WHITESPACE)
set(gcc_backtrace_hints "")
if(IS_ABSOLUTE "${gcc_backtrace_archive}")
    get_filename_component(gcc_backtrace_dir "${gcc_backtrace_archive}" DIRECTORY)
    list(APPEND gcc_backtrace_hints "${gcc_backtrace_dir}")
endif()
file(GLOB gcc_install_dirs /usr/lib/gcc/${CMAKE_LIBRARY_ARCHITECTURE}/12)
list(APPEND gcc_backtrace_hints ${gcc_install_dirs})

find_library(GCC_BACKTRACE_LIBRARY NAMES libbacktrace.a HINTS ${gcc_backtrace_hints}
             NO_DEFAULT_PATH)
find_path(GCC_BACKTRACE_INCLUDE_DIR backtrace.h HINTS ${gcc_backtrace_hints}
          PATH_SUFFIXES include NO_DEFAULT_PATH)
if(NOT GCC_BACKTRACE_LIBRARY OR NOT GCC_BACKTRACE_INCLUDE_DIR)
    message(FATAL_ERROR "GCC's libbacktrace (libbacktrace.a and backtrace.h of libgcc-12-dev) "
                        "not found; scripts/ensure-deps installs it")
endif()

# The directory of backtrace.h holds GCC's own builtin headers too, which must
# not come before clang's: the two headers are copied to a directory of their own.
set(gcc_backtrace_headers ${CMAKE_BINARY_DIR}/gcc_backtrace/include)
foreach(header backtrace.h backtrace-supported.h)
    configure_file(${GCC_BACKTRACE_INCLUDE_DIR}/${header} ${gcc_backtrace_headers}/${header}
                   COPYONLY)
endforeach()

# An imported target's include directories are system ones: the header is not
# ours to keep free of warnings.
add_library(gcc::backtrace STATIC IMPORTED)
set_target_properties(gcc::backtrace PROPERTIES
    IMPORTED_LOCATION "${GCC_BACKTRACE_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${gcc_backtrace_headers}")
