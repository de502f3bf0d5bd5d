# The code generator's key in overlay cache folder names: a hash over what
# decides the form of generated code (the generator's own sources and every
# runtime header that generated code or the generator includes, followed
# through their own includes), so that modules written by another generator
# land in, and are read from, another folder without anyone bumping a number.
#
# Included from the top CMakeLists: defines psx_codegen_key, an interface
# target whose include folder holds "overlay_codegen_key.h", rewritten at
# build time whenever one of those files changes. Run as a script with
# -DSOURCE_DIR=<source tree> -DOUT=<header> it writes the header; with
# -DLIST_ONLY=ON it prints the input files instead.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

# Relative paths (to source_dir) of the files the key is taken over.
function(psx_codegen_key_inputs source_dir out_var)
  file(GLOB queue RELATIVE ${source_dir}
       ${source_dir}/tools/codegen/*.cpp ${source_dir}/tools/codegen/*.h)
  set(seen ${queue})
  while(queue)
    list(POP_FRONT queue file)
    file(READ ${source_dir}/${file} text)
    # real includes and the ones the generator writes into its output, in
    # raw strings or with escaped quotes alike
    string(REGEX MATCHALL "#[ \t]*include[ \t]*\\\\?\"[^\"\\\\]+" found "${text}")
    get_filename_component(here ${file} DIRECTORY)
    foreach(inc ${found})
      string(REGEX REPLACE ".*\"" "" name "${inc}")
      foreach(dir ${here} runtime/include runtime tools/codegen)
        set(cand ${dir}/${name})
        if(EXISTS ${source_dir}/${cand} AND NOT IS_DIRECTORY ${source_dir}/${cand})
          file(RELATIVE_PATH cand ${source_dir} ${source_dir}/${cand})
          if(cand MATCHES "^(runtime|tools/codegen)/" AND NOT cand IN_LIST seen)
            list(APPEND seen ${cand})
            list(APPEND queue ${cand})
          endif()
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
  list(SORT seen)
  set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

# Writes the key header to out (only when its text changes, so that nothing
# rebuilds for an unchanged key).
function(psx_codegen_key_write source_dir out)
  psx_codegen_key_inputs(${source_dir} files)
  set(all "")
  foreach(file ${files})
    file(SHA256 ${source_dir}/${file} sum)
    string(APPEND all "${file} ${sum}\n")
  endforeach()
  string(SHA256 sum "${all}")
  string(SUBSTRING ${sum} 0 8 key)
  if(key STREQUAL "00000000")
    # 0 means "no hash" to the toolchain check
    set(key 00000001)
  endif()
  list(LENGTH files count)
  file(WRITE ${out}.new
       "// Written by the build from ${count} files (cmake/PsxCodegenKey.cmake); do not edit.\n"
       "#pragma once\n"
       "#define OVERLAY_CODEGEN_HASH 0x${key}u\n")
  file(COPY_FILE ${out}.new ${out} ONLY_IF_DIFFERENT)
  file(REMOVE ${out}.new)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(LIST_ONLY)
    psx_codegen_key_inputs(${SOURCE_DIR} files)
    foreach(file ${files})
      message("${file}")
    endforeach()
  else()
    psx_codegen_key_write(${SOURCE_DIR} ${OUT})
  endif()
  return()
elseif(CMAKE_SCRIPT_MODE_FILE)
  return() # included by another script for its functions
endif()

set(PSX_CODEGEN_KEY_HEADER ${CMAKE_BINARY_DIR}/codegen_key/overlay_codegen_key.h)
# every file that could be an input: the step is cheap, and a header newly
# included by the generator's output counts without a new configure
file(GLOB_RECURSE psx_codegen_key_deps CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/tools/codegen/*.cpp ${CMAKE_SOURCE_DIR}/tools/codegen/*.h ${CMAKE_SOURCE_DIR}/runtime/*.h)
# written at configure time too, so that it exists before the first build
psx_codegen_key_write(${CMAKE_SOURCE_DIR} ${PSX_CODEGEN_KEY_HEADER})
add_custom_command(OUTPUT ${PSX_CODEGEN_KEY_HEADER}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUT=${PSX_CODEGEN_KEY_HEADER}
          -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${psx_codegen_key_deps} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Code generator key"
  VERBATIM)
add_custom_target(psx_codegen_key_header DEPENDS ${PSX_CODEGEN_KEY_HEADER})
add_library(psx_codegen_key INTERFACE)
target_include_directories(psx_codegen_key INTERFACE ${CMAKE_BINARY_DIR}/codegen_key)
add_dependencies(psx_codegen_key psx_codegen_key_header)
