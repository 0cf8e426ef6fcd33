# The ladder check: every source file of a folder may include headers of its
# own folder and of the folders below it, never of a folder above. Run as a
# test (ctest -R ladder) with -DSOURCE_DIR=<project>; fails with the list of
# upward includes.
#
# Inside engine/ the files have an order of their own (TESS_ENGINE_ORDER
# below). With -DENGINE_OBJECTS=<the engine's object files, separated by |>
# and -DNM=<nm> the check also reads which symbols each object uses and
# defines, so a call (or a read of a value) up the engine's order fails even
# when the header that declares it is allowed.
#
# The order, bottom first. cli/ and gui/ are both programs at the top and
# never include each other; plugins/scangate/ is a module of its own that
# includes nothing of the program.
cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...) in script mode
set(TESS_LADDER platform core raster art engine output shell)
set(TESS_PROGRAMS cli gui)

function(tess_rank folder out)
  list(FIND TESS_LADDER ${folder} _rank)
  if(_rank EQUAL -1)
    list(FIND TESS_PROGRAMS ${folder} _program)
    if(_program EQUAL -1)
      set(_rank -1)
    else()
      list(LENGTH TESS_LADDER _rank)
    endif()
  endif()
  set(${out} ${_rank} PARENT_SCOPE)
endfunction()

