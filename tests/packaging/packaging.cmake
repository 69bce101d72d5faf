# Steps of the packaging tests, run by ctest as `cmake -DMODE=... -P`.
#
#   install-tree   install the build tree BUILD_DIR into PREFIX
#   build-install  configure SOURCE_DIR into BUILD_DIR with SHARED, build it
#                  and install it into PREFIX
#   cmake-consumer configure, build and run the consumer project SOURCE_DIR
#                  in BUILD_DIR, finding dercmp in PREFIX when that is set
#   pkg-config     build the C99 consumer with the flags that pkg-config
#                  gives for dercmp in PREFIX, and run it
#   symbols        check the exported names, SONAME and needed libraries of
#                  the shared library installed in PREFIX
#
# Every step starts from empty directories, so nothing from an earlier run
# can make it pass.
cmake_minimum_required(VERSION 3.16)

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

# The consumer `exe` links the kind of library that was installed: the
# shared one by EXPECT_SONAME when that is set, none at run time otherwise.
function(check_consumer_links exe)
  if(NOT READELF)
    return()
  endif()
  elf_dynamic(${exe} needed soname)
  message(STATUS "consumer needs: ${needed}")
  if(EXPECT_SONAME AND NOT EXPECT_SONAME IN_LIST needed)
    message(FATAL_ERROR "the consumer does not need ${EXPECT_SONAME}")
  endif()
  if(NOT EXPECT_SONAME AND needed MATCHES "dercmp")
    message(FATAL_ERROR "the consumer needs a shared dercmp: ${needed}")
  endif()
endfunction()

if(MODE STREQUAL "install-tree")
  file(REMOVE_RECURSE ${PREFIX})
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
      ${config_args})

elseif(MODE STREQUAL "build-install")
  fresh(${BUILD_DIR})
  file(REMOVE_RECURSE ${PREFIX})
  run(${CMAKE_COMMAND} ${configure_args} -S ${SOURCE_DIR} -B ${BUILD_DIR}
      -DBUILD_SHARED_LIBS=${SHARED} -DDERCMP_TESTS=OFF -DDERCMP_EXAMPLES=OFF
      -DDERCMP_INSTALL=ON -DDERCMP_WERROR=${WERROR})
  run(${CMAKE_COMMAND} --build ${BUILD_DIR} ${config_args})
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
      ${config_args})

elseif(MODE STREQUAL "cmake-consumer")
  fresh(${BUILD_DIR})
  set(args ${configure_args})
  if(PREFIX)
    list(APPEND args -DCMAKE_PREFIX_PATH=${PREFIX})
  endif()
  if(DERCMP_SOURCE_DIR)
    list(APPEND args -DDERCMP_SOURCE_DIR=${DERCMP_SOURCE_DIR})
  endif()
  run(${CMAKE_COMMAND} ${args} -S ${SOURCE_DIR} -B ${BUILD_DIR})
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
  set(exe ${BUILD_DIR}/consumer)
  if(NOT EXISTS ${exe})
    set(exe ${BUILD_DIR}/${CONFIG}/consumer)
  endif()
  run(${exe})
  check_consumer_links(${exe})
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
  run(${PKG_CONFIG} --modversion dercmp OUTPUT version)
  string(STRIP "${version}" version)
  if(NOT version STREQUAL VERSION)
    message(FATAL_ERROR "pkg-config gives version '${version}', want ${VERSION}")
  endif()
  run(${PKG_CONFIG} --cflags --libs dercmp OUTPUT flags)
  string(STRIP "${flags}" flags)
  message(STATUS "pkg-config --cflags --libs dercmp: ${flags}")
  string(FIND "${flags}" "${PREFIX}/" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the flags do not point into ${PREFIX}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(exe ${BUILD_DIR}/consumer)
  run(${C_COMPILER} -std=c99 -pedantic-errors -Wall -Wextra -Werror
      ${SOURCE} ${flags} -o ${exe})
  set(ENV{LD_LIBRARY_PATH} ${PREFIX}/${LIBDIR})
  run(${exe})
  check_consumer_links(${exe})
  if(READELF)
    elf_dynamic(${exe} needed soname)
    if(needed MATCHES "libstdc\\+\\+")
      message(FATAL_ERROR "a C program using dercmp needs libstdc++")
    endif()
  endif()

elseif(MODE STREQUAL "symbols")
  set(lib ${PREFIX}/${LIBDIR}/libdercmp.so)
  run(${NM} -D --defined-only ${lib} OUTPUT out)
  string(REGEX MATCHALL "[^\n]+" lines "${out}")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.* " "" name "${line}")
    list(APPEND names ${name})
  endforeach()
  list(SORT names)
  set(want der_ia5_string_cmp der_printable_string_cmp der_zelk_bit_string_cmp
      der_zelk_bmp_string_cmp der_zelk_integer_cmp der_zelk_octet_string_cmp
      der_zelk_oid_cmp der_zelk_universal_string_cmp)
  list(SORT want)
  message(STATUS "exported: ${names}")
  if(NOT names STREQUAL want)
    message(FATAL_ERROR "the library exports\n  ${names}\nnot exactly\n  ${want}")
  endif()

  elf_dynamic(${lib} needed soname)
  message(STATUS "SONAME ${soname}; needs: ${needed}")
  if(NOT soname STREQUAL EXPECT_SONAME)
    message(FATAL_ERROR "SONAME is '${soname}', want ${EXPECT_SONAME}")
  endif()
  if(NOT EXISTS ${PREFIX}/${LIBDIR}/${soname})
    message(FATAL_ERROR "${soname} is not installed in ${PREFIX}/${LIBDIR}")
  endif()
  if(needed MATCHES "libstdc\\+\\+")
    message(FATAL_ERROR "the library needs libstdc++: ${needed}")
  endif()

else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()
