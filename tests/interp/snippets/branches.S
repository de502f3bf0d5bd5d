# Branches and jumps: every routine runs its delay slot (v1 := 7), then
# v0 := 1 on the fall-through path and v0 := 2 on the taken path.
        .set noreorder
        .set noat
        .text
        .globl br_beq, br_bne, br_blez, br_bgtz, br_bltz, br_bgez, br_bltzal, br_bgezal
        .globl bltzal_link, bgezal_link, br_j, br_jr, br_jalr_rd0, slot_branch_first, slot_branch_mid
        .globl slot_branch_mid_bad
        .macro  BR_TAIL
        addiu   $v0, $zero, 1
        jr      $t9
        nop
1:      addiu   $v0, $zero, 2
        jr      $t9
        nop
        .endm
br_beq: move    $t9, $ra
        beq     $a0, $a1, 1f
        addiu   $v1, $zero, 7
        BR_TAIL
br_bne: move    $t9, $ra
        bne     $a0, $a1, 1f
        addiu   $v1, $zero, 7
        BR_TAIL
br_blez:
        move    $t9, $ra
        blez    $a0, 1f
        addiu   $v1, $zero, 7
        BR_TAIL
br_bgtz:
        move    $t9, $ra
        bgtz    $a0, 1f
        addiu   $v1, $zero, 7
        BR_TAIL
br_bltz:
        move    $t9, $ra
        bltz    $a0, 1f
        addiu   $v1, $zero, 7
        BR_TAIL
br_bgez:
        move    $t9, $ra
        bgez    $a0, 1f
        addiu   $v1, $zero, 7
        BR_TAIL
br_bltzal:
        move    $t9, $ra
        bltzal  $a0, 1f
        addiu   $v1, $zero, 7
bltzal_link:
        BR_TAIL
br_bgezal:
        move    $t9, $ra
        bgezal  $a0, 1f
        addiu   $v1, $zero, 7
bgezal_link:
        BR_TAIL
br_j:   move    $t9, $ra
        j       1f
        addiu   $v1, $zero, 7
        BR_TAIL
# a0 = target
br_jr:  move    $t9, $ra
        jr      $a0
        addiu   $v1, $zero, 7
# JALR with rd = 0: a plain indirect jump, never a nested call
br_jalr_rd0:
        move    $t9, $ra
        jalr    $zero, $a0
        addiu   $v1, $zero, 7
        .globl  jr_target
jr_target:
        addiu   $v0, $zero, 3
        jr      $t9
        nop
# a branch in a delay slot, as the first and as a later instruction
slot_branch_first:
        beq     $zero, $zero, 1f
        b       1f
        nop
1:      jr      $ra
        nop
slot_branch_mid:
        addiu   $v0, $zero, 5
slot_branch_mid_bad:
        beq     $zero, $zero, 1f
        b       1f
        nop
1:      jr      $ra
        nop
