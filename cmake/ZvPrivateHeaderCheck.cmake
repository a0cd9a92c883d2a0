# Script for zv_check_private_headers: compiles one-line sources with a consumer's flags.
#   COMPILER, STD_FLAG, FLAGS (response file), WORK_DIR, PUBLIC_HEADER,
#   PRIVATE_HEADERS (separated by "|")
file(MAKE_DIRECTORY ${WORK_DIR})

function(probe header out_ok out_log)
    string(MAKE_C_IDENTIFIER "${header}" stem)
    set(source ${WORK_DIR}/${stem}.cpp)
    file(WRITE ${source} "#include \"${header}\"\n")
    execute_process(COMMAND ${COMPILER} ${STD_FLAG} @${FLAGS} -fsyntax-only ${source}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
    if(rc EQUAL 0)
        set(${out_ok} TRUE PARENT_SCOPE)
    else()
        set(${out_ok} FALSE PARENT_SCOPE)
    endif()
    set(${out_log} "${log}" PARENT_SCOPE)
endfunction()

# The consumer's flags work: a public header compiles.
probe("${PUBLIC_HEADER}" ok log)
if(NOT ok)
    message(FATAL_ERROR "public header ${PUBLIC_HEADER} does not compile for a consumer:\n${log}")
endif()
message(STATUS "public ${PUBLIC_HEADER}: found")

string(REPLACE "|" ";" private_headers "${PRIVATE_HEADERS}")
set(failed FALSE)
foreach(header IN LISTS private_headers)
    probe("${header}" ok log)
    # Only "not found" for this very header counts (GCC, Clang); any other error proves nothing.
    string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" quoted "${header}")
    if(ok OR NOT log MATCHES "${quoted}: No such file|'${quoted}' file not found")
        message(SEND_ERROR "private header ${header} is reachable by a consumer:\n${log}")
        set(failed TRUE)
    else()
        message(STATUS "private ${header}: not found, as it should be")
    endif()
endforeach()
if(failed)
    message(FATAL_ERROR "a consumer can include private headers")
endif()
