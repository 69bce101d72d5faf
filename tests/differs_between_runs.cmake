# SPDX-License-Identifier: MIT
# Runs PROGRAM with the argument print-hash twice, through EMULATOR ('|'
# between its words) when there is one: each run prints the hash of one
# value under its process key, and the two must be hashes and must differ,
# as they do when each process draws its own key.
string(REPLACE "|" ";" emulator "${EMULATOR}")
set(seen "")
foreach(run 1 2)
  execute_process(COMMAND ${emulator} ${PROGRAM} print-hash
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(STRIP "${out}" out)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^[0-9a-f]+$")
    message(FATAL_ERROR "run ${run} failed (${rc}): '${out}' ${err}")
  endif()
  message(STATUS "run ${run}: ${out}")
  list(APPEND seen ${out})
endforeach()
list(REMOVE_DUPLICATES seen)
list(LENGTH seen distinct)
if(NOT distinct EQUAL 2)
  message(FATAL_ERROR "two runs hashed alike: the process key is not drawn per process")
endif()
