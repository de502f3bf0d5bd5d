# Guest programs of the exactness tests (translated at build time by
# tests/codegen and also run on the interpreter).
psx_add_guest_program(exact_cpu NO_CRT0 SOURCES ${CMAKE_CURRENT_LIST_DIR}/exact_cpu.S)
psx_add_guest_program(exact_bus NO_CRT0 SOURCES ${CMAKE_CURRENT_LIST_DIR}/exact_bus.S)
psx_add_guest_program(exact_ld NO_CRT0 SOURCES ${CMAKE_CURRENT_LIST_DIR}/exact_ld.S LINK_ADDRESS 0x00008000)
psx_add_guest_program(exact_exc NO_CRT0 SOURCES ${CMAKE_CURRENT_LIST_DIR}/exact_exc.S)
psx_add_guest_program(exact_vec NO_CRT0 SOURCES ${CMAKE_CURRENT_LIST_DIR}/exact_vec.S)
psx_add_guest_program(exact_ram NO_CRT0 SOURCES ${CMAKE_CURRENT_LIST_DIR}/exact_ram.S)
