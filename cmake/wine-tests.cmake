# SPDX-License-Identifier: MIT
# Tests under wine (cmake/x86_64-w64-mingw32.cmake sets DERCMP_WINE): the
# build makes the wine prefix that they run in, settled before ctest starts,
# and the ctest fixture Wine.start / Wine.stop keeps one wine server up
# around them, so that each takes as long as its work (the steps:
# cmake/wine-prefix.cmake). dercmp_wine_tests(), called at the end of each
# directory that adds tests, makes every test of the directory need that
# fixture; in other builds it does nothing.
# `${DERCMP_WINE_STEP} -DACTION=... -P ${DERCMP_WINE_SCRIPT}` runs a step.
set(DERCMP_WINE_STEP ${CMAKE_COMMAND} -DWINE=${DERCMP_WINE}
    -DWINESERVER=${DERCMP_WINESERVER} -DPREFIX=${DERCMP_WINEPREFIX})
set(DERCMP_WINE_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/wine-prefix.cmake)
if(DERCMP_WINE AND DERCMP_WINESERVER AND DERCMP_TESTS)
  add_custom_command(OUTPUT ${DERCMP_WINEPREFIX}/dercmp-ready
    COMMAND ${DERCMP_WINE_STEP} -DACTION=make -P ${DERCMP_WINE_SCRIPT}
    COMMENT "Making the wine prefix ${DERCMP_WINEPREFIX}")
  add_custom_target(dercmp_wine_prefix ALL
                    DEPENDS ${DERCMP_WINEPREFIX}/dercmp-ready)
  add_test(NAME Wine.start
           COMMAND ${DERCMP_WINE_STEP} -DACTION=start -P ${DERCMP_WINE_SCRIPT})
  add_test(NAME Wine.stop
           COMMAND ${DERCMP_WINE_STEP} -DACTION=stop -P ${DERCMP_WINE_SCRIPT})
  set_tests_properties(Wine.start PROPERTIES FIXTURES_SETUP dercmp_wine)
  set_tests_properties(Wine.stop PROPERTIES FIXTURES_CLEANUP dercmp_wine)
  set(DERCMP_WINE_FIXTURE ON)
endif()

function(dercmp_wine_tests)
  if(NOT DERCMP_WINE_FIXTURE)
    return()
  endif()
  get_property(tests DIRECTORY PROPERTY TESTS)
  list(REMOVE_ITEM tests Wine.start Wine.stop)
  foreach(test IN LISTS tests)
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED dercmp_wine)
  endforeach()
  # GoogleTest's tests are found when ctest starts, by running each program
  # (under wine), whose tests its include file then lists as <target>_TESTS.
  # A script run before those files starts the server for them, as
  # Wine.start will again; one run after them gives their tests the fixture.
  get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  set(script "")
  foreach(file IN LISTS includes)
    if(file MATCHES "/([^/]+)\\[[0-9]+\\]_include\\.cmake$")
      string(APPEND script "set_tests_properties(\${${CMAKE_MATCH_1}_TESTS} "
                           "PROPERTIES FIXTURES_REQUIRED dercmp_wine)\n")
    endif()
  endforeach()
  if(script)
    set(before ${CMAKE_CURRENT_BINARY_DIR}/dercmp-wine-start.cmake)
    set(command "")
    foreach(arg IN LISTS DERCMP_WINE_STEP ITEMS -DACTION=start -P ${DERCMP_WINE_SCRIPT})
      string(APPEND command " [==[${arg}]==]")
    endforeach()
    file(WRITE ${before} "execute_process(COMMAND${command} OUTPUT_QUIET ERROR_QUIET)\n")
    set(after ${CMAKE_CURRENT_BINARY_DIR}/dercmp-wine-fixture.cmake)
    file(WRITE ${after} "${script}")
    set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${before} ${includes} ${after})
  endif()
endfunction()
