# Kernel calls through the A0/B0 vectors and the critical-section system
# calls, for the stand-in BIOS's test program.
        .set noreorder
        .text
#include "kcall.inc"
        KCALL   k_putchar, 0xA0, 0x3C
        KCALL   k_exit, 0xA0, 0x06
        KCALL   k_open_event, 0xB0, 0x08
        KCALL   k_close_event, 0xB0, 0x09
        KCALL   k_wait_event, 0xB0, 0x0A
        KCALL   k_test_event, 0xB0, 0x0B
        KCALL   k_enable_event, 0xB0, 0x0C
        KCALL   k_std_out_putchar, 0xB0, 0x3D

        .globl  k_enter_critical
k_enter_critical:
        li      $a0, 1
        syscall 0
        jr      $ra
        nop
        .globl  k_exit_critical
k_exit_critical:
        li      $a0, 2
        syscall 0
        jr      $ra
        nop