set(_violations "")
foreach(folder IN LISTS TESS_LADDER TESS_PROGRAMS ITEMS plugins/scangate)
  file(GLOB_RECURSE _files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.inc)
  if(folder STREQUAL "plugins/scangate")
    set(_own -1)  # includes nothing of the program's folders
  else()
    tess_rank(${folder} _own)
  endif()
  foreach(f IN LISTS _files)
    file(STRINGS ${f} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/[^\"]+\"")
    foreach(line IN LISTS _includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*$" "\\1" _target "${line}")
      tess_rank(${_target} _rank)
      if(_rank EQUAL -1)
        continue()  # not one of our folders (a generated header, a library)
      endif()
      set(_bad FALSE)
      if(_own EQUAL -1 OR _rank GREATER _own)
        set(_bad TRUE)
      endif()
      # The two programs sit side by side: neither includes the other.
      list(FIND TESS_PROGRAMS ${_target} _isProgram)
      if(NOT _isProgram EQUAL -1 AND NOT _target STREQUAL folder)
        set(_bad TRUE)
      endif()
      if(_bad)
        file(RELATIVE_PATH _rel ${SOURCE_DIR} ${f})
        string(STRIP "${line}" line)
        list(APPEND _violations "${_rel}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

# The engine's order, bottom first: the run's records and the pure helpers;
# the plan with the run record (gRun, which every pass reads); the custom
# colors, whose vote and automatic colors live in the run record; the work
# area's vocabulary and the separation; the passes; the
# driver, which alone takes the plan's steps; and on top the Skeletonizing
# window's model, which resumes the driver. A file uses (includes, calls,
# reads) only files of the levels below its own, never one of its own level:
# the engine reads bottom-up and has no circle. Names joined by + are one
# module in several files (the junction list is the thinning's).
# conversion.h declares the entry points of every level; the objects' symbols
# check those calls.
set(TESS_ENGINE_ORDER
  "settings run_state deviation adaptive_colors selection"
  "plan conversion_area"
  "custom_colors"
  "work_area separation touchup"
  "tracer linerec levels"
  "thinning+junctions"
  "polygon"
  "fitter"
  "shared_areas"
  "driver"
  "thinning_model")
set(TESS_ENGINE_SHARED_HEADERS conversion)

# The level (0 bottom) and the module of an engine file's stem; -1 when the
# order does not name it.
function(tess_engine_place stem out_level out_module)
  set(_level 0)
  foreach(_entry IN LISTS TESS_ENGINE_ORDER)
    string(REPLACE " " ";" _modules "${_entry}")
    foreach(_module IN LISTS _modules)
      string(REPLACE "+" ";" _stems "${_module}")
      if(stem IN_LIST _stems)
        set(${out_level} ${_level} PARENT_SCOPE)
        set(${out_module} ${_module} PARENT_SCOPE)
        return()
      endif()
    endforeach()
    math(EXPR _level "${_level} + 1")
  endforeach()
  set(${out_level} -1 PARENT_SCOPE)
  set(${out_module} "" PARENT_SCOPE)
endfunction()

# Whether a file of `from` may use one of `to`; sets `out` to TRUE or FALSE.
function(tess_engine_may_use from to out)
  tess_engine_place(${from} _fromLevel _fromModule)
  tess_engine_place(${to} _toLevel _toModule)
  if(_fromModule STREQUAL _toModule AND NOT _fromLevel EQUAL -1)
    set(${out} TRUE PARENT_SCOPE)
  elseif(_fromLevel EQUAL -1 OR _toLevel EQUAL -1 OR NOT _toLevel LESS _fromLevel)
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

set(_engine "")
file(GLOB _engineFiles ${SOURCE_DIR}/engine/*.h ${SOURCE_DIR}/engine/*.cpp)
foreach(f IN LISTS _engineFiles)
  get_filename_component(_stem ${f} NAME_WE)
  file(RELATIVE_PATH _rel ${SOURCE_DIR} ${f})
  if(_stem IN_LIST TESS_ENGINE_SHARED_HEADERS)
    continue()
  endif()
  tess_engine_place(${_stem} _level _module)
  if(_level EQUAL -1)
    list(APPEND _engine "${_rel}: in no level of the engine order")
    continue()
  endif()
  file(STRINGS ${f} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"engine/[^\"]+\"")
  foreach(line IN LISTS _includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"engine/([^\"/.]+).*$" "\\1" _target "${line}")
    if(_target IN_LIST TESS_ENGINE_SHARED_HEADERS)
      continue()
    endif()
    tess_engine_may_use(${_stem} ${_target} _ok)
    if(NOT _ok)
      string(STRIP "${line}" line)
      list(APPEND _engine "${_rel}: ${line}")
    endif()
  endforeach()
endforeach()

# The symbols: which object defines each (strong definitions only: inline
# functions and templates are defined weakly by every object that uses them),
# then each object's undefined symbols that another engine object defines.
if(ENGINE_OBJECTS AND NM)
  string(REPLACE "|" ";" _objects "${ENGINE_OBJECTS}")
  get_filename_component(_binutils ${NM} DIRECTORY)
  find_program(_filt NAMES c++filt HINTS ${_binutils})
  set(_uses "")
  foreach(obj IN LISTS _objects)
    get_filename_component(_name ${obj} NAME)
    string(REGEX REPLACE "\\..*$" "" _stem "${_name}")
    execute_process(COMMAND ${NM} ${obj} OUTPUT_VARIABLE _symbols RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "${NM} could not read ${obj}")
    endif()
    string(REPLACE "\n" ";" _symbols "${_symbols}")
    foreach(line IN LISTS _symbols)
      if(line MATCHES "^[0-9a-fA-F]+ [TDBR] ([^ ]+)$")
        set("_def_${CMAKE_MATCH_1}" ${_stem})
      elseif(line MATCHES "^ +U ([^ ]+)$")
        list(APPEND _uses "${_stem} ${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endforeach()
  foreach(use IN LISTS _uses)
    string(REPLACE " " ";" use "${use}")
    list(GET use 0 _from)
    list(GET use 1 _symbol)
    set(_to "${_def_${_symbol}}")
    if(NOT _to OR _to STREQUAL _from)
      continue()  # defined outside the engine, or in the same file
    endif()
    tess_engine_may_use(${_from} ${_to} _ok)
    if(NOT _ok)
      set(_shownName ${_symbol})
      if(_filt)
        execute_process(COMMAND ${_filt} ${_symbol} OUTPUT_VARIABLE _shownName OUTPUT_STRIP_TRAILING_WHITESPACE)
      endif()
      list(APPEND _engine "engine/${_from}.cpp uses ${_shownName} of engine/${_to}.cpp")
    endif()
  endforeach()
endif()

# Results travel up, messages do not: below the shell no file shows a
# message or asks a question; it returns a Status that the shell shows.
set(_shown "")
foreach(folder core raster art engine output)
  file(GLOB_RECURSE _files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(f IN LISTS _files)
    file(STRINGS ${f} _calls REGEX "(ShowWarning|ShowInformation|ShowMessage|ShowStatus|AskQuestion|AskOKCancel|AskYesNoCancel)[ \t]*\\(")
    foreach(line IN LISTS _calls)
      if(line MATCHES "^[ \t]*//")
        continue()
      endif()
      file(RELATIVE_PATH _rel ${SOURCE_DIR} ${f})
      string(STRIP "${line}" line)
      string(REPLACE ";" "" line "${line}")  # a list separator to CMake
      list(APPEND _shown "${_rel}: ${line}")
    endforeach()
  endforeach()
endforeach()

if(_violations OR _shown OR _engine)
  set(_text "")
  if(_violations)
    list(JOIN _violations "\n  " _up)
    string(APPEND _text "Includes that point up the ladder (${TESS_LADDER} < programs):\n  ${_up}\n")
  endif()
  if(_shown)
    list(JOIN _shown "\n  " _messages)
    string(APPEND _text "Messages shown below the shell (return a Status instead):\n  ${_messages}\n")
  endif()
  if(_engine)
    list(JOIN _engine "\n  " _engineText)
    list(JOIN TESS_ENGINE_ORDER " < " _order)
    string(APPEND _text "Engine files that use a file of their own level or above (${_order}):\n  ${_engineText}\n")
  endif()
  message(FATAL_ERROR "${_text}")
endif()
message(STATUS "The ladder holds: no folder includes a header of a folder above it, none below the shell shows a message, and the engine's files use only the levels below their own.")
