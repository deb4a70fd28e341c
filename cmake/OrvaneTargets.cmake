# Helpers that keep one library target per source folder and one test
# executable per test folder, so that adding a class needs no build edit.

# Copies the resource folder into the build tree; every *.plist is configured
# so that its paths follow ORVANE_APP_ROOT.
function(orvane_configure_resources src dst)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS RELATIVE "${src}" "${src}/*")
  foreach(_f IN LISTS _files)
    if(_f MATCHES "\\.plist$")
      configure_file("${src}/${_f}" "${dst}/${_f}" @ONLY)
    else()
      configure_file("${src}/${_f}" "${dst}/${_f}" COPYONLY)
    endif()
  endforeach()
endfunction()

# orvane_add_library(NAME DIRS dir... [EXCLUDE subdir...] LIBS lib...)
function(orvane_add_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE;LIBS" ${ARGN})
  set(_sources)
  foreach(_dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE _found CONFIGURE_DEPENDS
      "${CMAKE_SOURCE_DIR}/src/${_dir}/*.cpp" "${CMAKE_SOURCE_DIR}/src/${_dir}/*.h")
    list(APPEND _sources ${_found})
  endforeach()
  foreach(_ex IN LISTS ARG_EXCLUDE)
    list(FILTER _sources EXCLUDE REGEX "/src/${_ex}/")
  endforeach()
  if(NOT _sources)
    set(_stub "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${_stub}" "// ${name} has no sources yet\n")
    list(APPEND _sources "${_stub}")
  endif()
  add_library(${name} STATIC ${_sources})
  set_property(GLOBAL APPEND PROPERTY ORVANE_LIBRARIES ${name})
  set_property(TARGET ${name} PROPERTY ORVANE_SOURCE_DIRS ${ARG_DIRS})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  target_compile_definitions(${name} PUBLIC
    ORVANE_BUILD_RESOURCES_DIR="${ORVANE_BUILD_RESOURCES_DIR}"
    ORVANE_VERSION="${PROJECT_VERSION}")
endfunction()

# Writes the text to the file only when it differs, so that what depends on
# the file is not rebuilt at every configure.
function(_orvane_write_if_changed file text)
  set(_old "")
  if(EXISTS "${file}")
    file(READ "${file}" _old)
  endif()
  if(NOT _old STREQUAL text)
    file(WRITE "${file}" "${text}")
  endif()
endfunction()

# orvane_write_library_links(FILE)
# Writes one line per library of orvane_add_library, "NAME: FOLDER... ->
# LIBRARY...", naming the libraries it links directly; an interface target
# (foundation, storage) stands for the libraries it links.
function(orvane_write_library_links file)
  get_property(_libraries GLOBAL PROPERTY ORVANE_LIBRARIES)
  set(_text "")
  foreach(_library IN LISTS _libraries)
    get_target_property(_folders ${_library} ORVANE_SOURCE_DIRS)
    get_target_property(_linked ${_library} LINK_LIBRARIES)
    set(_direct)
    foreach(_item IN LISTS _linked)
      if(TARGET ${_item})
        get_target_property(_type ${_item} TYPE)
        if(_type STREQUAL "INTERFACE_LIBRARY")
          get_target_property(_members ${_item} INTERFACE_LINK_LIBRARIES)
          list(APPEND _direct ${_members})
        else()
          list(APPEND _direct ${_item})
        endif()
      endif()
    endforeach()
    set(_ours)
    foreach(_item IN LISTS _direct)
      if(_item IN_LIST _libraries)
        list(APPEND _ours ${_item})
      endif()
    endforeach()
    list(JOIN _folders " " _folders)
    list(JOIN _ours " " _ours)
    string(APPEND _text "${_library}: ${_folders} -> ${_ours}\n")
  endforeach()
  _orvane_write_if_changed("${file}" "${_text}")
endfunction()

# orvane_write_library_qt_modules(FILE)
# Writes one line per library of orvane_add_library, "NAME: MODULE...", the Qt
# modules it links directly or through any library it links.
function(_orvane_qt_modules target out)
  set(_seen)
  set(_todo ${target})
  set(_modules)
  while(_todo)
    list(POP_FRONT _todo _item)
    if(_item IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_item})
    if(_item MATCHES "^Qt6::")
      list(APPEND _modules ${_item})
    endif()
    if(TARGET ${_item} AND NOT _item MATCHES "^Qt6::")
      get_target_property(_type ${_item} TYPE)
      if(_type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(_next ${_item} INTERFACE_LINK_LIBRARIES)
      else()
        get_target_property(_next ${_item} LINK_LIBRARIES)
      endif()
      if(_next)
        list(APPEND _todo ${_next})
      endif()
    endif()
  endwhile()
  list(SORT _modules)
  set(${out} ${_modules} PARENT_SCOPE)
endfunction()

function(orvane_write_library_qt_modules file)
  get_property(_libraries GLOBAL PROPERTY ORVANE_LIBRARIES)
  set(_text "")
  foreach(_library IN LISTS _libraries)
    _orvane_qt_modules(${_library} _modules)
    list(JOIN _modules " " _modules)
    string(APPEND _text "${_library}: ${_modules}\n")
  endforeach()
  _orvane_write_if_changed("${file}" "${_text}")
endfunction()

# orvane_add_tests(FOLDER LIBS lib... [GUI] [RESOURCE_LOCK name])
# Every *.cpp under tests/FOLDER becomes one executable, tests_FOLDER; each
# test case runs as its own CTest test so that ctest -j spreads them.
# RESOURCE_LOCK: every test of the program holds that CTest lock, so no two
# tests holding it run at the same time (fixed ports, for example).
function(orvane_add_tests folder)
  cmake_parse_arguments(ARG "GUI" "RESOURCE_LOCK" "LIBS" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp" "${CMAKE_SOURCE_DIR}/tests/${folder}/*.h")
  if(NOT _sources)
    return()
  endif()
  set(_target tests_${folder})
  add_executable(${_target} ${_sources})
  # Helpers shared by a test folder's subfolders sit at its top.
  target_include_directories(${_target} PRIVATE "${CMAKE_SOURCE_DIR}/tests/${folder}")
  if(ARG_GUI)
    target_link_libraries(${_target} PRIVATE test_support_gui_main)
  else()
    target_link_libraries(${_target} PRIVATE test_support_main)
  endif()
  target_link_libraries(${_target} PRIVATE ${ARG_LIBS} test_support GTest::gtest GTest::gmock)
  add_dependencies(${_target} test_standins)
  # PROPERTIES is a flat list of name-value pairs: a value holding a ";"
  # would be split into two entries and shift every pair after it.
  set(_lock)
  if(ARG_RESOURCE_LOCK)
    set(_lock RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${_target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ${_lock}
               ENVIRONMENT QT_QPA_PLATFORM=offscreen
               TIMEOUT ${ORVANE_TEST_TIMEOUT})
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt
# (stand-ins of outside programs, benchmarks), so that a new one needs no edit.
function(orvane_add_child_folders)
  file(GLOB _children LIST_DIRECTORIES true CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*")
  foreach(_child IN LISTS _children)
    if(IS_DIRECTORY "${_child}" AND EXISTS "${_child}/CMakeLists.txt")
      add_subdirectory("${_child}")
    endif()
  endforeach()
endfunction()

# orvane_library_soname(LIBRARY VAR): the name the dynamic loader knows the
# shared library file by (its SONAME), for a library the program opens itself.
function(orvane_library_soname library var)
  get_filename_component(_file "${library}" REALPATH)
  execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${_file}" OUTPUT_VARIABLE _dump RESULT_VARIABLE _result)
  string(REGEX MATCH "SONAME[ \t]+([^ \t\n]+)" _found "${_dump}")
  if(NOT _result EQUAL 0 OR NOT _found)
    message(FATAL_ERROR "cannot read the SONAME of ${library}")
  endif()
  set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# orvane_add_sanitizer_options(TEMPLATE SUPPRESSIONS)
# Gives every executable of the project the sanitizers' default options (the
# suppression list among them), so that a program of the sanitized build run
# by hand, by CTest or by a test stops at the first report just the same.
function(_orvane_executables dir out)
  get_property(_targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  set(_found)
  foreach(_target IN LISTS _targets)
    get_target_property(_type ${_target} TYPE)
    if(_type STREQUAL "EXECUTABLE")
      list(APPEND _found ${_target})
    endif()
  endforeach()
  get_property(_children DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(_child IN LISTS _children)
    _orvane_executables("${_child}" _more)
    list(APPEND _found ${_more})
  endforeach()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

function(orvane_add_sanitizer_options template suppressions)
  set(ORVANE_SANITIZER_SUPPRESSIONS "${suppressions}")
  set(_source "${CMAKE_BINARY_DIR}/SanitizerOptions.cpp")
  configure_file("${template}" "${_source}" @ONLY)
  _orvane_executables("${CMAKE_SOURCE_DIR}" _executables)
  foreach(_target IN LISTS _executables)
    target_sources(${_target} PRIVATE "${_source}")
  endforeach()
endfunction()
