# SPDX-License-Identifier: MIT
# The users of dercmp::dercmp that the find-package and add-subdirectory
# projects build, once the including project has made the target:
#
#   consumer          C++20: der_cmp.hpp's helpers in the standard containers
#   consumer_c99      a strict C99 program (DERCMP_C99_CONSUMER, by default
#                     the unit tests' tests/c_api_test.c)
#   dercmp_plugin, dercmp_plugin_push_hidden
#                     plugins built with hidden visibility (plugin.c), on ELF
#   plugin_host       loads the plugins and runs their check
#
# programs-<config>.cmake in the build tree names the files built, for the
# packaging tests. With DERCMP_EXPECT_SHARED set, the configure fails unless
# dercmp::dercmp passes DERCMP_SHARED to its users exactly when it is ON.
if(DEFINED DERCMP_EXPECT_SHARED)
  get_target_property(defs dercmp::dercmp INTERFACE_COMPILE_DEFINITIONS)
  if(NOT defs)
    set(defs "")
  endif()
  message(STATUS "dercmp::dercmp INTERFACE_COMPILE_DEFINITIONS: '${defs}'")
  if(DERCMP_EXPECT_SHARED AND NOT "DERCMP_SHARED" IN_LIST defs)
    message(FATAL_ERROR "the shared dercmp::dercmp does not define DERCMP_SHARED for its users")
  endif()
  if(NOT DERCMP_EXPECT_SHARED AND "DERCMP_SHARED" IN_LIST defs)
    message(FATAL_ERROR "the static dercmp::dercmp defines DERCMP_SHARED for its users")
  endif()
  # The export mark of the library's own build must not reach its users: on
  # Windows it would make them export the functions instead of importing.
  if("DERCMP_BUILDING" IN_LIST defs)
    message(FATAL_ERROR "dercmp::dercmp defines DERCMP_BUILDING for its users")
  endif()
endif()

if(CMAKE_C_COMPILER_ID MATCHES "GNU|Clang")
  set(strict_c -pedantic-errors -Wall -Wextra -Wcast-qual -Werror)
  set(strict_cxx -Wall -Wextra -Wpedantic -Werror)
endif()

add_executable(consumer ${CMAKE_CURRENT_LIST_DIR}/consumer.cpp)
target_link_libraries(consumer PRIVATE dercmp::dercmp)
set_target_properties(consumer PROPERTIES CXX_STANDARD 20
                      CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF)
target_compile_options(consumer PRIVATE ${strict_cxx})

if(NOT DERCMP_C99_CONSUMER)
  set(DERCMP_C99_CONSUMER ${CMAKE_CURRENT_LIST_DIR}/../c_api_test.c)
endif()
add_executable(consumer_c99 ${DERCMP_C99_CONSUMER})
target_link_libraries(consumer_c99 PRIVATE dercmp::dercmp)
set_target_properties(consumer_c99 PROPERTIES C_STANDARD 99
                      C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(consumer_c99 PRIVATE ${strict_c})

set(plugins "")
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF" AND CMAKE_C_COMPILER_ID MATCHES "GNU|Clang")
  foreach(variant plain push_hidden)
    set(plugin dercmp_plugin_${variant})
    add_library(${plugin} MODULE ${CMAKE_CURRENT_LIST_DIR}/plugin.c)
    target_link_libraries(${plugin} PRIVATE dercmp::dercmp)
    set_target_properties(${plugin} PROPERTIES C_STANDARD 99
                          C_STANDARD_REQUIRED ON C_EXTENSIONS OFF
                          C_VISIBILITY_PRESET hidden)
    target_compile_options(${plugin} PRIVATE ${strict_c})
    if(variant STREQUAL "push_hidden")
      target_compile_definitions(${plugin} PRIVATE DERCMP_PLUGIN_PUSH_HIDDEN)
    endif()
    list(APPEND plugins $<TARGET_FILE:${plugin}>)
  endforeach()
  add_executable(plugin_host ${CMAKE_CURRENT_LIST_DIR}/plugin_host.c)
  target_link_libraries(plugin_host PRIVATE ${CMAKE_DL_LIBS})
  set(host $<TARGET_FILE:plugin_host>)
else()
  message(STATUS "No plugins: they need an ELF platform and GCC or Clang")
  set(host "")
endif()

# On Windows a program finds its DLLs beside it: each gets a copy of the
# shared library's, as a user ships it.
get_target_property(dercmp_type dercmp::dercmp TYPE)
if(WIN32 AND dercmp_type STREQUAL "SHARED_LIBRARY")
  foreach(program consumer consumer_c99)
    add_custom_command(TARGET ${program} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different
              $<TARGET_FILE:dercmp::dercmp> $<TARGET_FILE_DIR:${program}>)
  endforeach()
endif()

file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/programs-$<CONFIG>.cmake CONTENT
"set(consumer_cxx \"$<TARGET_FILE:consumer>\")
set(consumer_c99 \"$<TARGET_FILE:consumer_c99>\")
set(plugin_host \"${host}\")
set(plugins \"${plugins}\")
")
