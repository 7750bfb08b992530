# Checks every include under src/ against the layers (the `layers` test of `make test`).
#
#   cmake -DROOT=<src folder> [-DLINKS=<file>] -P tools/check_layers.cmake
#
# A file includes its own folder, the folders below it in the target that builds it (FOLDERS), and
# the layers its target links, directly or through their PUBLIC links (TARGETS). A header includes
# only what its target links PUBLIC: whoever includes the header has only those. Includes are
# written from src/, "layer/file.h"; any other include of ours is an error too.
#
# LINKS, written by the build (tests/CMakeLists.txt), holds the links CMake has for each target;
# TARGETS must say the same, so this table and the CMakeLists files cannot drift apart.

# The targets from the top down, as in README.md's "Source tree", with their links, as
# "target | PUBLIC links | PRIVATE links". korvix_core is the plain core's libraries as one name.
set(TARGETS
  "korvix                |                                                  | korvix_ui"
  "korvix_ui             | korvix_terminal_view korvix_ui_kit korvix_terminal
                           korvix_core                                      |"
  "korvix_terminal_view  | korvix_terminal korvix_platform korvix_session
                           korvix_util                                      |"
  "korvix_ui_kit         | korvix_model korvix_resources korvix_text_input
                           korvix_theme korvix_util                         | korvix_platform"
  "korvix-vtdump         |                                                  | korvix_terminal"
  "korvix_terminal       | korvix_session korvix_theme korvix_util          |"
  "korvix_core           | korvix_util korvix_text_input korvix_platform
                           korvix_model korvix_layout korvix_resources
                           korvix_theme korvix_session korvix_state
                           korvix_updater korvix_viewmodel                  |"
  "korvix_viewmodel      | korvix_layout korvix_model korvix_resources
                           korvix_state                                     | korvix_updater korvix_util"
  "korvix_updater        | korvix_state korvix_util                         | korvix_model korvix_platform"
  "korvix_state          | korvix_model korvix_resources korvix_theme
                           korvix_util                                      | korvix_platform"
  "korvix_session        | korvix_model korvix_platform korvix_util         |"
  "korvix_theme          | korvix_model korvix_util                         |"
  "korvix_resources      | korvix_platform korvix_util                      |"
  "korvix_layout         | korvix_model                                     |"
  "korvix_model          | korvix_util                                      |"
  "korvix_platform       | korvix_util                                      |"
  "korvix_text_input     | korvix_util                                      |"
  "korvix_util           |                                                  |")

# The folders under src/ from the top down, as in README.md's "Source tree", each with its target.
# Of two folders of one target, the upper one may include the lower one, never the reverse.
set(FOLDERS
  ".               korvix"  # main.cpp
  "ui              korvix_ui"
  "ui/sidebar      korvix_ui"
  "ui/panes        korvix_ui"
  "ui/settings     korvix_ui"
  "ui/monitors     korvix_ui"
  "terminal/view   korvix_terminal_view"
  "ui/kit          korvix_ui_kit"
  "terminal/tools  korvix-vtdump"  # and the fuzz harness
  "terminal        korvix_terminal"
  "terminal/vt     korvix_terminal"
  "viewmodel       korvix_viewmodel"
  "updater         korvix_updater"
  "state           korvix_state"
  "session         korvix_session"
  "theme           korvix_theme"
  "resources       korvix_resources"
  "layout          korvix_layout"
  "model           korvix_model"
  "platform        korvix_platform"
  "text_input      korvix_text_input"
  "util            korvix_util")

cmake_minimum_required(VERSION 3.25)
if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "usage: cmake -DROOT=<src folder> [-DLINKS=<file>] -P check_layers.cmake")
endif()

# Names as variable keys ("korvix-vtdump", "terminal/vt").
function(key name out)
  string(MAKE_C_IDENTIFIER "${name}" k)
  set(${out} "${k}" PARENT_SCOPE)
endfunction()

set(target_names "")
foreach(row IN LISTS TARGETS)
  string(REGEX REPLACE "[ \t\n]+" " " row "${row}")
  if(NOT row MATCHES "^ *([^ |]+) *\\|([^|]*)\\|([^|]*)$")
    message(FATAL_ERROR "check_layers.cmake: a TARGETS row reads \"${row}\"")
  endif()
  set(name "${CMAKE_MATCH_1}")
  separate_arguments(public UNIX_COMMAND "${CMAKE_MATCH_2}")
  separate_arguments(private UNIX_COMMAND "${CMAKE_MATCH_3}")
  key("${name}" k)
  set(PUBLIC_${k} "${public}")
  set(PRIVATE_${k} "${private}")
  list(APPEND target_names "${name}")
endforeach()
foreach(name IN LISTS target_names)
  key("${name}" k)
  foreach(link IN LISTS PUBLIC_${k} PRIVATE_${k})
    if(NOT link IN_LIST target_names)
      message(FATAL_ERROR "check_layers.cmake: ${name} links ${link}, which has no TARGETS row")
    endif()
  endforeach()
endforeach()

set(folder_names "")
set(top_folders "")
foreach(row IN LISTS FOLDERS)
  separate_arguments(row UNIX_COMMAND "${row}")
  list(GET row 0 folder)
  list(GET row 1 target)
  if(NOT target IN_LIST target_names)
    message(FATAL_ERROR "check_layers.cmake: ${folder} is built by ${target}, which has no TARGETS row")
  endif()
  key("${folder}" k)
  set(TARGET_OF_${k} "${target}")
  list(LENGTH folder_names ORDER_OF_${k})
  list(APPEND folder_names "${folder}")
  string(REGEX REPLACE "/.*" "" top "${folder}")
  list(APPEND top_folders "${top}")
