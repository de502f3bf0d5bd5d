# A guest for the write watch: it leaves the address of its watched store at
# 0x1F0008, stores 0x1234ABCD to 0x120040 (a page no code lives in), a byte
# 0x55 to 0x120041, a word to 0x130000 (a page nothing watches), and returns
# the word it reads back from 0x120040.
        .set noreorder
        .set noat
        .section .text.start, "ax"
        .globl _start
_start:
        lui     $s0, 0x801F
        la      $t2, watched_store
        sw      $t2, 8($s0)
        lui     $t0, 0x8012
        li      $t1, 0x1234ABCD
        li      $a0, 0x77
watched_store:
        sw      $t1, 0x40($t0)
        li      $t3, 0x55
        sb      $t3, 0x41($t0)
        lui     $t4, 0x8013
        sw      $t1, 0($t4)
        lw      $v0, 0x40($t0)
        jr      $ra
        nop
