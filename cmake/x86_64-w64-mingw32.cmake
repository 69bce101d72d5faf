# SPDX-License-Identifier: MIT
# Cross build for 64-bit Windows with Debian's g++-mingw-w64-x86-64-posix
# (the posix thread model, which std::thread needs); test programs run
# under wine (Debian's wine64) through ctest.
#
#   cmake --preset mingw-dll (tree build-mingw-dll, BUILD_SHARED_LIBS=ON) or
#   cmake --preset mingw-static (tree build-mingw-static), or
#   cmake -S . -B build-mingw-dll -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
#         -DDERCMP_GTEST_SOURCE_DIR=/usr/src/googletest -DBUILD_SHARED_LIBS=ON
#
# Programs link libgcc, libstdc++ and winpthread statically and the DLL
# links libgcc and libstdc++ statically, so no DLL of the compiler's runtime
# has to be found: besides Windows' own, a test loads only libdercmp.dll,
# which wine finds through WINEPATH (the top of the build tree).
#
# This file is the one place that finds wine. The wine prefix is the build
# tree's wine/ directory, which the build makes (cmake/wine-tests.cmake)
# before ctest can run anything: GoogleTest's test discovery runs every
# test program when ctest starts, and waits for it less long than wine
# takes to make a prefix. The tests share one wine server, which a ctest
# fixture starts before them and stops after them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
# Debian's wine64 package installs the loader as /usr/lib/wine/wine64 and
# wineserver beside it; its wine package (a recommendation only) adds the
# wine command.
find_program(DERCMP_WINE NAMES wine64 wine PATHS /usr/lib/wine)
find_program(DERCMP_WINESERVER NAMES wineserver PATHS /usr/lib/wine)
set(DERCMP_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all
    WINEPREFIX=${DERCMP_WINEPREFIX} WINEPATH=${CMAKE_BINARY_DIR}
    ${DERCMP_WINE})
