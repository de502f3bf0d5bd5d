/* Fixed layout of the stand-in BIOS, shared by its ROM code, its kernel and
   its profile (bios_profile.toml.in): where the kernel sits in ROM and RAM,
   where its entry header and call tables are, where the shell finds the
   PS-X EXE the build embeds, and the shell's own data and stack, kept in
   the scratchpad so that how a program was loaded leaves no trace in RAM. */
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
#define KV_EXE_ROM         0xBFC30000 /* embedded PS-X EXE (header + image) */
#define KV_KERNEL_BSS      0x00009000 /* kernel data, outside the window, to 0xE000 */
#define KV_LIB_DATA        0x0000E000 /* the ROM library's data, to 0x10000 */
#define KV_LIB_DATA_SIZE   0x00002000
#define KV_DEFAULT_SP      0x801FFF00
#define KV_EXE_HEADER      0x1F800000 /* header words of the program to run (0x50 bytes) */
#define KV_SHELL_SP_SAVE   0x1F800050 /* the shell's stack pointer while a program runs */
#define KV_SHELL_STACK     0x1F8003F0 /* top of the shell's stack */

#endif
