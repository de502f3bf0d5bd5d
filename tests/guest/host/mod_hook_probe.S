# The hook probe program: its first function (at the link base) doubles
# its argument; the entry calls it through a pointer in data, so the call
# goes through dispatch, and leaves the result at 0x801F0000.
    .set noreorder
    .section .text.start, "ax"
    .globl hooked
hooked:
    addu $v0, $a0, $a0
    jr $ra
    nop

    .globl _start
_start:
    addiu $sp, $sp, -8
    sw $ra, 4($sp)
    lui $t0, %hi(target)
    lw $t0, %lo(target)($t0)
    nop
    jalr $t0
    li $a0, 21
    lui $t1, 0x801F
    sw $v0, 0($t1)
    lw $ra, 4($sp)
    addiu $sp, $sp, 8
    jr $ra
    nop

    .data
target:
    .word hooked
