# Builds one probe target of the build tree BUILD_DIR. With REFUSED set, the build must fail
# because the compiler cannot find that header; without it, the build must succeed.
#
#   cmake -DBUILD_DIR=... -DPROBE=target [-DREFUSED=folder/header.h] -P build_probe.cmake
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${PROBE}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(REFUSED)
    if(result EQUAL 0)
        message(FATAL_ERROR "${PROBE} compiled, though it includes ${REFUSED} from a layer "
            "its target does not name")
    endif()
    string(FIND "${output}" "${REFUSED}: No such file or directory" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${PROBE} failed, but not for ${REFUSED}:\n${output}")
    endif()
    message(STATUS "${PROBE}: ${REFUSED} refused as it should be")
elseif(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROBE} did not compile:\n${output}")
endif()
