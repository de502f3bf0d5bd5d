# Build-time translation of a guest executable with our code generator.
#
# psx_gen_direct_ram(<target>)
# Generated code reads and writes guest RAM through the RAM array's own name
# (PSX_RAM_DIRECT): its address is taken relative to the code, where the
# pointer g_psx_ram is loaded from memory before every access.
function(psx_gen_direct_ram target)
  target_compile_definitions(${target} PRIVATE PSX_RAM_DIRECT)
endfunction()

# psx_translate_exe(<name> EXE <path> DEPENDS <target...> [PREFIX <prefix>] [FILES <n>]
#                   [INCLUDES <dir...>] [TIMED] [PER_INSTRUCTION])
# Runs psx_codegen on the EXE into ${CMAKE_BINARY_DIR}/generated/<name>/ and
# makes object library psx_gen_<name> from the generated sources (never
# committed, never edited). Object files keep the tables' start-up code in
# whatever links the library. The generator's figures go to
# <prefix>_stats.txt beside the sources; with TIMED every generated source
# is compiled through psx_timed (no compiler cache), which leaves its
# compile time in <name>/times/. PER_INSTRUCTION: one timing step per guest
# instruction (the generator's --timing per-instruction).
function(psx_translate_exe name)
  cmake_parse_arguments(T "TIMED;PER_INSTRUCTION" "EXE;PREFIX;FILES" "DEPENDS;INCLUDES" ${ARGN})
  set(timing runs)
  if(T_PER_INSTRUCTION)
    set(timing per-instruction)
  endif()
  if(NOT T_PREFIX)
    set(T_PREFIX ${name})
  endif()
  if(NOT T_FILES)
    set(T_FILES 1)
  endif()
  set(dir ${CMAKE_BINARY_DIR}/generated/${name})
  set(outs)
  math(EXPR last "${T_FILES} - 1")
  foreach(i RANGE ${last})
    if(i LESS 10)
      set(num "0${i}")
    else()
      set(num "${i}")
    endif()
    list(APPEND outs ${dir}/${T_PREFIX}_full_${num}.cpp)
  endforeach()
  list(APPEND outs ${dir}/${T_PREFIX}_dispatch.cpp)
  # the times of an earlier split must not count with this one's
  set(clear_times)
  if(T_TIMED)
    set(clear_times COMMAND ${CMAKE_COMMAND} -E rm -rf ${dir}/times)
  endif()
  add_custom_command(
    OUTPUT ${outs}
    ${clear_times}
    COMMAND psx_cg_tool --exe ${T_EXE} --out-dir ${dir} --prefix ${T_PREFIX} --files ${T_FILES}
            --timing ${timing} --stats ${dir}/${T_PREFIX}_stats.txt
    BYPRODUCTS ${dir}/${T_PREFIX}_stats.txt
    DEPENDS psx_cg_tool ${T_EXE} ${T_DEPENDS}
    COMMENT "Translating ${name}"
    VERBATIM)
  add_library(psx_gen_${name} OBJECT ${outs})
  # INCLUDES come first: tests compile the same output against stand-in headers
  target_include_directories(psx_gen_${name} PRIVATE ${T_INCLUDES}
    ${CMAKE_SOURCE_DIR}/runtime ${CMAKE_SOURCE_DIR}/runtime/include)
  # generated bodies label every block; not every label is a jump target.
  # No debug information: it would name lines of text nobody reads (guest
  # addresses are in the code) and costs a fifth of the compile time.
  # -O1 in optimised builds, with the rare paths still split off cold: the
  # bodies are straight-line runs between labels, which the passes -O2 adds
  # barely shorten, at twice the compile time. Two of those passes do pay:
  # cross-jumping merges the many identical exit tails (a sixth less cold
  # code, some hot), and the peephole pass zeroes before a set-on-condition
  # instead of widening after it, which takes a step off the dependency
  # chains of compare-heavy runs. Its split of 16-bit immediate stores into
  # two instructions is turned off: here it only adds instructions and bytes.
  # Steps by one are inc/dec (mostly the slice count), a byte shorter each.
  # Switches compile to compare trees, not jump tables: a register jump's
  # table is read seldom, long after the code's stream evicted it, so its
  # load missed the data cache at nearly every jump; the compares sit in
  # the code lines the jump fetches anyway.
  # Each object's code starts on a 64-byte line: the function alignment's
  # one-byte bound pads almost nothing, but the section takes the alignment.
  # The runtime's cold code comes first in the link, so without it a change
  # there moved every generated loop across the fetch lines, and that alone
  # swung a small hot loop's time by a tenth either way.
  # Loop heads start a 32-byte block when at most 7 bytes of padding get
  # there: -O1 aligns nothing, so a loop's head could sit on the last bytes
  # of a fetch line and pay a second line every turn (a small hot loop ran
  # a twentieth slower so). The bound keeps the padding a few bytes in all.
  # Zero extensions a 32-bit result already made are dropped (an -O2 pass,
  # cheap): -O1 widened such a value again before each 64-bit use (a RAM
  # load's offset, an add to the clock, a compare with the deadline).
  # Blocks chain by the trace order (stc), not -O1's simple one: the code
  # streams in from beyond the L2 every round, so the branch predictor knows
  # none of it and each taken jump costs a fetch redirect; chaining the
  # likely successor makes more of the hot path fall through. A run takes
  # 1-2 % less time, for a few more cold lines and hot bytes.
  # No points-to analysis: nothing in the bodies gains by it (the code is
  # the same without it) and it was a twenty-fifth of each file's compile.
  # No invariant motion out of loops at the RTL level: it hoisted the
  # address of the instruction cache's tags out of guest loops, and the
  # register allocator, short of registers there, put it back before each
  # fetch check as a lea of its own (1,131 in the C program's code, none
  # without); without it the hot code is a hundredth smaller and a run of
  # that program 2-5 % faster.
  # No red zone on x86-64: the fetch points' calls are asm ones the
  # compiler cannot see (psx_body.h), which push over it; the define lets
  # the header use them.
  # Only GCC has these flags; clang (the sanitizer build) keeps its own.
  set(gnu_opt $<AND:$<NOT:$<CONFIG:Debug>>,$<CXX_COMPILER_ID:GNU>>)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|amd64")
    target_compile_options(psx_gen_${name} PRIVATE $<${gnu_opt}:-mno-red-zone>)
    target_compile_definitions(psx_gen_${name} PRIVATE $<${gnu_opt}:PSX_BODY_NO_RED_ZONE>)
  endif()
  target_compile_options(psx_gen_${name} PRIVATE -Wno-unused-label -Wno-unused-variable -g0
    $<$<NOT:$<CONFIG:Debug>>:-O1>
    $<${gnu_opt}:-freorder-blocks-and-partition>
    $<${gnu_opt}:-freorder-blocks-algorithm=stc>
    $<${gnu_opt}:-fcrossjumping>
    $<${gnu_opt}:-fpeephole2>
    $<${gnu_opt}:-mtune-ctrl=^lcp_stall,use_incdec>
    $<${gnu_opt}:-fno-jump-tables>
    $<${gnu_opt}:-falign-functions=64:2>
    $<${gnu_opt}:-falign-loops=32:8>
    $<${gnu_opt}:-free>
    $<${gnu_opt}:-fno-tree-pta>
    $<${gnu_opt}:-fno-move-loop-invariants>)
  psx_gen_direct_ram(psx_gen_${name})
  if(T_DEPENDS)
    add_dependencies(psx_gen_${name} ${T_DEPENDS})
  endif()
  if(T_TIMED)
    set_target_properties(psx_gen_${name} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_BINARY_DIR}/tools/psx_timed;--log-dir;${dir}/times;--")
    add_dependencies(psx_gen_${name} psx_timed)
  endif()
