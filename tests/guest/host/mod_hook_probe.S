# The hook probe program: its first function (at the link base) doubles
# its argument; the entry calls it through a pointer in data, so the call
# goes through dispatch, and leaves the result at 0x801F0000. Two more
# functions at fixed places are for calls made into the guest from outside:
# `clobber` (0x8001000C) changes registers and memory, `spin` (0x80010040)
# counts a0 down to 0.
    .set noreorder
    .section .text.start, "ax"
    .globl hooked
hooked:
    addu $v0, $a0, $a0
    jr $ra
    nop

    # v0 = a0 + a1 + a2 + a3, hi:lo = a0 * a1, s0 = a0, the sum stored at
    # 0x801F0010, a0..a3 cleared
    .globl clobber
clobber:
    addu $v0, $a0, $a1
    addu $v0, $v0, $a2
    addu $v0, $v0, $a3
    mult $a0, $a1
    move $s0, $a0
    lui $t0, 0x801F
    sw $v0, 0x10($t0)
    move $a0, $zero
    move $a1, $zero
    move $a2, $zero
    move $a3, $zero
    jr $ra
    nop

    .globl spin
spin:
    addiu $a0, $a0, -1
    bnez $a0, spin
    nop
    jr $ra
    move $v0, $zero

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
