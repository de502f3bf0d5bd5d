# Guest programs of the code generator's tests (translated at build time
# by tests/codegen).
psx_add_guest_program(cg_shapes NO_CRT0 SOURCES ${CMAKE_CURRENT_LIST_DIR}/cg_shapes.S)
psx_add_guest_program(cg_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/cg_bench.c)
psx_add_guest_program(cg_calls SOURCES ${CMAKE_CURRENT_LIST_DIR}/cg_calls.c)
psx_add_guest_program(cg_irq NO_CRT0 SOURCES ${CMAKE_CURRENT_LIST_DIR}/cg_irq.S)
