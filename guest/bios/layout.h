/* Fixed layout of the stand-in BIOS, shared by its ROM code, its kernel and
   its profile (bios_profile.toml.in): where the kernel sits in ROM and RAM,
   where its entry header and call tables are, the kernel variables programs
   read at the console's addresses, the two addresses the machine's BIOS
   shortcuts know (the event-delivery return and the shell's intro), where
   the shell finds the PS-X EXE the build embeds, and the shell's own data
   and stack, kept in the scratchpad so that how a program was loaded leaves
   no trace in RAM. */
#ifndef KV_BIOS_LAYOUT_H
#define KV_BIOS_LAYOUT_H

#define KV_ROM_BASE        0xBFC00000
#define KV_ROM_CODE_SIZE   0x00020000 /* ROM code and data before the kernel copy */
#define KV_KERNEL_ROM      0xBFC20000 /* source copy of the kernel */
#define KV_KERNEL_RAM      0x00000500 /* kernel window [RAM, RAM + SIZE) */
#define KV_KERNEL_SIZE     0x00008B00
#define KV_KERNEL_HEADER   0x00008000 /* entry header: A0, B0, C0, exception, init */
/* the call tables, as many entries as the console's, right after the
   header; ROM code fills the entries it serves (kv_lib_install) */
#define KV_A0_COUNT        0xC0
#define KV_B0_COUNT        0x60
#define KV_C0_COUNT        0x20
#define KV_A0_TABLE        (KV_KERNEL_HEADER + 0x20)
#define KV_B0_TABLE        (KV_A0_TABLE + 4 * KV_A0_COUNT)
#define KV_C0_TABLE        (KV_B0_TABLE + 4 * KV_B0_COUNT)
/* the kernel variables, at the console's addresses: each a KSEG0 pointer
   and the size in bytes of what it points to */
#define KV_VAR_EXCB        0x00000100 /* interrupt chain heads: 4 priorities x 8 bytes */
#define KV_VAR_EXCB_SIZE   0x00000104
#define KV_VAR_PCB         0x00000108 /* process block: its first word is the current TCB */
#define KV_VAR_PCB_SIZE    0x0000010C
#define KV_VAR_TCB         0x00000110 /* thread control blocks, 192 bytes each */
#define KV_VAR_TCB_SIZE    0x00000114
#define KV_VAR_EVCB        0x00000120 /* event control blocks, 28 bytes each */
#define KV_VAR_EVCB_SIZE   0x00000124
/* where an event handler the kernel calls returns (kernel_entry.S, placed
   by kernel.ld) and where the shell's intro starts (rom.ld) */
#define KV_DELIVER_RET     0x00000510
#define KV_SHELL_INTRO     0xBFC00100
#define KV_EXC_STACK_BYTES 0x1000 /* the exception handler's stack, in kernel data */
#define KV_EXE_ROM         0xBFC30000 /* embedded PS-X EXE (header + image) */
#define KV_KERNEL_BSS      0x00009000 /* kernel data, outside the window, to 0xE000 */
#define KV_LIB_DATA        0x0000E000 /* the ROM library's data, to 0x10000 */
#define KV_LIB_DATA_SIZE   0x00002000
#define KV_DEFAULT_SP      0x801FFF00
#define KV_EXE_HEADER      0x1F800000 /* header words of the program to run (0x50 bytes) */
#define KV_SHELL_SP_SAVE   0x1F800050 /* the shell's stack pointer while a program runs */
#define KV_SHELL_STACK     0x1F8003F0 /* top of the shell's stack */

#endif
