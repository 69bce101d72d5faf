# SPDX-License-Identifier: MIT
# cmake -DCOMMAND=<program;arguments> -DEXPECTED=<file> -P check_output.cmake
# cmake -DCOMMAND=<program;arguments> -DFAILURE=<regex> -P check_output.cmake
#
# Runs COMMAND (with the cross-compiling emulator in front, if any). With
# EXPECTED it passes when the program exits 0 and prints exactly the
# content of that file; with FAILURE, when it exits nonzero, prints nothing
# and says something matching the regex on standard error. Line ends are
# compared as "\n", so a Windows program passes too.
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r\n" "\n" out "${out}")
if(DEFINED EXPECTED)
  file(READ "${EXPECTED}" want)
  if(NOT status EQUAL 0 OR NOT out STREQUAL want)
    message(FATAL_ERROR "exit status ${status}; standard error:\n${err}\n"
            "printed:\n${out}\nexpected (${EXPECTED}):\n${want}")
  endif()
else()
  if(status EQUAL 0 OR NOT out STREQUAL "" OR NOT err MATCHES "${FAILURE}")
    message(FATAL_ERROR "exit status ${status}; printed:\n${out}\n"
            "standard error:\n${err}\nexpected a failure matching: ${FAILURE}")
  endif()
endif()
