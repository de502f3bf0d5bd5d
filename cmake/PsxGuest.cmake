# Guest programs: MIPS R3000A code built with Debian's mipsel-linux-gnu
# cross compiler and wrapped into a PS-X EXE by our own psx_mkexe tool.
#
# psx_add_guest_program(<name> SOURCES src... [OS_SOURCES src...]
#                       [LINK_ADDRESS addr] [STACK addr] [OUTPUT_DIR dir])
# Produces <dir>/<name>.exe (default dir: ${CMAKE_BINARY_DIR}/guest) and a
# custom target guest_<name>. Link at KUSEG 0x00010000 unless told otherwise.
# OS_SOURCES are compiled for size (-Os) instead of -O2, into one object.

find_program(PSX_GUEST_CC mipsel-linux-gnu-gcc)
find_program(PSX_GUEST_OBJCOPY mipsel-linux-gnu-objcopy)
set(PSX_GUEST_LDSCRIPT ${CMAKE_SOURCE_DIR}/guest/crt/psx.ld)
set(PSX_GUEST_CRT0 ${CMAKE_SOURCE_DIR}/guest/crt/crt0.S)
# what guest sources include from guest/include
file(GLOB PSX_GUEST_HEADERS ${CMAKE_SOURCE_DIR}/guest/include/*)

set(PSX_GUEST_CFLAGS
  -march=r3000 -mabi=32 -mno-abicalls -fno-pic -G0 -msoft-float
  -ffreestanding -nostdlib -static -no-pie -O2 -mno-check-zero-division
  -fno-builtin -Wall)

function(psx_add_guest_program name)
  cmake_parse_arguments(G "NO_CRT0" "LINK_ADDRESS;STACK;OUTPUT_DIR" "SOURCES;OS_SOURCES" ${ARGN})
  if(NOT PSX_GUEST_CC OR NOT PSX_GUEST_OBJCOPY)
    message(FATAL_ERROR "mipsel-linux-gnu cross toolchain not found (run tools/setup.sh)")
  endif()
  if(NOT G_LINK_ADDRESS)
    set(G_LINK_ADDRESS 0x00010000)
  endif()
  if(NOT G_STACK)
    set(G_STACK 0x801FFF00)
  endif()
  if(NOT G_OUTPUT_DIR)
    set(G_OUTPUT_DIR ${CMAKE_BINARY_DIR}/guest)
  endif()
  set(srcs)
  if(NOT G_NO_CRT0)
    list(APPEND srcs ${PSX_GUEST_CRT0})
  endif()
  foreach(s ${G_SOURCES})
    get_filename_component(abs ${s} ABSOLUTE)
    list(APPEND srcs ${abs})
  endforeach()
  if(G_OS_SOURCES)
    set(os_srcs)
    foreach(s ${G_OS_SOURCES})
      get_filename_component(abs ${s} ABSOLUTE)
      list(APPEND os_srcs ${abs})
    endforeach()
    set(os_obj ${G_OUTPUT_DIR}/${name}_os.o)
    add_custom_command(
      OUTPUT ${os_obj}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${G_OUTPUT_DIR}
      COMMAND ${PSX_GUEST_CC} ${PSX_GUEST_CFLAGS} -Os -I${CMAKE_SOURCE_DIR}/guest/include
              -r -o ${os_obj} ${os_srcs}
      DEPENDS ${os_srcs}
      COMMENT "Guest objects of ${name} for size"
      VERBATIM)
    list(APPEND srcs ${os_obj})
  endif()
  set(elf ${G_OUTPUT_DIR}/${name}.elf)
  set(bin ${G_OUTPUT_DIR}/${name}.bin)
  set(exe ${G_OUTPUT_DIR}/${name}.exe)
  add_custom_command(
    OUTPUT ${exe}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${G_OUTPUT_DIR}
    COMMAND ${PSX_GUEST_CC} ${PSX_GUEST_CFLAGS}
            -I${CMAKE_SOURCE_DIR}/guest/include
            -T ${PSX_GUEST_LDSCRIPT}
            -Wl,--defsym,__psx_link_base=${G_LINK_ADDRESS}
            -Wl,--build-id=none -Wl,-e,_start
            -o ${elf} ${srcs}
    COMMAND ${PSX_GUEST_OBJCOPY} -O binary ${elf} ${bin}
    COMMAND psx_mkexe --elf ${elf} --bin ${bin} --stack ${G_STACK} -o ${exe}
    DEPENDS ${srcs} ${PSX_GUEST_LDSCRIPT} ${PSX_GUEST_HEADERS} psx_mkexe
    COMMENT "Guest program ${name}.exe"
    VERBATIM)
  add_custom_target(guest_${name} ALL DEPENDS ${exe})
  set_property(TARGET guest_${name} PROPERTY PSX_EXE ${exe})
  set_property(TARGET guest_${name} PROPERTY PSX_ELF ${elf})
endfunction()
