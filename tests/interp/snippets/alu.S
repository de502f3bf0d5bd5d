# Arithmetic, logic, multiply and divide. Inputs a0, a1 (a2); results v0, v1.
        .set noreorder
        .set noat
        .text
        .globl div_s, divu_s, mult_s, multu_s, add_s, addu_s, sub_s, addi_s
        .globl undefined_special, cop1_op, shifts, compares, logic, mflo_after_mult
div_s:  div     $zero, $a0, $a1
        mflo    $v0
        mfhi    $v1
        jr      $ra
        nop
divu_s: divu    $zero, $a0, $a1
        mflo    $v0
        mfhi    $v1
        jr      $ra
        nop
mult_s: mult    $a0, $a1
        mflo    $v0
        mfhi    $v1
        jr      $ra
        nop
multu_s:
        multu   $a0, $a1
        mflo    $v0
        mfhi    $v1
        jr      $ra
        nop
add_s:  add     $v0, $a0, $a1
        jr      $ra
        nop
addu_s: addu    $v0, $a0, $a1
        jr      $ra
        nop
sub_s:  sub     $v0, $a0, $a1
        jr      $ra
        nop
addi_s: addi    $v0, $a0, 1
        jr      $ra
        nop
# SPECIAL with function code 1 (undefined on this CPU), rd = v0
undefined_special:
        nop
        .word   0x00851001
        jr      $ra
        nop
cop1_op:
        nop
        .word   0x44000000
        jr      $ra
        nop
# v0..t3 get the six shift results of a0 by 4 / by a1
shifts: sll     $v0, $a0, 4
        srl     $v1, $a0, 4
        sra     $t0, $a0, 4
        sllv    $t1, $a0, $a1
        srlv    $t2, $a0, $a1
        srav    $t3, $a0, $a1
        jr      $ra
        nop
compares:
        slt     $v0, $a0, $a1
        sltu    $v1, $a0, $a1
        slti    $t0, $a0, -1
        sltiu   $t1, $a0, -1
        jr      $ra
        nop
logic:  and     $v0, $a0, $a1
        or      $v1, $a0, $a1
        xor     $t0, $a0, $a1
        nor     $t1, $a0, $a1
        andi    $t2, $a0, 0xF0F0
        ori     $t3, $a0, 0x8001
        xori    $t4, $a0, 0xFFFF
        lui     $t5, 0x8765
        addu    $zero, $a0, $a1
        jr      $ra
        nop
# HI/LO moves
mflo_after_mult:
        mthi    $a0
        mtlo    $a1
        mfhi    $v0
        mflo    $v1
        jr      $ra
        nop
