# Reset entry at 0xBFC00000: memory control first, with the values the
# console's BIOS leaves in it for a program (expansion bases, every delay
# and size register, RAM size, cache control), then a clean CPU state, the
# shell's stack in the scratchpad and the C start-up.
#include "layout.h"

        .set noreorder
        .set noat
        .section .text.reset, "ax"
        .globl  _reset
_reset:
        lui     $t0, 0x1F80
        li      $t1, 0x0013243F
        sw      $t1, 0x1010($t0)             # BIOS ROM delay/size
        li      $t1, 0x0B88
        sw      $t1, 0x1060($t0)             # RAM size
        li      $t1, 0x1F000000
        sw      $t1, 0x1000($t0)             # expansion 1 base
        li      $t1, 0x1F802000
        sw      $t1, 0x1004($t0)             # expansion 2 base
        li      $t1, 0x0013243F
        sw      $t1, 0x1008($t0)             # expansion 1 delay/size
        li      $t1, 0x00003022
        sw      $t1, 0x100C($t0)             # expansion 3 delay/size
        li      $t1, 0x200931E1
        sw      $t1, 0x1014($t0)             # SPU delay/size
        li      $t1, 0x00020943
        sw      $t1, 0x1018($t0)             # CD-ROM delay/size
        li      $t1, 0x00070777
        sw      $t1, 0x101C($t0)             # expansion 2 delay/size
        li      $t1, 0x00031125
        sw      $t1, 0x1020($t0)             # common delay
        li      $t0, 0xFFFE0130
        li      $t1, 0x0001E988
        sw      $t1, 0($t0)                  # cache control
        mtc0    $zero, $12                   # SR: interrupts off, BEV clear
        mtc0    $zero, $13
        li      $sp, KV_SHELL_STACK
        jal     bios_main
        nop
1:      j       1b                           # bios_main never returns
        nop

# exe_call(entry, sp): runs a loaded program on its own stack and returns
# its v0. The program starts with every other register cleared, so what the
# shell did before leaves no trace in what the program computes or saves.
        .text
        .globl  exe_call
exe_call:
        addiu   $sp, $sp, -48
        sw      $ra, 44($sp)
        sw      $fp, 40($sp)
        sw      $s7, 36($sp)
        sw      $s6, 32($sp)
        sw      $s5, 28($sp)
        sw      $s4, 24($sp)
        sw      $s3, 20($sp)
        sw      $s2, 16($sp)
        sw      $s1, 12($sp)
        sw      $s0, 8($sp)
        li      $t0, KV_SHELL_SP_SAVE
        sw      $sp, 0($t0)
        move    $t9, $a0
        move    $sp, $a1
        mthi    $zero
        mtlo    $zero
        move    $at, $zero
        move    $v0, $zero
        move    $v1, $zero
        move    $a0, $zero
        move    $a1, $zero
        move    $a2, $zero
        move    $a3, $zero
        move    $t0, $zero
        move    $t1, $zero
        move    $t2, $zero
        move    $t3, $zero
        move    $t4, $zero
        move    $t5, $zero
        move    $t6, $zero
        move    $t7, $zero
        move    $t8, $zero
        move    $s0, $zero
        move    $s1, $zero
        move    $s2, $zero
        move    $s3, $zero
        move    $s4, $zero
        move    $s5, $zero
        move    $s6, $zero
        move    $s7, $zero
        move    $gp, $zero
        move    $fp, $zero
        move    $k0, $zero
        move    $k1, $zero
        jalr    $t9
        nop
        li      $t0, KV_SHELL_SP_SAVE
        lw      $sp, 0($t0)
        nop
        lw      $s0, 8($sp)
        lw      $s1, 12($sp)
        lw      $s2, 16($sp)
        lw      $s3, 20($sp)
        lw      $s4, 24($sp)
        lw      $s5, 28($sp)
        lw      $s6, 32($sp)
        lw      $s7, 36($sp)
        lw      $fp, 40($sp)
        lw      $ra, 44($sp)
        jr      $ra
        addiu   $sp, $sp, 48

# Kernel calls from ROM code go through the installed vectors like any
# program's.
        .globl  rom_putchar
rom_putchar:
        li      $t2, 0xA0
        jr      $t2
        li      $t1, 0x3C
        .globl  rom_exit
rom_exit:
        li      $t2, 0xA0
        jr      $t2
        li      $t1, 0x06
        .globl  rom_set_conf
rom_set_conf:
        li      $t2, 0xA0
        jr      $t2
        li      $t1, 0x9C
        .globl  rom_get_conf
rom_get_conf:
        li      $t2, 0xA0
        jr      $t2
        li      $t1, 0x9D
