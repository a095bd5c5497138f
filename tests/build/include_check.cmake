# Fails when a file of a target includes one of our headers that the target cannot see: a header of
# a module it does not link (directly, or publicly through a module it links), or a header no
# module publishes. Engine targets must see no game module. The support libraries (libs/) depend on
# nothing of ours: their targets link none of our modules, and no file under libs/ includes anything
# of ours but its own library's headers (engine/, game/, app/, tests/, another library, or a path
# reaching out with "../"), whether or not a target lists the file. Run by ctest with
# -DMANIFEST=<build>/include-manifest.txt -DSOURCE_DIR=<repo>; the manifest is written by the
# top-level CMakeLists.txt.
#
# Two more run modes check the checker on small made-up trees: -DSELF_TEST=ON (one file includes a
# header of a module its target does not link) and -DSELF_TEST=libs (a library that links and
# includes what it must not); each fails unless exactly those faults are found.
cmake_minimum_required(VERSION 3.25)

function(check_manifest manifest source_dir out_errors)
  file(STRINGS "${manifest}" lines)
  set(errors "")
  set(header_paths "")
  foreach(line IN LISTS lines)
    string(REPLACE "|" ";" parts "${line}")
    list(GET parts 0 kind)
    if(kind STREQUAL "header")
      list(GET parts 1 path)
      list(GET parts 2 owner)
      string(MAKE_C_IDENTIFIER "${path}" key)
      set(owner_${key} ${owner})
      list(APPEND header_paths "${path}")
    elseif(kind STREQUAL "target")
      list(GET parts 1 t)
      list(GET parts 2 folder)
      list(GET parts 3 visible)
      string(REPLACE "," ";" visible "${visible}")
      set(visible_${t} ${visible})
      set(folder_${t} "${folder}")
    endif()
  endforeach()
  # Layer rules: what each kind of target may see at all.
  foreach(line IN LISTS lines)
    string(REPLACE "|" ";" parts "${line}")
    list(GET parts 0 kind)
    if(NOT kind STREQUAL "target")
      continue()
    endif()
    list(GET parts 1 t)
    foreach(seen IN LISTS visible_${t})
      if(NOT DEFINED folder_${seen})
        continue()
      endif()
      if(folder_${t} MATCHES "^engine/" AND folder_${seen} MATCHES "^(game|app)/")
        list(APPEND errors "${t} (${folder_${t}}) links ${seen}: the engine knows nothing of the game")
      endif()
      if(folder_${t} MATCHES "^libs/" AND NOT seen STREQUAL t)
        list(APPEND errors "${t} (${folder_${t}}) links ${seen}: the support libraries depend on nothing of ours")
      endif()
    endforeach()
  endforeach()
  foreach(line IN LISTS lines)
    string(REPLACE "|" ";" parts "${line}")
    list(GET parts 0 kind)
    if(NOT kind STREQUAL "file")
      continue()
    endif()
    list(GET parts 1 t)
    list(GET parts 2 path)
    if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
      continue()
    endif()
    file(STRINGS "${path}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(inc IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${inc}")
      if(NOT header MATCHES "^(engine|game|libs|app)/")
        continue()
      endif()
      file(RELATIVE_PATH shown "${source_dir}" "${path}")
      string(MAKE_C_IDENTIFIER "${header}" key)
      if(NOT DEFINED owner_${key})
        list(APPEND errors "${shown}: includes \"${header}\", which no module publishes (oh_headers)")
      elseif(NOT owner_${key} IN_LIST visible_${t})
        list(APPEND errors "${shown}: includes \"${header}\" of ${owner_${key}}, which ${t} does not link")
      endif()
    endforeach()
  endforeach()
  check_libs_stand_alone("${source_dir}" lib_errors)
  list(APPEND errors ${lib_errors})
  set(${out_errors} "${errors}" PARENT_SCOPE)
endfunction()

