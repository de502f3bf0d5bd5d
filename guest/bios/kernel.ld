/* The kernel: runs at RAM 0x500 after the ROM code copied it there; its
   entry header and call tables sit at 0x8000, its data outside the window
   at 0x9000 so that kernel stores never touch translated code. */
OUTPUT_FORMAT("elf32-tradlittlemips")
OUTPUT_ARCH(mips)
ENTRY(kernel_init)

SECTIONS
{
  . = 0x500;
  /* the event handler call first: its return is an address the
     profile names (layout.h KV_DELIVER_RET) */
  .text : { KEEP(*(.text.anchor)) *(.text .text.*) }
  ASSERT(k_deliver_ret == 0x510, "event-delivery return moved: mend layout.h and the profile")
  .rodata : { *(.rodata .rodata.* .rodata1) }
  ASSERT(. <= 0x8000, "kernel code overlaps its tables")
  . = 0x8000;
  .ktables : { KEEP(*(.ktables.0)) KEEP(*(.ktables.1)) KEEP(*(.ktables.2)) KEEP(*(.ktables.3)) }
  ASSERT(. <= 0x9000, "kernel tables overflow the window")
  /* where layout.h says the tables are (KV_A0_TABLE, KV_B0_TABLE, KV_C0_TABLE) */
  ASSERT(a0_table == 0x8020 && b0_table == 0x8320 && c0_table == 0x84A0, "call tables moved: mend layout.h and the profile")
  .data : { *(.data .data.* .sdata .sdata.*) }
  ASSERT(SIZEOF(.data) == 0, "kernel data must be zero-initialised (bss)")
  . = 0x9000;
  .bss (NOLOAD) : {
    __kbss_start = .;
    *(.sbss .sbss.* .bss .bss.* COMMON)
    . = ALIGN(4);
    __kbss_end = .;
  }
  ASSERT(. <= 0xE000, "kernel data overflows")
  /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.comment) *(.note*) *(.pdr) *(.gnu.attributes) *(.mdebug*) }
}
