#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Windows x86-64 with the library as a DLL: preset mingw-dll (Debian's
# mingw-w64 posix cross compiler, GoogleTest from source).
# 1. The unit tests, the example and the fuzz corpus replay under wine.
# 2. libdercmp.dll exports the eight comparators and nothing else, and
#    needs no DLL of the compiler's runtime.
# 3. Installed to a prefix, the DLL serves a C99 program built with the
#    definitions that the CMake package and the .pc file give (DERCMP_SHARED,
#    so the calls go through dllimport), linked through the import library
#    and run under wine.
. "$(dirname "$0")/../lib.sh"
scripts/install-deps cmake make g++-mingw-w64-x86-64-posix wine64 googletest \
  libclang-rt-14-dev pkg-config
name=mingw-dll
dir=$(preset_dir "$name")
triple=x86_64-w64-mingw32
build_preset "$name"
wine_prefix "$name"
test_preset "$name"

echo "--- $name: exports and imports of libdercmp.dll"
"$triple-objdump" -p "$dir/libdercmp.dll" >"$dir/ci-dll.txt"
awk '/^\[Ordinal\/Name Pointer\] Table/ { t = 1; next }
     t && NF == 0 { exit }
     t { print $NF }' "$dir/ci-dll.txt" | sort >"$dir/ci-exports.txt"
printf '%s\n' der_ia5_string_cmp der_printable_string_cmp \
  der_zelk_bit_string_cmp der_zelk_bmp_string_cmp der_zelk_integer_cmp \
  der_zelk_octet_string_cmp der_zelk_oid_cmp der_zelk_universal_string_cmp \
  >"$dir/ci-exports-expected.txt"
if ! diff -u "$dir/ci-exports-expected.txt" "$dir/ci-exports.txt"; then
  echo "libdercmp.dll exports other names than the eight comparators"
  exit 1
fi
echo "exports: $(paste -sd ' ' "$dir/ci-exports.txt")"
imports=$(awk '/DLL Name:/ { print $3 }' "$dir/ci-dll.txt" | paste -sd ' ')
echo "imports: $imports"
case " $imports " in
*libstdc++* | *libgcc* | *libwinpthread*)
  echo "libdercmp.dll needs a DLL of the compiler's runtime"
  exit 1
  ;;
esac

# The consumers: the C99 test program, which uses only <der_cmp.h> and the
# C library. Each must refer to the comparators through __imp_ pointers
# (dllimport, from DERCMP_SHARED), need libdercmp.dll and pass under wine.
work=$PWD/$dir/ci-consumers
prefix=$work/prefix
rm -rf "$work"
mkdir -p "$work/src"
cmake --install "$dir" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; exit 1; }
wine=wine
[ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
consumer_ok() { # consumer_ok HOW OBJECT EXE
  local how=$1 obj=$2 exe=$3 out
  out=$("$triple-nm" "$obj")
  grep -q ' U __imp_der_zelk_oid_cmp$' <<<"$out" ||
    { echo "$how: the consumer does not call through dllimport"; return 1; }
  out=$("$triple-objdump" -p "$exe")
  grep -q 'DLL Name: libdercmp.dll' <<<"$out" ||
    { echo "$how: the consumer does not need libdercmp.dll"; return 1; }
  WINEDEBUG=-all WINEPREFIX="$PWD/$dir/wine" WINEPATH="$prefix/bin" "$wine" "$exe" ||
    { echo "$how: the consumer FAILED under wine"; return 1; }
  echo "$how: consumer passed under wine"
}

echo "--- $name: consumer through find_package(dercmp)"
cp tests/c_api_test.c "$work/src/consumer.c"
# dercmp_DIR: the toolchain file confines package searches to the target's
# root (/usr/x86_64-w64-mingw32), which a CMAKE_PREFIX_PATH is moved into.
cat >"$work/src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(dercmp_dll_consumer LANGUAGES C)
find_package(dercmp CONFIG REQUIRED)
add_executable(consumer consumer.c)
target_link_libraries(consumer PRIVATE dercmp::dercmp)
set_target_properties(consumer PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
CMAKE
if ! { cmake -S "$work/src" -B "$work/find-package" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/$triple.cmake" -Ddercmp_DIR="$prefix/lib/cmake/dercmp" &&
  cmake --build "$work/find-package" -j "$JOBS"; } >"$work/find-package.log" 2>&1; then
  cat "$work/find-package.log"
  exit 1
fi
consumer_ok find_package "$work/find-package/CMakeFiles/consumer.dir/consumer.c.obj" \
  "$work/find-package/consumer.exe"

echo "--- $name: consumer through pkg-config"
pc() { PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" pkg-config "$@" dercmp; }
echo "pkg-config --cflags --libs dercmp: $(pc --cflags --libs)"
case " $(pc --cflags) " in
*" -DDERCMP_SHARED "*) ;;
*)
  echo "the .pc file of the DLL does not define DERCMP_SHARED"
  exit 1
  ;;
esac
mkdir -p "$work/pkg-config"
# Word splitting of the flags is what pkg-config's output is for.
# shellcheck disable=SC2046
"$triple-gcc-posix" -std=c99 -c "$work/src/consumer.c" -o "$work/pkg-config/consumer.o" \
  $(pc --cflags)
# shellcheck disable=SC2046
"$triple-gcc-posix" "$work/pkg-config/consumer.o" -o "$work/pkg-config/consumer.exe" \
  $(pc --libs)
consumer_ok pkg-config "$work/pkg-config/consumer.o" "$work/pkg-config/consumer.exe"
