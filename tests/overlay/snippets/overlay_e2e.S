# Guest code that arrives in RAM at run time for the round-trip test:
# e2e_entry calls e2e_sum (the sum of a1 words at a0) and doubles it.
        .set noreorder
        .set noat
        .text
        .globl e2e_entry, e2e_after_call, e2e_sum
e2e_entry:
        addiu   $sp, $sp, -8
        sw      $ra, 0($sp)
        jal     e2e_sum
        nop
e2e_after_call:
        lw      $ra, 0($sp)
        addiu   $sp, $sp, 8
        jr      $ra
        sll     $v0, $v0, 1
        .org    0x40
e2e_sum:
        move    $v0, $zero
1:      beq     $a1, $zero, 2f
        nop
        lw      $t0, 0($a0)
        addiu   $a0, $a0, 4
        addu    $v0, $v0, $t0
        b       1b
        addiu   $a1, $a1, -1
2:      jr      $ra
        nop
