# SPDX-License-Identifier: MIT
# Steps of the packaging tests, run by ctest as `cmake -DMODE=... -P`.
#
#   install-tree   install the build tree BUILD_DIR into PREFIX
#   build-install  configure SOURCE_DIR into BUILD_DIR with SHARED, build it
#                  and install it into PREFIX
#   install-both   install the build trees STATIC_DIR and then SHARED_DIR
#                  into PREFIX, side by side
#   cmake-consumer configure, build and run the consumer project
#                  CONSUMER_DIR (see consumers.cmake) in BUILD_DIR, finding
#                  dercmp in PREFIX when that is set, else building it from
#                  DERCMP_SOURCE_DIR with SHARED; CONSUMER_ARGS ('|'
#                  between them) are added to its configure
#   pkg-config     build the C99 consumer C99_CONSUMER and the plugins with
#                  the flags that pkg-config gives for the module PC_MODULE
#                  (default dercmp) in PREFIX, and run them
#   symbols        check the exported names, SONAME and needed libraries of
#                  the shared library installed in PREFIX (on Windows: of
#                  the DLL, and that its import library is installed)
#
# SHARED says which kind of library a step installs or uses. Both install
# steps check that the headers are installed as they are in SOURCE_DIR.
# Each plugin (plugin.c, built with hidden visibility) must load and run and
# export none of the library's names, whichever library it links.
#
# FORMAT (ELF or PE) says which checks of the files built can run: the
# needed libraries, exports and plugins on ELF; the imported DLLs, the
# DLL's exports and calls through dllimport on PE (Windows). A cross build
# passes its TOOLCHAIN_FILE, used by every nested configure, and its
# EMULATOR ('|' between the words), which runs every program built.
# EXPORTS is abi/exports.txt, the one list of the exported names.
#
# Every step starts from empty directories, so nothing from an earlier run
# can make it pass.
cmake_minimum_required(VERSION 3.16)

file(STRINGS ${EXPORTS} exports REGEX "^[^#]")
set(headers der_cmp.h der_cmp.hpp der_codec.h der_value.hpp der_pem.hpp
    der_reader.hpp der_writer.hpp der_sort.hpp)
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" consumer_args "${CONSUMER_ARGS}")
if(NOT PC_MODULE)
  set(PC_MODULE dercmp)
endif()
# The warnings a strict C99 user builds with.
set(strict_c99 -std=c99 -pedantic-errors -Wall -Wextra -Wcast-qual -Werror)

