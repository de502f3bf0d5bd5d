# A guest that waits for the inspection server: it leaves a known word at
# 0x1F0004 and a known value in s1, then spins until the byte at 0x1F0000
# turns non-zero (a write_ram from the test) and returns that byte. It gives
# up after about 268 million turns so a broken server cannot hang the test.
        .set noreorder
        .set noat
        .section .text.start, "ax"
        .globl _start
_start:
        addiu   $sp, $sp, -8
        sw      $ra, 4($sp)
        lui     $s0, 0x001F
        li      $s1, 0x12345678
        li      $t0, 0xCAFEBABE
        sw      $t0, 4($s0)
        sw      $zero, 0($s0)
        lui     $s3, 0x1000
1:      lbu     $t2, 0($s0)
        nop
        bne     $t2, $zero, 2f
        nop
        addiu   $s3, $s3, -1
        bne     $s3, $zero, 1b
        nop
2:      move    $v0, $t2
        lw      $ra, 4($sp)
        addiu   $sp, $sp, 8
        jr      $ra
        nop
