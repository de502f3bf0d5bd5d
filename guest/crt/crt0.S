# Guest program start: clears BSS, calls main and returns to the caller
# with main's result in v0. The loader (BIOS shell or test harness) sets sp.
        .set noreorder
        .section .text.start, "ax"
        .globl _start
        .ent _start
_start:
        addiu   $sp, $sp, -8
        sw      $ra, 4($sp)
        la      $t0, __bss_start
        la      $t1, __bss_end
1:      beq     $t0, $t1, 2f
        nop
        sw      $zero, 0($t0)
        b       1b
        addiu   $t0, $t0, 4
2:      jal     main
        nop
        lw      $ra, 4($sp)
        addiu   $sp, $sp, 8
        jr      $ra
        nop
        .end _start
