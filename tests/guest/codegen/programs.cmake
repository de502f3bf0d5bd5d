# Guest programs of the code generator's tests (translated at build time
# by tests/codegen).
psx_add_guest_program(cg_shapes NO_CRT0 SOURCES ${CMAKE_CURRENT_LIST_DIR}/cg_shapes.S)
psx_add_guest_program(cg_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/cg_bench.c)
psx_add_guest_program(cg_calls SOURCES ${CMAKE_CURRENT_LIST_DIR}/cg_calls.c)
psx_add_guest_program(cg_irq NO_CRT0 SOURCES ${CMAKE_CURRENT_LIST_DIR}/cg_irq.S)
psx_add_guest_program(cg_alu NO_CRT0 SOURCES ${CMAKE_CURRENT_LIST_DIR}/cg_alu.S)

# C programs of compiler-made shape (switches, pointer calls, struct and list
# walks, loops, multiply/divide), written by psx_cprog_maker from a fixed
# seed and compiled at -O2 and -Os: a small one for the differential tests,
# a large one for the benchmark.
function(psx_cprog_program name)
  cmake_parse_arguments(C "" "SEED;FUNCTIONS;ROUNDS" "" ${ARGN})
  set(dir ${CMAKE_BINARY_DIR}/guest/src)
  set(o2 ${dir}/${name}_o2.c)
  set(os ${dir}/${name}_os.c)
  add_custom_command(OUTPUT ${o2} ${os}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND psx_cprog_maker --seed ${C_SEED} --functions ${C_FUNCTIONS} --rounds ${C_ROUNDS}
            --out-o2 ${o2} --out-os ${os}
    DEPENDS psx_cprog_maker VERBATIM)
  psx_add_guest_program(${name} SOURCES ${o2} OS_SOURCES ${os})
endfunction()
psx_cprog_program(cg_cprog SEED 49 FUNCTIONS 80 ROUNDS 6)
psx_cprog_program(cg_cprog_bench SEED 4949 FUNCTIONS 600 ROUNDS 16)
psx_add_guest_program(cg_runs NO_CRT0 SOURCES ${CMAKE_CURRENT_LIST_DIR}/cg_runs.S)
psx_add_guest_program(cg_muldiv NO_CRT0 SOURCES ${CMAKE_CURRENT_LIST_DIR}/cg_muldiv.S)
