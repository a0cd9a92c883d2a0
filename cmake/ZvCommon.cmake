# Project-wide build settings and helpers.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# Default visibility: signals, typeid and member pointers must compare equal across libraries.
set(CMAKE_CXX_VISIBILITY_PRESET default)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_BUILD_RPATH ${CMAKE_BINARY_DIR}/lib)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    # Without this sloppiness ccache refuses every compile that uses a precompiled header.
    set(_zv_ccache ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${_zv_ccache})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_zv_ccache})
endif()

# lld links about four times faster than the default linker (with gold, the thread-local
# current context of liblyrix went wrong at -O2).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_link_options(-fuse-ld=lld)
endif()

# A library's calls to its own functions go straight to them instead of through the PLT, and the
# compiler may inline them: the drawing paths cross many small exported functions. A function's
# address still compares equal across libraries because every program is a position-independent
# executable (Qt's own libraries are linked the same way and ask the same of their users).
include(CheckPIESupported)
check_pie_supported()
add_compile_options(-fno-semantic-interposition)
string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,-Bsymbolic-functions")

# Sources compiled in batches: each header is parsed once per batch instead of once per file.
option(ZV_UNITY_BUILD "Compile the sources of each target in batches" ON)
set(CMAKE_UNITY_BUILD ${ZV_UNITY_BUILD})
# 0 puts all sources of a target in one file: a check that no batching can make names collide.
set(ZV_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per batch in unity builds (0: one batch per target)")
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${ZV_UNITY_BATCH_SIZE})

add_compile_options(-Wall -Wextra)
# Line tables serve backtraces, sanitizer reports and profilers; full debug information made an
# optimised compile a third slower. ZV_DEBUG_LEVEL=2 brings it back for a debugger session.
set(ZV_DEBUG_LEVEL 1 CACHE STRING "Debug information in builds that have it: 1 line tables, 2 full")
if(CMAKE_BUILD_TYPE MATCHES "Deb")
    add_compile_options(-g${ZV_DEBUG_LEVEL})
endif()
# __FILE__ relative to the repository root: assertion texts name the same path in every build.
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)

