# Reset entry at 0xBFC00000: memory control first (the bus timing the rest
# of the ROM relies on), then a clean CPU state, a stack in RAM and the C
# start-up.
        .set noreorder
        .set noat
        .section .text.reset, "ax"
        .globl  _reset
_reset:
        lui     $t0, 0x1F80
        lui     $t1, 0x0013
        ori     $t1, $t1, 0x243F
        sw      $t1, 0x1010($t0)             # BIOS ROM delay/size
        li      $t1, 0x0B88
        sw      $t1, 0x1060($t0)             # RAM size
        mtc0    $zero, $12                   # SR: interrupts off, BEV clear
        mtc0    $zero, $13
        lui     $sp, 0x801F
        ori     $sp, $sp, 0xFF00
        jal     bios_main
        nop
1:      j       1b                           # bios_main never returns
        nop

# exe_call(entry, sp): runs a loaded program on its own stack and returns
# its v0. The shell's frame is kept in s0/s1 across the call.
        .text
        .globl  exe_call
exe_call:
        addiu   $sp, $sp, -16
        sw      $ra, 12($sp)
        sw      $s0, 8($sp)
        sw      $s1, 4($sp)
        move    $s0, $sp
        move    $sp, $a1
        jalr    $a0
        nop
        move    $sp, $s0
        lw      $s1, 4($sp)
        lw      $s0, 8($sp)
        lw      $ra, 12($sp)
        jr      $ra
        addiu   $sp, $sp, 16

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
