# SPDX-License-Identifier: MIT
# Tests under wine (cmake/x86_64-w64-mingw32.cmake sets DERCMP_WINE): the
# build makes the wine prefix that they run in, settled before ctest starts,
# and the ctest fixture Wine.start / Wine.stop keeps one wine server up
# around them, so that each takes as long as its work (the steps:
# cmake/wine-prefix.cmake). dercmp_wine_tests(), called at the end of each
# directory that adds tests, makes every test of the directory need that
# fixture; in other builds it does nothing.
set(DERCMP_WINE_STEPS ${CMAKE_COMMAND} -DWINE=${DERCMP_WINE}
    -DWINESERVER=${DERCMP_WINESERVER} -DPREFIX=${DERCMP_WINEPREFIX}
    -P ${PROJECT_SOURCE_DIR}/cmake/wine-prefix.cmake)
if(DERCMP_WINE AND DERCMP_WINESERVER AND DERCMP_TESTS)
  add_custom_command(OUTPUT ${DERCMP_WINEPREFIX}/dercmp-ready
    COMMAND ${DERCMP_WINE_STEPS}
    COMMENT "Making the wine prefix ${DERCMP_WINEPREFIX}")
  add_custom_target(dercmp_wine_prefix ALL
                    DEPENDS ${DERCMP_WINEPREFIX}/dercmp-ready)
  add_test(NAME Wine.start COMMAND ${CMAKE_COMMAND} -DACTION=start ${DERCMP_WINE_STEPS})
  add_test(NAME Wine.stop COMMAND ${CMAKE_COMMAND} -DACTION=stop ${DERCMP_WINE_STEPS})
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
  # GoogleTest's tests are found when ctest starts, each program's in the
  # list <target>_TESTS of its include file: a script of this directory's,
  # run by ctest after those files, gives them the fixture too.
  get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  set(script "")
  foreach(file IN LISTS includes)
    if(file MATCHES "/([^/]+)\\[[0-9]+\\]_include\\.cmake$")
      string(APPEND script "set_tests_properties(\${${CMAKE_MATCH_1}_TESTS} "
                           "PROPERTIES FIXTURES_REQUIRED dercmp_wine)\n")
    endif()
  endforeach()
  if(script)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/dercmp-wine-fixture.cmake)
    file(WRITE ${file} "${script}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
  endif()
endfunction()