# Every file under libs/<Name>/ may include the standard library, other system headers and
# "libs/<Name>/..." only.
function(check_libs_stand_alone source_dir out_errors)
  set(errors "")
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${source_dir}/libs/*")
  list(SORT files)
  foreach(path IN LISTS files)
    if(NOT path MATCHES "\\.(h|hh|hpp|hxx|inl|ipp|c|cc|cpp|cxx)$")
      continue()
    endif()
    file(RELATIVE_PATH shown "${source_dir}" "${path}")
    string(REGEX REPLACE "^(libs/[^/]+)/.*" "\\1" own "${shown}")
    file(STRINGS "${path}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(inc IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*" "\\1" header "${inc}")
      string(FIND "${header}" "${own}/" at)
      if(header MATCHES "(^|/)\\.\\./" OR (header MATCHES "^(engine|game|app|tests|libs)/" AND NOT at EQUAL 0))
        list(APPEND errors "${shown}: includes \"${header}\": the support libraries depend on nothing of ours")
      endif()
    endforeach()
  endforeach()
  set(${out_errors} "${errors}" PARENT_SCOPE)
endfunction()

if(SELF_TEST STREQUAL "libs")
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/include-check-self-test-libs")
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}/libs/Orv.X" "${dir}/libs/Orv.Y" "${dir}/engine/b")
  file(WRITE "${dir}/engine/b/B.h" "#pragma once\n")
  file(WRITE "${dir}/libs/Orv.Y/Y.h" "#pragma once\n")
  file(WRITE "${dir}/libs/Orv.X/Own.h" "#pragma once\n#include <vector>\n")
  # X.h is listed by its target; Hidden.h by none, and is checked all the same.
  file(WRITE "${dir}/libs/Orv.X/X.h"
       "#pragma once\n#include <memory>\n#include \"libs/Orv.X/Own.h\"\n#include \"engine/b/B.h\"\n"
       "#include \"libs/Orv.Y/Y.h\"\n")
  file(WRITE "${dir}/libs/Orv.X/Hidden.cpp"
       "#include <game/c/C.h>\n  #  include \"../../engine/b/B.h\"\n#include \"libs/Orv.X/../Orv.Y/Y.h\"\n")
  file(WRITE "${dir}/manifest.txt"
       "header|engine/b/B.h|mod_b\nheader|libs/Orv.X/Own.h|orv_x\nheader|libs/Orv.X/X.h|orv_x\n"
       "header|libs/Orv.Y/Y.h|orv_y\n"
       "target|orv_x|libs/Orv.X|orv_x,mod_b,orv_y\ntarget|orv_y|libs/Orv.Y|orv_y\ntarget|mod_b|engine/b|mod_b\n"
       "file|orv_x|${dir}/libs/Orv.X/X.h\nfile|orv_x|${dir}/libs/Orv.X/Own.h\n")
  check_manifest("${dir}/manifest.txt" "${dir}" errors)
  set(expected
      "orv_x (libs/Orv.X) links mod_b"
      "orv_x (libs/Orv.X) links orv_y"
      "libs/Orv.X/Hidden.cpp: includes \"game/c/C.h\""
      "libs/Orv.X/Hidden.cpp: includes \"../../engine/b/B.h\""
      "libs/Orv.X/Hidden.cpp: includes \"libs/Orv.X/../Orv.Y/Y.h\""
      "libs/Orv.X/X.h: includes \"engine/b/B.h\": the support"
      "libs/Orv.X/X.h: includes \"libs/Orv.Y/Y.h\": the support")
  list(LENGTH errors count)
  list(LENGTH expected want)
  foreach(e IN LISTS expected)
    string(FIND "${errors}" "${e}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the include check missed '${e}'; it found:\n  '${errors}'")
    endif()
  endforeach()
  if(NOT count EQUAL want)
    message(FATAL_ERROR "the include check found ${count} faults, ${want} expected:\n  '${errors}'")
  endif()
  message(STATUS "the include check finds a library that links or includes something of ours")
  return()
endif()

if(SELF_TEST)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/include-check-self-test")
  file(MAKE_DIRECTORY "${dir}")
  file(WRITE "${dir}/a.cpp" "#include \"engine/b/B.h\"\n#include \"engine/c/C.h\"\n")
  file(WRITE "${dir}/manifest.txt"
       "header|engine/b/B.h|mod_b\nheader|engine/c/C.h|mod_c\n"
       "target|mod_a|engine/a|mod_a,mod_b\ntarget|mod_b|engine/b|mod_b\ntarget|mod_c|engine/c|mod_c\n"
       "file|mod_a|${dir}/a.cpp\n")
  check_manifest("${dir}/manifest.txt" "${dir}" errors)
  list(LENGTH errors count)
  if(NOT count EQUAL 1 OR NOT errors MATCHES "engine/c/C.h\" of mod_c, which mod_a does not link")
    message(FATAL_ERROR "the include check missed the unlinked header: '${errors}'")
  endif()
  message(STATUS "the include check finds an unlinked header")
  return()
endif()

check_manifest("${MANIFEST}" "${SOURCE_DIR}" errors)
if(errors)
  list(JOIN errors "\n  " text)
  message(FATAL_ERROR "includes that the link lists do not declare:\n  ${text}")
endif()
message(STATUS "every include matches its target's link list")
