# SPDX-License-Identifier: MIT
# The C and C++ blocks of README.md and docs/*.md, compiled as pasted
# against the library: a test per block, Docs.<page>:<line>, so that a
# block that stops compiling fails the suite.
#
# Every block fenced as ```c or ```cpp at the start of a line is written to
# a file of its own in the build tree at configure time (editing a page
# configures again), and its test builds it with the warnings a careful
# user builds with, as errors: C99 with -pedantic-errors -Wall -Wextra
# -Wconversion -Wcast-qual, C++20 with -Wall -Wextra -Wpedantic -Wconversion
# -Wcast-qual. A block with a `main` is a program, which the test then runs
# (through the emulator of a cross build); it must exit with 0. Any other
# block must be whole functions with the includes and declarations they
# need, compiled alone. A block that is only a fragment says so on the line
# before its fence, where the rendered page does not show it:
#
#   <!-- fragment: why it does not compile alone -->
#
# Included by tests/CMakeLists.txt; its tests run this file as a script:
#   cmake -DTARGET=... -DBUILD_DIR=... -DCONFIG=... [-DPROGRAM=... -DEMULATOR=...] -P doc_snippets.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                  --config ${CONFIG} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the block does not compile (${SOURCE})")
  endif()
  if(PROGRAM)
    string(REPLACE "|" ";" emulator "${EMULATOR}")
    execute_process(COMMAND ${emulator} ${PROGRAM} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "the program of the block exits with ${rc} (${SOURCE})")
    endif()
  endif()
  return()
endif()

set(DERCMP_DOC_CXX_FLAGS "")
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(DERCMP_DOC_CXX_FLAGS -Wall -Wextra -Wpedantic -Wconversion -Wcast-qual -Werror)
endif()
string(REPLACE ";" "|" emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
file(GLOB pages ${PROJECT_SOURCE_DIR}/docs/*.md)
set(pages ${PROJECT_SOURCE_DIR}/README.md ${pages})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pages})
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/doc-snippets)

foreach(page IN LISTS pages)
  file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${page})
  file(READ ${page} text)
  # The text with a newline in front, so that every fence follows one;
  # `at` is where the search goes on.
  set(text "\n${text}")
  set(at 0)
  while(TRUE)
    string(SUBSTRING "${text}" ${at} -1 rest)
    string(FIND "${rest}" "\n```" fence)
    if(fence EQUAL -1)
      break()
    endif()
    math(EXPR fence "${at} + ${fence}")
    # The fence's line number: the newlines up to it, the added one too.
    math(EXPR upto "${fence} + 1")
    string(SUBSTRING "${text}" 0 ${upto} before)
    string(REGEX MATCHALL "\n" newlines "${before}")
    list(LENGTH newlines line)
    math(EXPR at "${fence} + 4")
    string(SUBSTRING "${text}" ${at} -1 rest)
    string(FIND "${rest}" "\n" eol)
    string(SUBSTRING "${rest}" 0 ${eol} info)
    math(EXPR at "${at} + ${eol} + 1")
    string(SUBSTRING "${text}" ${at} -1 rest)
    string(FIND "${rest}" "```" close)
    if(close EQUAL -1)
      message(FATAL_ERROR "${name}:${line}: the block is not closed")
    endif()
    string(SUBSTRING "${rest}" 0 ${close} body)
    math(EXPR at "${at} + ${close} + 3")
    string(STRIP "${info}" info)
    if(NOT info MATCHES "^(c|cpp)$" OR before MATCHES "<!-- fragment[^\n]*-->[ \t]*\n$")
      continue()
    endif()

    string(MAKE_C_IDENTIFIER "${name}_${line}" id)
    set(target dercmp_doc_${id})
    set(source ${CMAKE_CURRENT_BINARY_DIR}/doc-snippets/${id}.${info})
    # Written only when it changed, so that a configure rebuilds nothing else.
    set(old "")
    if(EXISTS ${source})
      file(READ ${source} old)
    endif()
    if(NOT old STREQUAL body)
      file(WRITE ${source} "${body}")
    endif()
    set(program "")
    if(body MATCHES "(^|\n)int main *\\(")
      add_executable(${target} EXCLUDE_FROM_ALL ${source})
      set(program -DPROGRAM=$<TARGET_FILE:${target}> "-DEMULATOR=${emulator}")
    else()
      add_library(${target} OBJECT EXCLUDE_FROM_ALL ${source})
    endif()
    target_link_libraries(${target} PRIVATE dercmp::dercmp)
    if(info STREQUAL "c")
      set_target_properties(${target} PROPERTIES C_STANDARD 99
                            C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
      target_compile_options(${target} PRIVATE ${DERCMP_C_STRICT_WARNINGS})
    else()
      set_target_properties(${target} PROPERTIES CXX_STANDARD 20
                            CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF)
      target_compile_options(${target} PRIVATE ${DERCMP_DOC_CXX_FLAGS})
    endif()
    add_test(NAME Docs.${name}:${line} COMMAND ${CMAKE_COMMAND}
      -DTARGET=${target} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DCONFIG=$<CONFIG>
      -DSOURCE=${source} ${program} -P ${CMAKE_CURRENT_LIST_FILE})
    # One build at a time in this tree; label "docs": they build, so they
    # stay out of the valgrind run.
    set_tests_properties(Docs.${name}:${line} PROPERTIES
      RESOURCE_LOCK dercmp_build_tree LABELS docs)
  endwhile()
endforeach()
