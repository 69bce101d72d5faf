# SPDX-License-Identifier: MIT
# The wine steps of a Windows build (cmake/x86_64-w64-mingw32.cmake):
#
#   cmake -DWINE=... -DWINESERVER=... -DPREFIX=... [-DACTION=...] -P cmake/wine-prefix.cmake
#
# ACTION make (the default, a build step) makes a fresh wine prefix PREFIX
# for the tests and waits until it has settled. `wineboot -i` returns while
# the wineserver it started is still running and may not yet have written
# the prefix's registry; a program started then can fail before it prints
# anything. `wineserver -w` waits for that server to exit, so when this
# script ends wine has finished with the prefix. The prefix is ready when
# PREFIX/dercmp-ready exists. Wine's messages go to PREFIX.log and are
# shown only when a step fails: they include, on every success, that a
# 64-bit prefix lacks C:\windows\syswow64\rundll32.exe, the 32-bit half that
# nothing here uses.
#
# ACTION start and stop (the ctest fixture Wine.start, Wine.stop) start a
# wine server that stays up between the tests, and stop it. Without one,
# every program under wine starts a server and wine's helper processes
# (services.exe, explorer.exe, ...), which inherit the program's output;
# ctest, reading that output to its end, then waits a few seconds after
# each test until the server has stopped them. A first program run with its
# output to /dev/null starts the helpers for all later programs. The server
# still ends by itself a minute after its last program, should the stop
# never run (an interrupted ctest).
cmake_minimum_required(VERSION 3.16)
if(NOT ACTION)
  set(ACTION make)
endif()
set(log ${PREFIX}.log)
set(env ${CMAKE_COMMAND} -E env WINEDEBUG=-all WINEPREFIX=${PREFIX})
# Nothing that the server or the helpers may keep open may be ctest's.
set(quiet OUTPUT_FILE /dev/null ERROR_FILE /dev/null)

if(ACTION STREQUAL "make")
  file(REMOVE_RECURSE ${PREFIX})
  execute_process(COMMAND ${env} ${WINE} wineboot -i
    OUTPUT_FILE ${log} ERROR_FILE ${log} RESULT_VARIABLE boot)
  execute_process(COMMAND ${env} ${WINESERVER} -w RESULT_VARIABLE wait)
  if(NOT boot EQUAL 0 OR NOT wait EQUAL 0 OR NOT EXISTS ${PREFIX}/system.reg)
    file(READ ${log} out)
    message(FATAL_ERROR "${out}\nmaking the wine prefix ${PREFIX} failed "
      "(wineboot: ${boot}, wineserver -w: ${wait}); log: ${log}")
  endif()
  file(TOUCH ${PREFIX}/dercmp-ready)

elseif(ACTION STREQUAL "start")
  execute_process(COMMAND ${env} ${WINESERVER} -p60 ${quiet} RESULT_VARIABLE server)
  if(NOT server EQUAL 0)
    # A server of this prefix is up already, perhaps not a persistent one:
    # the prefix is this build tree's, and no test runs before this one.
    execute_process(COMMAND ${env} ${WINESERVER} -k ${quiet})
    execute_process(COMMAND ${env} ${WINESERVER} -w ${quiet})
    execute_process(COMMAND ${env} ${WINESERVER} -p60 ${quiet} RESULT_VARIABLE server)
  endif()
  execute_process(COMMAND ${env} ${WINE} cmd /c exit ${quiet} RESULT_VARIABLE first)
  if(NOT server EQUAL 0 OR NOT first EQUAL 0)
    message(FATAL_ERROR "starting the wine server for ${PREFIX} failed "
      "(wineserver -p60: ${server}, cmd /c exit: ${first})")
  endif()
  message(STATUS "wine server of ${PREFIX} up")

elseif(ACTION STREQUAL "stop")
  execute_process(COMMAND ${env} ${WINESERVER} -k ${quiet})
  execute_process(COMMAND ${env} ${WINESERVER} -w ${quiet})
  message(STATUS "wine server of ${PREFIX} stopped")

else()
  message(FATAL_ERROR "unknown ACTION '${ACTION}'")
endif()
