# Public headers of a library, and the wall between them and its private headers.
include_guard(GLOBAL)

set(_zv_headers_dir ${CMAKE_CURRENT_LIST_DIR})

# The standard library headers are parsed once for all header-alone checks instead of once per
# header (half of each check's time). A header that leans on a neighbour of ours still fails; one
# that forgets a standard include no longer does.
if(ZV_PLAIN_CHECKS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_library(zv_headers_alone_pch OBJECT ${_zv_headers_dir}/zv_headers_alone_pch.cpp)
    set_target_properties(zv_headers_alone_pch PROPERTIES UNITY_BUILD OFF)
    target_compile_options(zv_headers_alone_pch PRIVATE -O0 -g0)
    target_precompile_headers(zv_headers_alone_pch PRIVATE
        <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstddef> <cstdint>
        <cstring> <deque> <functional> <iosfwd> <iterator> <list> <map> <memory> <mutex> <optional>
        <set> <stdexcept> <string> <thread> <type_traits> <typeindex> <unordered_map> <unordered_set>
        <utility> <vector>)
endif()

# zv_public_headers(<target> BASE_DIRS <dir>... FILES <header>...)
# Declares the headers consumers may include; the base directories become the target's public
# include path. The default build compiles each header on its own, as the only include of a
# file, so a header that leans on a neighbour breaks the build.
function(zv_public_headers target)
    cmake_parse_arguments(ARG "" "" "BASE_DIRS;FILES" ${ARGN})
    if(NOT ARG_BASE_DIRS OR NOT ARG_FILES)
        message(FATAL_ERROR "zv_public_headers(${target}): BASE_DIRS and FILES are required")
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        set(scope INTERFACE)
    else()
        set(scope PUBLIC)
    endif()
    target_sources(${target} ${scope} FILE_SET HEADERS BASE_DIRS ${ARG_BASE_DIRS} FILES ${ARG_FILES})
    if(NOT ZV_PLAIN_CHECKS)
        return()
    endif()
    # Each header is the only include of a file of its own. Only whether it compiles alone counts,
    # so no code is optimised and no debug information made (a third of the plain build's time
    # went here with the build type's flags).
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_headers_alone)
    set(sources "")
    foreach(header IN LISTS ARG_FILES)
        cmake_path(ABSOLUTE_PATH header NORMALIZE OUTPUT_VARIABLE header_path)
        set(spelled "")
        foreach(base IN LISTS ARG_BASE_DIRS)
            cmake_path(ABSOLUTE_PATH base NORMALIZE OUTPUT_VARIABLE base_path)
            cmake_path(IS_PREFIX base_path "${header_path}" NORMALIZE under)
            if(under)
                cmake_path(RELATIVE_PATH header_path BASE_DIRECTORY "${base_path}" OUTPUT_VARIABLE spelled)
                break()
            endif()
        endforeach()
        if(NOT spelled)
            message(FATAL_ERROR "zv_public_headers(${target}): ${header} is in none of ${ARG_BASE_DIRS}")
        endif()
        set(source ${dir}/${spelled}.cpp)
        file(CONFIGURE OUTPUT ${source} CONTENT "#include <${spelled}>\n")
        list(APPEND sources ${source})
    endforeach()
    add_library(${target}_headers_alone OBJECT ${sources})
    set_target_properties(${target}_headers_alone PROPERTIES UNITY_BUILD OFF)
    target_link_libraries(${target}_headers_alone PRIVATE ${target})
    target_compile_options(${target}_headers_alone PRIVATE -O0 -g0)
    if(TARGET zv_headers_alone_pch)
        target_precompile_headers(${target}_headers_alone REUSE_FROM zv_headers_alone_pch)
        target_compile_options(${target}_headers_alone PRIVATE -Winvalid-pch)
    endif()
endfunction()

# zv_check_private_headers(<library> PUBLIC <header> PRIVATE <header>... PRIVATE_BASE <dir>...
#                          [LABELS <label>...])
# Adds a test: a target that links only <library> compiles with the PUBLIC header but finds
# none of the PRIVATE headers, spelled as the library's own sources include them from one of
# the PRIVATE_BASE folders.
function(zv_check_private_headers library)
    cmake_parse_arguments(ARG "" "PUBLIC" "PRIVATE;PRIVATE_BASE;LABELS" ${ARGN})
    if(NOT ZV_PLAIN_CHECKS)
        return()
    endif()
    if(NOT ARG_PUBLIC OR NOT ARG_PRIVATE OR NOT ARG_PRIVATE_BASE)
        message(FATAL_ERROR "zv_check_private_headers(${library}): PUBLIC, PRIVATE and PRIVATE_BASE are required")
    endif()
    foreach(header IN LISTS ARG_PRIVATE)
        # A header that is not there proves nothing.
        set(found FALSE)
        foreach(base IN LISTS ARG_PRIVATE_BASE)
            if(EXISTS ${base}/${header})
                set(found TRUE)
            endif()
        endforeach()
        if(NOT found)
            message(FATAL_ERROR "zv_check_private_headers(${library}): no ${header} in ${ARG_PRIVATE_BASE}")
        endif()
    endforeach()

    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${library}_private_headers)
    set(consumer ${library}_consumer_probe)
    file(CONFIGURE OUTPUT ${dir}/consumer.cpp CONTENT "#include \"${ARG_PUBLIC}\"\n")
    add_library(${consumer} OBJECT EXCLUDE_FROM_ALL ${dir}/consumer.cpp)
    target_link_libraries(${consumer} PRIVATE ${library})
    # What the consumer compiles with, its links' usage requirements included.
    set(inc "$<TARGET_PROPERTY:${consumer},INCLUDE_DIRECTORIES>")
    set(defs "$<TARGET_PROPERTY:${consumer},COMPILE_DEFINITIONS>")
    file(GENERATE OUTPUT ${dir}/$<CONFIG>/flags.rsp CONTENT
        "$<$<BOOL:${inc}>:\"-I$<JOIN:${inc},\"\n\"-I>\"\n>$<$<BOOL:${defs}>:\"-D$<JOIN:${defs},\"\n\"-D>\"\n>")

    string(REPLACE ";" "|" private_headers "${ARG_PRIVATE}")
    add_test(NAME ${library}_private_headers_hidden
             COMMAND ${CMAKE_COMMAND}
                     -DCOMPILER=${CMAKE_CXX_COMPILER}
                     -DSTD_FLAG=${CMAKE_CXX17_STANDARD_COMPILE_OPTION}
                     -DFLAGS=${dir}/$<CONFIG>/flags.rsp
                     -DWORK_DIR=${dir}/work
                     -DPUBLIC_HEADER=${ARG_PUBLIC}
                     "-DPRIVATE_HEADERS=${private_headers}"
                     -P ${_zv_headers_dir}/ZvPrivateHeaderCheck.cmake)
    if(ARG_LABELS)
        set_tests_properties(${library}_private_headers_hidden PROPERTIES LABELS "${ARG_LABELS}")
    endif()
endfunction()
