/* Program loading from the disc: _boot first (the BIOS starts over and
   boots this program again, which finds its mark in RAM), LoadTest and Load
   of CHILD.EXE (the child program, linked at 0x80100000) and their
   failures, Exec with its arguments, stack and BSS clearing, and at last
   LoadExec, which does not come back: the child, started on the stack it
   names, ends the test. */
#include "klib.h"

#define CHILD "cdrom:\\CHILD.EXE;1"
#define CHILD_BASE 0x80100000u

static u32 header[16];
static u32 record[4];
static u32 fake_bss[16];
static u8 file_text[64] __attribute__((aligned(4)));

/* survives the BIOS's start over: outside the program and its stacks */
#define BOOT_MARK (*(volatile u32*)0x801C0000u)
#define BOOTED 0xB007B007u

int main(void)
{
    kt_begin("exec");
    if (BOOT_MARK != BOOTED) {
        BOOT_MARK = BOOTED;
        bios_boot();
        kt_expect("boot came back", 1, 0);
        return kt_done();
    }
    BOOT_MARK = 0;
    kt_expect("load test", bios_load_test(CHILD, header), CHILD_BASE);
    kt_expect("header t_addr", header[2], CHILD_BASE);
    kt_expect_true("header t_size", header[3] >= 2048 && (header[3] & 2047) == 0);
    kt_expect("load test of a missing file", bios_load_test("cdrom:\\NONE.EXE;1", header), 0);
    kt_expect("load of a missing file", (u32)bios_load("cdrom:\\NONE.EXE;1", header), 0);
    kt_expect("load of a file that is no program", (u32)bios_load("cdrom:\\SYSTEM.CNF;1", header), 0);
    kt_expect("its error", (u32)bios_last_error(), 8);

    kt_expect("load", (u32)bios_load(CHILD, header), 1);
    /* the image in RAM is the file's after its 2048-byte header */
    const int fd = bios_open(CHILD, 1);
    bios_lseek(fd, 2048, 0);
    bios_read(fd, file_text, sizeof file_text);
    bios_close(fd);
    kt_expect("image loaded", kt_diff((const void*)CHILD_BASE, file_text, sizeof file_text), sizeof file_text);

    /* Exec on a stack of our choosing, with a BSS we can see cleared */
    u32 h[16];
    for (int i = 0; i < 16; i++)
        h[i] = header[i];
    h[6] = (u32)fake_bss;
    h[7] = sizeof fake_bss;
    for (int i = 0; i < 16; i++)
        fake_bss[i] = 0xAAAAAAAAu;
    h[8] = 0x801E0000u;
    h[9] = 0x1000u;
    char* argv[2] = {"child", (char*)record};
    const u32 sp_before = (u32)__builtin_frame_address(0);
    kt_expect("exec answers 1", (u32)bios_exec(h, 7, argv), 1);
    kt_expect("our frame back", (u32)__builtin_frame_address(0), sp_before);
    kt_expect("argc", record[0], 7);
    kt_expect_true("child's stack", record[1] < 0x801E1000u && record[1] > 0x801E0C00u);
    kt_expect("child's data", record[2], 0x600D0DA7u);
    kt_expect("child's bss", record[3], 0);
    u32 left = 0;
    for (int i = 0; i < 16; i++)
        left |= fake_bss[i];
    kt_expect("exec cleared the bss", left, 0);
    kt_expect("exec kept our sp in the header", h[10] != 0, 1);

    kt_expect("load exec of a missing file", (u32)bios_load_exec("cdrom:\\NONE.EXE;1", 0x801F0000u, 0x8000u), 0);
    if (kt_failures)
        return kt_done();
    bios_load_exec(CHILD, 0x801F0000u, 0x8000u);
    kt_expect("load exec came back", 1, 0);
    return kt_done();
}
