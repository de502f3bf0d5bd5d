# Keys a fixture tree in WORK with KEY_SCRIPT and checks which edits change
# the key: the generator's sources and the headers its output includes
# (directly, escaped in a string, or through another header) do; an unrelated
# runtime header does not.
cmake_minimum_required(VERSION 3.25)
include(${KEY_SCRIPT})
file(REMOVE_RECURSE ${WORK})

function(put rel text)
  file(WRITE ${WORK}/${rel} "${text}")
endfunction()

function(key out)
  psx_codegen_key_write(${WORK} ${WORK}/key.h)
  file(STRINGS ${WORK}/key.h line REGEX "#define OVERLAY_CODEGEN_HASH 0x[0-9a-f]+u")
  if(NOT line)
    message(FATAL_ERROR "no key in ${WORK}/key.h")
  endif()
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

put(tools/codegen/cg_emit.cpp
    "const char* k = R\"(#include \"psx_timing.h\"\n#include \"devices/gte.h\")\";\n")
put(tools/codegen/cg_tables.cpp "s += \"#include \\\"psx_dispatch.h\\\"\\n\";\n")
put(runtime/include/psx_timing.h "#include \"psx_clock.h\"\n")
put(runtime/include/psx_clock.h "int clock;\n")
put(runtime/include/psx_dispatch.h "int dispatch;\n")
put(runtime/devices/gte.h "int gte;\n")
put(runtime/gpu/unrelated.h "int unrelated;\n")

psx_codegen_key_inputs(${WORK} inputs)
set(want runtime/devices/gte.h runtime/include/psx_clock.h runtime/include/psx_dispatch.h
    runtime/include/psx_timing.h tools/codegen/cg_emit.cpp tools/codegen/cg_tables.cpp)
if(NOT inputs STREQUAL want)
  message(FATAL_ERROR "inputs: ${inputs}\nwanted: ${want}")
endif()

key(base)
key(again)
if(NOT again STREQUAL base)
  message(FATAL_ERROR "the same tree gave two keys: ${base} / ${again}")
endif()

put(runtime/gpu/unrelated.h "int unrelated_changed;\n")
key(k)
if(NOT k STREQUAL base)
  message(FATAL_ERROR "a header generated code never includes changed the key")
endif()

set(seen "${base}")
foreach(rel runtime/include/psx_clock.h runtime/include/psx_dispatch.h runtime/devices/gte.h
            runtime/include/psx_timing.h tools/codegen/cg_tables.cpp)
  file(APPEND ${WORK}/${rel} "// changed\n")
  key(k)
  if(k IN_LIST seen)
    message(FATAL_ERROR "changing ${rel} left the key at ${k}")
  endif()
  list(APPEND seen "${k}")
endforeach()

# a new generator source counts too
put(tools/codegen/cg_new.cpp "int n;\n")
key(k)
if(k IN_LIST seen)
  message(FATAL_ERROR "a new generator source left the key at ${k}")
endif()
file(REMOVE_RECURSE ${WORK})
message("codegen key: ${base} and ${k}")
