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
# The wine prefix is the build tree's wine/ directory. Creating it takes
# several seconds, longer than GoogleTest's test discovery waits, so create
# it before the first ctest run (.ci/lib.sh: wine_prefix):
#
#   WINEDEBUG=-all WINEPREFIX=$PWD/build-mingw-dll/wine /usr/lib/wine/wine64 wineboot -i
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
# Debian's wine64 package installs the loader as /usr/lib/wine/wine64; its
# wine package (a recommendation only) adds the wine command.
if(EXISTS /usr/lib/wine/wine64)
  set(DERCMP_WINE /usr/lib/wine/wine64)
else()
  set(DERCMP_WINE wine)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all
    WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEPATH=${CMAKE_BINARY_DIR}
    ${DERCMP_WINE})
