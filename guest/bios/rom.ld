/* ROM image of the stand-in BIOS (see layout.h): code from 0xBFC00000, the
   kernel's source copy at 0xBFC20000, the embedded EXE at 0xBFC30000;
   a last word makes the image 512 KiB. */
OUTPUT_FORMAT("elf32-tradlittlemips")
OUTPUT_ARCH(mips)
ENTRY(_reset)

SECTIONS
{
  . = 0xBFC00000;
  .text : {
    KEEP(*(.text.reset))
    /* the shell's intro at the address the profile names (layout.h) */
    . = 0x100;
    KEEP(*(.text.intro))
    *(.text .text.*)
  }
  ASSERT(shell_intro == 0xBFC00100, "shell intro moved: mend layout.h and the profile")
  .rodata : { *(.rodata .rodata.* .rodata1) }
  .data : { *(.data .data.* .sdata .sdata.*) }
  .bss : { *(.sbss .sbss.* .bss .bss.* COMMON) }
  ASSERT(SIZEOF(.data) == 0 && SIZEOF(.bss) == 0, "ROM code must not have writable data")
  ASSERT(. <= 0xBFC20000, "ROM code overlaps the kernel copy")
  .kernel 0xBFC20000 : { KEEP(*(.kernel_blob)) }
  ASSERT(SIZEOF(.kernel) == 0x8B00, "kernel image must fill its window")
  .exe 0xBFC30000 : { KEEP(*(.exe_blob)) }
  ASSERT(. <= 0xBFC7FFFC, "embedded EXE does not fit the ROM")
  .end 0xBFC7FFFC : { LONG(0) } /* the image is always 512 KiB */
  /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.comment) *(.note*) *(.pdr) *(.gnu.attributes) *(.mdebug*) }
}
