# MIPS snippets for the interpreter tests and benchmark: each .S is assembled
# with the cross toolchain, linked at its base address and turned into a raw
# binary plus a symbol list (nm) that the tests load into guest RAM.
# Included by whichever unit needs the snippets first.
include_guard(GLOBAL)
find_program(PSX_MIPS_AS mipsel-linux-gnu-as)
find_program(PSX_MIPS_LD mipsel-linux-gnu-ld)
find_program(PSX_MIPS_NM mipsel-linux-gnu-nm)
find_program(PSX_MIPS_OBJCOPY mipsel-linux-gnu-objcopy)
if(NOT PSX_MIPS_AS OR NOT PSX_MIPS_LD OR NOT PSX_MIPS_NM OR NOT PSX_MIPS_OBJCOPY)
  message(FATAL_ERROR "mipsel-linux-gnu binutils not found (run tools/setup.sh)")
endif()

set(PSX_INTERP_SNIPPET_DIR ${CMAKE_BINARY_DIR}/tests/interp/snippets CACHE INTERNAL "interpreter snippet binaries")
set(PSX_INTERP_SNIPPET_SRC ${CMAKE_CURRENT_LIST_DIR}/snippets)

# interp_snippet(<name> <base address> [SOURCE_DIR dir]): <dir>/<name>.S ->
# <name>.bin, <name>.sym; dir defaults to the interpreter's snippets/.
function(interp_snippet name base)
  cmake_parse_arguments(S "" "SOURCE_DIR" "" ${ARGN})
  if(NOT S_SOURCE_DIR)
    set(S_SOURCE_DIR ${PSX_INTERP_SNIPPET_SRC})
  endif()
  set(src ${S_SOURCE_DIR}/${name}.S)
  set(out ${PSX_INTERP_SNIPPET_DIR}/${name})
  add_custom_command(
    OUTPUT ${out}.bin ${out}.sym
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PSX_INTERP_SNIPPET_DIR}
    COMMAND ${PSX_MIPS_AS} -EL -march=r3000 -mabi=32 -no-mdebug -o ${out}.o ${src}
    COMMAND ${PSX_MIPS_LD} -EL -N -e 0 -Ttext=${base} --build-id=none -o ${out}.elf ${out}.o
    COMMAND ${PSX_MIPS_OBJCOPY} -O binary -j .text ${out}.elf ${out}.bin
    COMMAND ${PSX_MIPS_NM} ${out}.elf > ${out}.sym
    DEPENDS ${src}
    COMMENT "MIPS snippet ${name}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY PSX_INTERP_SNIPPET_FILES ${out}.bin ${out}.sym)
endfunction()

interp_snippet(alu 0x80100000)
interp_snippet(branches 0x80100000)
interp_snippet(memory 0x80100000)
interp_snippet(kernel_loads 0x00008000)
interp_snippet(game_loads 0x80100000)
interp_snippet(exceptions 0x80100000)
interp_snippet(calls 0x80100000)
interp_snippet(guards 0x80100000)
interp_snippet(hooks 0x80100000)
interp_snippet(bench_loop 0x80100000)
interp_snippet(extras 0x80100000)

get_property(snippet_files GLOBAL PROPERTY PSX_INTERP_SNIPPET_FILES)
add_custom_target(interp_snippets ALL DEPENDS ${snippet_files})