# Runs a command, echoing it, and stops the test when it fails.
function(run)
  cmake_parse_arguments(ARG "" "OUTPUT;WORKING_DIRECTORY" "" ${ARGN})
  string(REPLACE ";" " " shown "${ARG_UNPARSED_ARGUMENTS}")
  message(STATUS "running: ${shown}")
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  execute_process(COMMAND ${ARG_UNPARSED_ARGUMENTS}
    WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(ARG_OUTPUT)
    set(${ARG_OUTPUT} "${out}" PARENT_SCOPE)
  else()
    message("${out}")
  endif()
  if(NOT rc EQUAL 0)
    if(ARG_OUTPUT)
      message("${out}")
    endif()
    message(FATAL_ERROR "failed (${rc}): ${shown}")
  endif()
endfunction()

function(fresh dir)
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
endfunction()

# The options every nested configure shares: the same generator, compilers
# and build type as the build that runs the tests.
set(configure_args -G ${GENERATOR} -DCMAKE_BUILD_TYPE=${CONFIG})
set(config_args "")
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()
if(MAKE_PROGRAM)
  list(APPEND configure_args -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
endif()
if(C_COMPILER)
  list(APPEND configure_args -DCMAKE_C_COMPILER=${C_COMPILER})
endif()
if(CXX_COMPILER)
  list(APPEND configure_args -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
endif()
if(TOOLCHAIN_FILE)
  list(APPEND configure_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()

# NEEDED entries and SONAME of an ELF file.
function(elf_dynamic file needed_var soname_var)
  run(${READELF} -d ${file} OUTPUT out)
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[([^]]*)\\]" lines "${out}")
  set(needed "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ".*\\[([^]]*)\\]" "\\1" lib "${line}")
    list(APPEND needed ${lib})
  endforeach()
  set(soname "")
  if(out MATCHES "\\(SONAME\\)[^\n]*\\[([^]]*)\\]")
    set(soname ${CMAKE_MATCH_1})
  endif()
  set(${needed_var} "${needed}" PARENT_SCOPE)
  set(${soname_var} "${soname}" PARENT_SCOPE)
endfunction()

# The DLLs that the PE file `file` imports from.
function(pe_imports file needed_var)
  run(${OBJDUMP} -p ${file} OUTPUT out)
  string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${out}")
  string(REPLACE "DLL Name: " "" needed "${lines}")
  set(${needed_var} "${needed}" PARENT_SCOPE)
endfunction()

# The sorted names that the file `file` exports: on ELF those its dynamic
# symbol table defines, on PE those of its export name table.
function(exported_names file out_var)
  if(FORMAT STREQUAL "PE")
    run(${OBJDUMP} -p ${file} OUTPUT out)
    set(table "")
    if(out MATCHES "\\[Ordinal/Name Pointer\\] Table\n(([^\n]+\n)*)")
      set(table "${CMAKE_MATCH_1}")
    endif()
  else()
    run(${NM} -D --defined-only ${file} OUTPUT table)
  endif()
  # Either way, a line per name, the name last.
  string(REGEX MATCHALL "[^\n]+" lines "${table}")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.* " "" name "${line}")
    list(APPEND names ${name})
  endforeach()
  list(SORT names)
  set(${out_var} "${names}" PARENT_SCOPE)
endfunction()

# The exported names of `file` are those of EXPORTS, no more, no fewer.
function(check_exports file)
  exported_names(${file} names)
  set(want ${exports})
  list(SORT want)
  get_filename_component(shown ${file} NAME)
  list(LENGTH names count)
  message(STATUS "${shown} exports ${count} names: ${names}")
  if(NOT names STREQUAL want)
    set(extra ${names})
    list(REMOVE_ITEM extra ${want})
    set(missing ${want})
    if(names)
      list(REMOVE_ITEM missing ${names})
    endif()
    message(FATAL_ERROR "${shown} does not export exactly the names of "
      "${EXPORTS}:\n  not exported: ${missing}\n  not listed: ${extra}")
  endif()
endfunction()

# A PE object `obj` that calls the library through dllimport, as a user of
# the DLL must (DERCMP_SHARED): it refers to the import pointer, __imp_.
function(check_dllimport obj)
  run(${NM} ${obj} OUTPUT out)
  if(NOT out MATCHES "U __imp_der_zelk_oid_cmp")
    message(FATAL_ERROR "${obj} calls der_zelk_oid_cmp not through dllimport")
  endif()
  message(STATUS "${obj}: calls through dllimport")
endfunction()

# Runs a program built for the target, through the EMULATOR when there is
# one.
function(run_program exe)
  run(${emulator} ${exe})
endfunction()

# The program or plugin `file` links the kind of library that was
# installed: the shared one by EXPECT_SONAME (on PE: the DLL's name) when
# that is set, none at run time otherwise. With C_ONLY, it needs no C++ runtime either: the library
# uses none. (CMake links a C user of the static dercmp::dercmp with the
# C++ driver when the project enables C++, which with clang adds the C++
# runtime; so only the programs built here by the C driver are held to it.)
function(check_links file)
  cmake_parse_arguments(ARG "C_ONLY" "" "" ${ARGN})
  if(FORMAT STREQUAL "ELF")
    elf_dynamic(${file} needed soname)
  elseif(FORMAT STREQUAL "PE")
    pe_imports(${file} needed)
  else()
    return()
  endif()
  get_filename_component(shown ${file} NAME)
  message(STATUS "${shown} needs: ${needed}")
  if(EXPECT_SONAME AND NOT EXPECT_SONAME IN_LIST needed)
    message(FATAL_ERROR "${shown} does not need ${EXPECT_SONAME}")
  endif()
  if(NOT EXPECT_SONAME AND needed MATCHES "dercmp")
    message(FATAL_ERROR "${shown} needs a shared dercmp: ${needed}")
  endif()
  if(ARG_C_ONLY AND needed MATCHES "libstdc\\+\\+|libc\\+\\+")
    message(FATAL_ERROR "${shown}, a C user of dercmp, needs a C++ runtime")
  endif()
endfunction()

# Each plugin exports none of the comparators, indeed nothing but its entry
# point, then loads and runs in `host`. C_ONLY as for check_links.
function(check_plugins host)
  cmake_parse_arguments(ARG "C_ONLY" "" "" ${ARGN})
  if(NOT host)
    message(FATAL_ERROR "no plugins were built")
  endif()
  set(only "")
  if(ARG_C_ONLY)
    set(only C_ONLY)
  endif()
  foreach(plugin IN LISTS ARG_UNPARSED_ARGUMENTS)
    check_links(${plugin} ${only})
    exported_names(${plugin} names)
    get_filename_component(shown ${plugin} NAME)
    message(STATUS "${shown} exports: ${names}")
    set(leaked ${names})
    list(FILTER leaked INCLUDE REGEX "^der_")
    if(leaked)
      message(FATAL_ERROR "${shown} re-exports the library's ${leaked}")
    endif()
    # Nor anything else of the library's: only its own entry point.
    if(NOT names STREQUAL "dercmp_plugin_check")
      message(FATAL_ERROR "${shown} exports '${names}', not just dercmp_plugin_check")
    endif()
  endforeach()
  run(${host} ${ARG_UNPARSED_ARGUMENTS})
endfunction()

# The headers are installed, each the file that the sources hold.
function(check_headers)
  foreach(header IN LISTS headers)
    set(installed ${PREFIX}/${INCLUDEDIR}/${header})
    if(NOT EXISTS ${installed})
      message(FATAL_ERROR "${header} is not installed in ${PREFIX}/${INCLUDEDIR}")
    endif()
    file(SHA256 ${installed} got)
    file(SHA256 ${SOURCE_DIR}/include/${header} want)
    if(NOT got STREQUAL want)
      message(FATAL_ERROR "the installed ${header} differs from include/${header}")
    endif()
  endforeach()
  message(STATUS "installed: ${headers}")
endfunction()

if(MODE STREQUAL "install-tree")
  file(REMOVE_RECURSE ${PREFIX})
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
      ${config_args})
  check_headers()

elseif(MODE STREQUAL "install-both")
  file(REMOVE_RECURSE ${PREFIX})
  foreach(dir ${STATIC_DIR} ${SHARED_DIR})
    run(${CMAKE_COMMAND} --install ${dir} --prefix ${PREFIX} ${config_args})
  endforeach()
  check_headers()

elseif(MODE STREQUAL "build-install")
  fresh(${BUILD_DIR})
  file(REMOVE_RECURSE ${PREFIX})
  run(${CMAKE_COMMAND} ${configure_args} -S ${SOURCE_DIR} -B ${BUILD_DIR}
      -DBUILD_SHARED_LIBS=${SHARED} -DDERCMP_TESTS=OFF -DDERCMP_EXAMPLES=OFF
      -DDERCMP_INSTALL=ON -DDERCMP_WERROR=${WERROR})
  run(${CMAKE_COMMAND} --build ${BUILD_DIR} ${config_args})
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
      ${config_args})
  check_headers()

elseif(MODE STREQUAL "cmake-consumer")
  fresh(${BUILD_DIR})
  set(args ${configure_args} -DDERCMP_EXPECT_SHARED=${SHARED}
      -DDERCMP_C99_CONSUMER=${C99_CONSUMER} ${consumer_args})
  if(PREFIX AND TOOLCHAIN_FILE)
    # A cross toolchain confines package searches to the target's root, so
    # a cross user names the package's directory.
    list(APPEND args -Ddercmp_DIR=${PREFIX}/${LIBDIR}/cmake/dercmp)
  elseif(PREFIX)
    list(APPEND args -DCMAKE_PREFIX_PATH=${PREFIX})
  else()
    list(APPEND args -DDERCMP_SOURCE_DIR=${DERCMP_SOURCE_DIR}
         -DBUILD_SHARED_LIBS=${SHARED})
  endif()
  run(${CMAKE_COMMAND} ${args} -S ${CONSUMER_DIR} -B ${BUILD_DIR})
  if(PREFIX)
    # The package must come from PREFIX, not from anywhere else.
    file(STRINGS ${BUILD_DIR}/CMakeCache.txt dir REGEX "^dercmp_DIR:")
    string(REGEX REPLACE "^[^=]*=" "" dir "${dir}")
    string(FIND "${dir}" "${PREFIX}/" at)
    if(NOT at EQUAL 0)
      message(FATAL_ERROR "dercmp was found in '${dir}', not in ${PREFIX}")
    endif()
    message(STATUS "dercmp_DIR is ${dir}")
  endif()
  run(${CMAKE_COMMAND} --build ${BUILD_DIR} ${config_args})
  include(${BUILD_DIR}/programs-${CONFIG}.cmake)
  run_program(${consumer_cxx})
  check_links(${consumer_cxx})
  run_program(${consumer_c99})
  check_links(${consumer_c99})
  if(FORMAT STREQUAL "PE" AND SHARED)
    file(GLOB_RECURSE objects ${BUILD_DIR}/CMakeFiles/consumer_c99.dir/*.obj)
    check_dllimport("${objects}")
  endif()
  if(FORMAT STREQUAL "ELF")
    check_plugins("${plugin_host}" ${plugins})
  endif()
  # While the major version is 0 a minor release may break the interface,
  # so this version must satisfy a request for its own major.minor and not
  # one for an earlier minor.
  if(PREFIX AND VERSION MATCHES "^([0-9]+)\\.([1-9][0-9]*)")
    math(EXPR older "${CMAKE_MATCH_2} - 1")
    set(same ${CMAKE_MATCH_1}.${CMAKE_MATCH_2})
    set(older ${CMAKE_MATCH_1}.${older})
    set(probe ${BUILD_DIR}/version-probe)
    fresh(${probe}/src)
    file(WRITE ${probe}/src/CMakeLists.txt
      "cmake_minimum_required(VERSION 3.16)\n"
      "project(probe NONE)\n"
      "find_package(dercmp ${same} CONFIG REQUIRED)\n"
      "find_package(dercmp ${older} CONFIG QUIET)\n"
      "if(dercmp_FOUND)\n"
      "  message(FATAL_ERROR \"${VERSION} accepted for a request of ${older}\")\n"
      "endif()\n"
      "message(STATUS \"${VERSION} accepted for ${same}, refused for ${older}\")\n")
    run(${CMAKE_COMMAND} -S ${probe}/src -B ${probe}/build
        -DCMAKE_PREFIX_PATH=${PREFIX})
  endif()

elseif(MODE STREQUAL "pkg-config")
  fresh(${BUILD_DIR})
  set(ENV{PKG_CONFIG_PATH} ${PREFIX}/${LIBDIR}/pkgconfig)
  run(${PKG_CONFIG} --modversion ${PC_MODULE} OUTPUT version)
  string(STRIP "${version}" version)
  if(NOT version STREQUAL VERSION)
    message(FATAL_ERROR "pkg-config gives version '${version}', want ${VERSION}")
  endif()
  run(${PKG_CONFIG} --cflags ${PC_MODULE} OUTPUT cflags)
  string(STRIP "${cflags}" cflags)
  message(STATUS "pkg-config --cflags ${PC_MODULE}: ${cflags}")
  separate_arguments(cflags UNIX_COMMAND "${cflags}")
  if(SHARED AND NOT "-DDERCMP_SHARED" IN_LIST cflags)
    message(FATAL_ERROR "the shared library's Cflags lack -DDERCMP_SHARED")
  endif()
  if(NOT SHARED AND cflags MATCHES "DERCMP_SHARED")
    message(FATAL_ERROR "the static library's Cflags define DERCMP_SHARED")
  endif()
  if(cflags MATCHES "DERCMP_BUILDING")
    message(FATAL_ERROR "the Cflags define DERCMP_BUILDING, the library's own mark")
  endif()
  run(${PKG_CONFIG} --cflags --libs ${PC_MODULE} OUTPUT flags)
  string(STRIP "${flags}" flags)
  message(STATUS "pkg-config --cflags --libs ${PC_MODULE}: ${flags}")
  string(FIND "${flags}" "${PREFIX}/" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the flags do not point into ${PREFIX}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(ENV{LD_LIBRARY_PATH} ${PREFIX}/${LIBDIR})

  set(exe ${BUILD_DIR}/consumer_c99${EXE_SUFFIX})
  run(${C_COMPILER} ${strict_c99} -c ${C99_CONSUMER} ${cflags}
      -o ${BUILD_DIR}/consumer_c99.o)
  run(${C_COMPILER} ${BUILD_DIR}/consumer_c99.o ${flags} -o ${exe})
  if(FORMAT STREQUAL "PE" AND SHARED)
    check_dllimport(${BUILD_DIR}/consumer_c99.o)
    # Windows finds a DLL beside the program first, as a user ships it.
    file(COPY ${PREFIX}/${BINDIR}/libdercmp.dll DESTINATION ${BUILD_DIR})
  endif()
  run_program(${exe})
  check_links(${exe} C_ONLY)

  if(FORMAT STREQUAL "ELF")
    # The plugin as it is, inside `#pragma GCC visibility push(hidden)`,
    # and with DERCMP_API defined by the plugin itself.
    set(plugins "")
    foreach(variant plain PUSH_HIDDEN OWN_API)
      string(TOLOWER ${variant} name)
      set(plugin ${BUILD_DIR}/libdercmp_plugin_${name}.so)
      set(defs "")
      if(NOT variant STREQUAL "plain")
        set(defs -DDERCMP_PLUGIN_${variant})
      endif()
      run(${C_COMPILER} ${strict_c99} -fvisibility=hidden -fPIC -shared ${defs}
          ${PLUGIN_DIR}/plugin.c ${flags} -o ${plugin})
      list(APPEND plugins ${plugin})
    endforeach()
    set(host ${BUILD_DIR}/plugin_host)
    set(dl "")
    foreach(lib IN LISTS DL_LIBS)
      list(APPEND dl -l${lib})
    endforeach()
    run(${C_COMPILER} ${PLUGIN_DIR}/plugin_host.c ${dl} -o ${host})
    check_plugins(${host} ${plugins} C_ONLY)
  endif()

elseif(MODE STREQUAL "symbols" AND FORMAT STREQUAL "PE")
  set(lib ${PREFIX}/${BINDIR}/${EXPECT_SONAME})
  check_exports(${lib})
  pe_imports(${lib} needed)
  message(STATUS "${EXPECT_SONAME} imports from: ${needed}")
  if(needed MATCHES "libstdc\\+\\+|libgcc|libwinpthread")
    message(FATAL_ERROR "the DLL needs a DLL of the compiler's runtime: ${needed}")
  endif()
  if(NOT EXISTS ${PREFIX}/${LIBDIR}/${EXPECT_SONAME}.a)
    message(FATAL_ERROR "the import library ${EXPECT_SONAME}.a is not installed in ${PREFIX}/${LIBDIR}")
  endif()

elseif(MODE STREQUAL "symbols")
  set(lib ${PREFIX}/${LIBDIR}/libdercmp.so)
  check_exports(${lib})
  elf_dynamic(${lib} needed soname)
  message(STATUS "SONAME ${soname}; needs: ${needed}")
  if(NOT soname STREQUAL EXPECT_SONAME)
    message(FATAL_ERROR "SONAME is '${soname}', want ${EXPECT_SONAME}")
  endif()
  if(NOT EXISTS ${PREFIX}/${LIBDIR}/${soname})
    message(FATAL_ERROR "${soname} is not installed in ${PREFIX}/${LIBDIR}")
  endif()
  if(needed MATCHES "libstdc\\+\\+|libc\\+\\+")
    message(FATAL_ERROR "the library needs a C++ runtime: ${needed}")
  endif()

else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()
