# Release builds lay the functions that a usual test run calls side by side, in
# the order of cmake/hot-functions.txt (written by scripts/hot-functions), at the
# start of the program's code. The system maps a program's code into memory in
# blocks of pages around each first use: with those functions spread over the
# whole code, nearly all of it ends up resident, the code of the formats and
# modes a run does not use too; side by side, a few blocks hold them.
#
# The list names functions the way the linker ld.lld reads an order: each
# function in a section of its own (-ffunction-sections). Without ld.lld the
# build goes on in the usual layout.
option(PROJECT_HOT_LAYOUT "Release builds: the functions a usual run calls side by side" ON)
if(PROJECT_HOT_LAYOUT AND CMAKE_BUILD_TYPE STREQUAL "Release")
    find_program(PROJECT_LLD ld.lld)
    if(PROJECT_LLD)
        set(PROJECT_HOT_LAYOUT_ON ON)
        set(PROJECT_HOT_FUNCTIONS ${CMAKE_CURRENT_LIST_DIR}/hot-functions.txt)
        add_compile_options(-ffunction-sections)
        add_link_options(-fuse-ld=lld
                         "LINKER:--symbol-ordering-file=${PROJECT_HOT_FUNCTIONS}"
                         "LINKER:--no-warn-symbol-ordering")
    else()
        message(STATUS "ld.lld not found: the usual layout of functions")
    endif()
endif()

# The order is an input of every link: a new list links the programs again.
# Called once every target is defined (at the end of the top-level file).
function(project_hot_layout_link_depends)
    if(NOT PROJECT_HOT_LAYOUT_ON)
        return()
    endif()
    set(pending ${CMAKE_SOURCE_DIR})
    while(pending)
        list(POP_FRONT pending dir)
        get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
        list(APPEND pending ${subdirs})
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(type STREQUAL "EXECUTABLE")
                set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_HOT_FUNCTIONS})
            endif()
        endforeach()
    endwhile()
endfunction()