endfunction()

# psx_translate_bios(<name> PROFILE <bios profile> DEPENDS <target or file...>)
# Runs psx_codegen in the BIOS form on the image the profile names, into
# ${CMAKE_BINARY_DIR}/generated/<name>/, and makes object library
# psx_gen_<name> from <stem>_full.cpp and <stem>_dispatch.cpp (STEM
# defaults to OpenBIOS, the compiled-in backend's names).
function(psx_translate_bios name)
  cmake_parse_arguments(T "" "PROFILE;STEM" "DEPENDS" ${ARGN})
  if(NOT T_STEM)
    set(T_STEM OpenBIOS)
  endif()
  set(dir ${CMAKE_BINARY_DIR}/generated/${name})
  set(outs ${dir}/${T_STEM}_full.cpp ${dir}/${T_STEM}_dispatch.cpp)
  add_custom_command(
    OUTPUT ${outs}
    COMMAND psx_cg_tool --bios ${T_PROFILE} --out-dir ${dir}
    DEPENDS psx_cg_tool ${T_PROFILE} ${T_DEPENDS}
    COMMENT "Translating BIOS ${name}"
    VERBATIM)
  add_library(psx_gen_${name} OBJECT ${outs})
  target_include_directories(psx_gen_${name} PRIVATE
    ${CMAKE_SOURCE_DIR}/runtime ${CMAKE_SOURCE_DIR}/runtime/include)
  target_compile_options(psx_gen_${name} PRIVATE -Wno-unused-label -Wno-unused-variable)
  psx_gen_direct_ram(psx_gen_${name})
  # whoever links it learns the backend's name and registers it
  # (host/startup/bundled_bios.h)
  target_compile_definitions(psx_gen_${name} INTERFACE PSX_BUNDLED_BIOS_BACKEND=${T_STEM}_psx_bios_backend)
endfunction()
