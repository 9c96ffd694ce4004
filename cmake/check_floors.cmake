# Refuses a room of the tree whose files include a header of a room it may
# not stand on. Run as a script:
#   cmake -DROOM=varnek/reply -DALLOWED=common|varnek/run -P check_floors.cmake
# ROOM is the directory checked (its own files only, not those below it);
# ALLOWED the rooms it may include besides itself ("|" between them): a
# header is in room R when its path is R and the file name.
# Any other quoted include of the tree ("common/", "varnek/", "tolvik/")
# fails the check with one line per include.
cmake_minimum_required(VERSION 3.20)

if(NOT DEFINED ROOM OR NOT DEFINED SOURCE_DIR)
  message(FATAL_ERROR "check_floors: ROOM and SOURCE_DIR must be given")
endif()
string(REPLACE "|" ";" allowed "${ALLOWED}")
list(APPEND allowed "${ROOM}")

file(GLOB files "${SOURCE_DIR}/${ROOM}/*.h" "${SOURCE_DIR}/${ROOM}/*.cc")
set(refused "")
foreach(file ${files})
  file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    if(NOT line MATCHES "\"((common|varnek|tolvik)/[^\"]*)\"")
      continue()
    endif()
    set(header "${CMAKE_MATCH_1}")
    get_filename_component(room "${header}" DIRECTORY)
    if(room IN_LIST allowed)
      continue()
    endif()
    string(APPEND refused "\n  ${relative} includes ${header}: ${room} is no room below ${ROOM}")
  endforeach()
endforeach()
if(refused)
  message(FATAL_ERROR "Includes against the floors of ${ROOM}:${refused}")
endif()
