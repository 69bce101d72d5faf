# SPDX-License-Identifier: MIT
# Makes a fresh wine prefix PREFIX for the tests and waits until it has
# settled:
#
#   cmake -DWINE=... -DWINESERVER=... -DPREFIX=... -P cmake/wine-prefix.cmake
#
# `wineboot -i` returns while the wineserver it started is still running
# and may not yet have written the prefix's registry; a program started
# then can fail before it prints anything. `wineserver -w` waits for that
# server to exit, so when this script ends wine has finished with the
# prefix. The prefix is ready when PREFIX/dercmp-ready exists. Wine's
# messages go to PREFIX.log and are shown only when a step fails: they
# include, on every success, that a 64-bit prefix lacks
# C:\windows\syswow64\rundll32.exe, the 32-bit half that nothing here uses.
cmake_minimum_required(VERSION 3.16)
file(REMOVE_RECURSE ${PREFIX})
set(log ${PREFIX}.log)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env WINEDEBUG=-all WINEPREFIX=${PREFIX}
          ${WINE} wineboot -i
  OUTPUT_FILE ${log} ERROR_FILE ${log} RESULT_VARIABLE boot)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${PREFIX} ${WINESERVER} -w
  RESULT_VARIABLE wait)
if(NOT boot EQUAL 0 OR NOT wait EQUAL 0 OR NOT EXISTS ${PREFIX}/system.reg)
  file(READ ${log} out)
  message(FATAL_ERROR "${out}\nmaking the wine prefix ${PREFIX} failed "
    "(wineboot: ${boot}, wineserver -w: ${wait}); log: ${log}")
endif()
file(TOUCH ${PREFIX}/dercmp-ready)
