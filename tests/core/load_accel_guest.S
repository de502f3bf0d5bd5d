# A VSync query of the shape the acceleration replaces, at the start of the
# text: with a0 < 0 it returns the VBlank counter; its ports are reached
# through pointer words at 0x80090100 (GPU status) and 0x80090104 (timer-1
# counter), with the cached timer base at 0x80090108 and the counter at
# 0x8009010C. The wait path (a0 >= 0) is reduced to falling into the same
# answer; only the -1 path is compared.
        .set noreorder
        .set noat
        .section .text.start, "ax"
        .globl _start
_start:
        lui     $v0, 0x8009                  # +0x00
        lw      $v0, 0x100($v0)
        lui     $v1, 0x8009
        lw      $v1, 0x104($v1)
        addiu   $sp, $sp, -32                # +0x10
        sw      $ra, 24($sp)
        sw      $s1, 20($sp)
        sw      $s0, 16($sp)
        lw      $s0, 0($v0)                  # +0x20 GPU status
        lw      $v0, 0($v1)                  # timer-1 counter
        lui     $v1, 0x8009
        lw      $v1, 0x108($v1)
        subu    $v0, $v0, $v1                # +0x30
        bltz    $a0, 1f
        andi    $s1, $v0, 0xFFFF
        addiu   $t9, $zero, 0                # +0x3C wait mode (reduced)
1:      lui     $v0, 0x8009                  # +0x40
        lw      $v0, 0x10C($v0)
        j       2f
        nop
        .org    0x130
2:      lw      $ra, 24($sp)                 # +0x130
        lw      $s1, 20($sp)
        lw      $s0, 16($sp)
        addiu   $sp, $sp, 32
        jr      $ra                          # +0x140
        nop
