# A guest for the function-entry trace: it leaves the address of its callee
# at 0x1F0008, waits until the byte at 0x1F0000 turns non-zero (the test has
# armed the trace), calls the callee three times through a register with
# a0 = 3, 2, 1, then waits for the byte at 0x1F0001 (the test has read the
# trace) and returns the sum of the callee's results. Each wait gives up
# after about 268 million turns so a broken server cannot hang the test.
        .set noreorder
        .set noat
        .section .text.start, "ax"
        .globl _start
_start:
        addiu   $sp, $sp, -8
        sw      $ra, 4($sp)
        lui     $s0, 0x001F
        la      $t0, callee
        sw      $t0, 8($s0)
        sw      $zero, 0($s0)
        lui     $s3, 0x1000
1:      lbu     $t2, 0($s0)
        nop
        bne     $t2, $zero, 2f
        nop
        addiu   $s3, $s3, -1
        bne     $s3, $zero, 1b
        nop
2:      li      $s2, 3
        move    $s1, $zero
3:      la      $t9, callee
        jalr    $t9
        move    $a0, $s2
        addu    $s1, $s1, $v0
        addiu   $s2, $s2, -1
        bne     $s2, $zero, 3b
        nop
        lui     $s3, 0x1000
4:      lbu     $t2, 1($s0)
        nop
        bne     $t2, $zero, 5f
        nop
        addiu   $s3, $s3, -1
        bne     $s3, $zero, 4b
        nop
5:      move    $v0, $s1
        lw      $ra, 4($sp)
        addiu   $sp, $sp, 8
        jr      $ra
        nop

        .globl callee
callee:
        jr      $ra
        addiu   $v0, $a0, 10