endforeach()

# What a target's users have: the target and, through its PUBLIC links, theirs.
function(public_closure target out)
  set(seen "")
  set(queue "${target}")
  while(queue)
    list(POP_FRONT queue t)
    if(NOT t IN_LIST seen)
      list(APPEND seen "${t}")
      key("${t}" k)
      list(APPEND queue ${PUBLIC_${k}})
    endif()
  endwhile()
  set(${out} "${seen}" PARENT_SCOPE)
endfunction()

# What a target's sources may include (SOURCE_) and its headers (HEADER_).
foreach(name IN LISTS target_names)
  key("${name}" k)
  public_closure("${name}" HEADER_${k})
  set(SOURCE_${k} "${HEADER_${k}}")
  foreach(link IN LISTS PRIVATE_${k})
    public_closure("${link}" c)
    list(APPEND SOURCE_${k} ${c})
  endforeach()
  list(REMOVE_DUPLICATES SOURCE_${k})
endforeach()

set(problems "")

# The table against the links the build made.
if(LINKS)
  include("${LINKS}")
  foreach(name IN LISTS LINKS_TARGETS)
    if(NOT name IN_LIST target_names)
      continue()
    endif()
    key("${name}" k)
    foreach(scope PUBLIC PRIVATE)
      set(built "${LINKS_${k}_${scope}}")
      set(table "${${scope}_${k}}")
      foreach(link IN LISTS built)
        if(link IN_LIST LINKS_TARGETS AND NOT link IN_LIST table)
          list(APPEND problems "${name} links ${link} ${scope}, \
which the table in check_layers.cmake does not say")
        endif()
      endforeach()
      foreach(link IN LISTS table)
        if(NOT link IN_LIST built)
          list(APPEND problems "the table in check_layers.cmake says ${name} links ${link} ${scope}, \
which the build does not")
        endif()
      endforeach()
    endforeach()
  endforeach()
endif()

# File names are shown from the folder that holds ROOT (src/model/json.h).
get_filename_component(shown_from "${ROOT}" DIRECTORY)
file(GLOB_RECURSE files LIST_DIRECTORIES false "${ROOT}/*.h" "${ROOT}/*.cpp" "${ROOT}/*.inc")
list(SORT files)
set(checked 0)
foreach(file IN LISTS files)
  file(RELATIVE_PATH rel "${ROOT}" "${file}")
  file(RELATIVE_PATH shown "${shown_from}" "${file}")
  get_filename_component(folder "${rel}" DIRECTORY)
  if(folder STREQUAL "")
    set(folder ".")
  endif()
  if(NOT folder IN_LIST folder_names)
    list(APPEND problems "${shown}: its folder ${folder}/ is not in the layer table \
(FOLDERS in check_layers.cmake)")
    continue()
  endif()
  key("${folder}" fk)
  set(target "${TARGET_OF_${fk}}")
  key("${target}" tk)
  if(file MATCHES "\\.h$")
    set(kind HEADER)
  else()
    set(kind SOURCE)
  endif()

  # One list element per line: characters that CMake's lists treat specially go first.
  file(READ "${file}" text)
  string(REGEX REPLACE "[][;\\\\]" "_" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"]")
      continue()
    endif()
    set(bracket "${CMAKE_MATCH_1}")
    set(path "${CMAKE_MATCH_2}")
    string(REGEX REPLACE "/.*" "" top "${path}")
    # <...> names a system or library header unless it starts with one of our folders.
    if(bracket STREQUAL "<" AND NOT (path MATCHES "/" AND top IN_LIST top_folders))
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    if(bracket STREQUAL "<")
      set(where "${shown}:${number}: #include <${path}>")
    else()
      set(where "${shown}:${number}: #include \"${path}\"")
    endif()
    get_filename_component(to "${path}" DIRECTORY)
    if(NOT to IN_LIST folder_names OR to STREQUAL ".")
      list(APPEND problems "${where}: ${to}/ is not a layer folder \
(includes read \"layer/file.h\" from src/)")
      continue()
    endif()
    if(to STREQUAL folder)
      continue()
    endif()
    key("${to}" ok)
    set(to_target "${TARGET_OF_${ok}}")
    if(to_target STREQUAL target)
      if(ORDER_OF_${ok} LESS ORDER_OF_${fk})
        list(APPEND problems "${where}: ${folder}/ may not include ${to}/, which sits above it in ${target}")
      endif()
    elseif(NOT to_target IN_LIST ${kind}_${tk})
      if(kind STREQUAL "HEADER" AND to_target IN_LIST SOURCE_${tk})
        list(APPEND problems "${where}: a header of ${target} includes only what ${target} links PUBLIC, \
and ${to_target} comes through a PRIVATE link")
      else()
        list(APPEND problems "${where}: ${folder}/ (${target}) may not include ${to}/ (${to_target}), \
since ${target} does not link ${to_target}")
      endif()
    endif()
  endforeach()
endforeach()

list(LENGTH files file_count)
if(problems)
  foreach(problem IN LISTS problems)
    message("${problem}")
  endforeach()
  list(LENGTH problems count)
  message(FATAL_ERROR "layers: ${count} problem(s) in ${file_count} files under ${ROOT}; "
    "the table is in tools/check_layers.cmake, the order in README.md's \"Source tree\"")
endif()
message(STATUS "layers: ${checked} includes in ${file_count} files follow the layer table")