set(ZV_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address;undefined or thread")
# Checks whose outcome no sanitizer changes (headers compiled alone, benchmarks building) run in
# the plain build only.
if(ZV_SANITIZE)
    set(_zv_plain_checks OFF)
else()
    set(_zv_plain_checks ON)
endif()
option(ZV_PLAIN_CHECKS "Compile each public header alone and build the benchmarks" ${_zv_plain_checks})
if(ZV_SANITIZE)
    list(JOIN ZV_SANITIZE "," _zv_san)
    add_compile_options(-fsanitize=${_zv_san} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${_zv_san})
    if("undefined" IN_LIST ZV_SANITIZE)
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
endif()

# What every test of a sanitizer build runs with. GCC 12's AddressSanitizer runtime takes some
# dynamic TLS blocks (Mesa's, Qt's plug-ins') for ones with an old glibc header and hands the leak
# checker a bogus range to scan, so a run that passed ends "Tracer caught signal 11" now and then.
# Without the __tls_get_addr interceptor the checker scans no dynamic TLS; nothing of ours lives
# only there.
set(ZV_SANITIZER_TEST_PROPERTIES "")
if("address" IN_LIST ZV_SANITIZE)
    set(ZV_SANITIZER_TEST_PROPERTIES ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::intercept_tls_get_addr=0")
endif()

find_package(Threads REQUIRED)
enable_testing()
include(GoogleTest)
find_package(GTest REQUIRED)

# Starting a test process costs more than most cases (dozens of shared libraries to relocate, far
# more under a sanitizer), so a sanitizer build runs each program once with all its cases.
option(ZV_TEST_PER_PROGRAM "One CTest test per test program instead of one per case" OFF)

# GoogleTest's headers cost a test file about two seconds to parse: every test program reuses one
# precompiled copy, built with the test programs' flags. Test code is compiled -fPIC, as Qt
# demands of the programs that use it, so one copy suits them all.
option(ZV_TEST_PCH "Precompile the GoogleTest headers for the test programs" ON)
# Test code needs no optimising and, for a failure's backtrace, only line tables, whatever
# ZV_DEBUG_LEVEL says. The libraries under test keep their build type's optimisation. Fixtures
# live in anonymous namespaces; GCC exempts that only in a main file, and a unity build includes
# the test files.
set(ZV_TEST_CODE_FLAGS -O0 -fPIC -Wno-subobject-linkage)
if(CMAKE_BUILD_TYPE MATCHES "Deb")
    list(APPEND ZV_TEST_CODE_FLAGS -g1)
endif()
# UndefinedBehaviorSanitizer checks the code under test; its checks in the test code itself
# doubled that code's compile time. AddressSanitizer stays: it sees the tests' own memory misuse.
if("undefined" IN_LIST ZV_SANITIZE)
    list(APPEND ZV_TEST_CODE_FLAGS -fno-sanitize=undefined)
endif()
if(ZV_TEST_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_library(zv_gtest_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/zv_gtest_pch.cpp)
    set_target_properties(zv_gtest_pch PROPERTIES UNITY_BUILD OFF)
    target_compile_options(zv_gtest_pch PRIVATE ${ZV_TEST_CODE_FLAGS})
    target_link_libraries(zv_gtest_pch PRIVATE GTest::gtest GTest::gmock Threads::Threads)
    target_precompile_headers(zv_gtest_pch PRIVATE
        <gtest/gtest.h> <gmock/gmock.h>
        <algorithm> <atomic> <chrono> <condition_variable> <cstdint> <cstring> <functional>
        <map> <memory> <mutex> <set> <string> <thread> <unordered_map> <utility> <vector>)
endif()

# zv_add_gtest(<target> SOURCES ... [LIBS ...] [LABELS ...] [ENVIRONMENT VAR=value ...] [PER_CASE]
#              [NO_THREADS])
# One test program per area; its cases appear in CTest one by one, or as one test with
# ZV_TEST_PER_PROGRAM. PER_CASE: the cases need a fresh process each, in every build.
# NO_THREADS: the program starts no thread of ours, so ThreadSanitizer has nothing to watch and
# the thread-sanitizer build leaves it out. Take the word away when a case starts one.
# Programs labelled gl or gui run on an X server of their own (zv_own_display), so they run side by
# side: on a shared one, a window of one program covered what another read back, and programs
# waiting for the one input focus took it from each other.
function(zv_add_gtest target)
    cmake_parse_arguments(ARG "PER_CASE;NO_THREADS" "" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    target_compile_options(${target} PRIVATE ${ZV_TEST_CODE_FLAGS})
    if(ARG_NO_THREADS AND "thread" IN_LIST ZV_SANITIZE)
        # Declared, so later additions to it still work, but neither built nor run.
        set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
        return()
    endif()
    if(TARGET zv_gtest_pch)
        target_precompile_headers(${target} REUSE_FROM zv_gtest_pch)
    endif()
    set(_props ${ZV_SANITIZER_TEST_PROPERTIES})
    if(ARG_LABELS)
        list(APPEND _props LABELS "${ARG_LABELS}")
    endif()
    if(ARG_ENVIRONMENT)
        list(APPEND _props ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    if("gl" IN_LIST ARG_LABELS OR "gui" IN_LIST ARG_LABELS)
        zv_own_display(${target})
    endif()
    if(ZV_TEST_PER_PROGRAM AND NOT ARG_PER_CASE)
        # Cases that zv_gtest_own_process() takes out run as tests of their own.
        add_test(NAME ${target}
                 COMMAND ${target} "--gtest_filter=-$<JOIN:$<TARGET_PROPERTY:${target},ZV_OWN_PROCESS_CASES>,:>")
        set_property(TARGET ${target} PROPERTY ZV_TEST_PROPERTIES "${_props}")
        if(_props)
            set_tests_properties(${target} PROPERTIES ${_props})
        endif()
        return()
    endif()
    if(_props)
        set(_props PROPERTIES ${_props})
    endif()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${_props})
endfunction()

# zv_own_display(<target>)
# CTest runs the program, and GoogleTest's case discovery lists its cases, through
# cmake/zv_own_display.sh. The test's command must name the target for this to apply.
function(zv_own_display target)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/cmake/zv_own_display.sh)
endfunction()

# zv_gtest_own_process(<target> <case>...)
# Cases (Suite.Name) that only mean something alone in a fresh process. Where a program runs as
# one test they become tests of their own; where every case is a test already, nothing changes.
function(zv_gtest_own_process target)
    get_target_property(props ${target} ZV_TEST_PROPERTIES)
    if(props STREQUAL "props-NOTFOUND")
        return()
    endif()
    set_property(TARGET ${target} APPEND PROPERTY ZV_OWN_PROCESS_CASES ${ARGN})
    foreach(case IN LISTS ARGN)
        add_test(NAME ${target}.${case} COMMAND ${target} --gtest_filter=${case})
        if(props)
            set_tests_properties(${target}.${case} PROPERTIES ${props})
        endif()
    endforeach()
endfunction()

# Public header sets and the private-header check.
include(ZvHeaders)
