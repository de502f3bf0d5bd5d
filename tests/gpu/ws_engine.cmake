# The widescreen engine: its numbers, evaluators and detections, and guest
# code at configured sites run in the interpreter, from MIPS sources in
# ws_snippets/ assembled with the cross toolchain like the interpreter's.
foreach(tool as ld nm objcopy)
  string(TOUPPER ${tool} up)
  find_program(PSX_WS_MIPS_${up} mipsel-linux-gnu-${tool} REQUIRED)
endforeach()
set(PSX_WS_SNIPPET_DIR ${CMAKE_BINARY_DIR}/tests/gpu/ws_snippets)
set(psx_ws_snippet_files)
foreach(name ws_sites ws_edge_cull ws_backdrop_cols)
  set(src ${CMAKE_CURRENT_LIST_DIR}/ws_snippets/${name}.S)
  set(out ${PSX_WS_SNIPPET_DIR}/${name})
  add_custom_command(
    OUTPUT ${out}.bin ${out}.sym
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PSX_WS_SNIPPET_DIR}
    COMMAND ${PSX_WS_MIPS_AS} -EL -march=r3000 -mabi=32 -no-mdebug -o ${out}.o ${src}
    COMMAND ${PSX_WS_MIPS_LD} -EL -N -e 0 -Ttext=0x80100000 --build-id=none -o ${out}.elf ${out}.o
    COMMAND ${PSX_WS_MIPS_OBJCOPY} -O binary -j .text ${out}.elf ${out}.bin
    COMMAND ${PSX_WS_MIPS_NM} ${out}.elf > ${out}.sym
    DEPENDS ${src}
    COMMENT "MIPS snippet ${name}"
    VERBATIM)
  list(APPEND psx_ws_snippet_files ${out}.bin ${out}.sym)
endforeach()
add_custom_target(ws_snippets ALL DEPENDS ${psx_ws_snippet_files})

psx_add_gtest(test_ws_engine
  SOURCES ws_config_test.cpp ws_cull_test.cpp ws_cone_test.cpp ws_backdrop_test.cpp ws_split_scene_test.cpp
          ws_auto_cull_test.cpp ws_guest_test.cpp ws_tags_test.cpp ws_place_test.cpp ws_prepass_test.cpp ws_hud_scene_test.cpp ws_nw_test.cpp ws_bg2d_test.cpp ws_test_support.cpp ../interp/interp_support.cpp
  LIBS psx_runtime)
add_dependencies(test_ws_engine ws_snippets)
target_compile_definitions(test_ws_engine PRIVATE PSX_INTERP_SNIPPET_DIR="${PSX_WS_SNIPPET_DIR}")
