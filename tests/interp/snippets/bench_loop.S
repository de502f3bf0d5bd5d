# CPU-bound guest loop for the interpreter benchmark: a0 iterations of a
# mix of ALU work, a multiply, loads and stores and a taken branch.
        .set noreorder
        .set noat
        .text
        .globl bench_loop
bench_loop:
        lui     $t8, 0x8012
        addiu   $t0, $zero, 0
        addiu   $t1, $zero, 1
1:      addu    $t0, $t0, $t1
        sll     $t2, $t0, 3
        xor     $t3, $t2, $t1
        sw      $t3, 0($t8)
        lw      $t4, 0($t8)
        andi    $t5, $t4, 0xFF
        sltu    $t6, $t5, $t0
        multu   $t5, $t1
        mflo    $t7
        addu    $t1, $t1, $t6
        addiu   $a0, $a0, -1
        bne     $a0, $zero, 1b
        addu    $v0, $v0, $t7
        jr      $ra
        nop
