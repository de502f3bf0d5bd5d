# Instructions at hook sites.
        .set noreorder
        .set noat
        .text
        .globl hk_beq, hk_lh, hk_addiu, hk_imm, hk_load
hk_beq: beq     $a0, $a1, 1f
        nop
        addiu   $v0, $zero, 1
        jr      $ra
        nop
1:      addiu   $v0, $zero, 2
        jr      $ra
        nop
hk_lh:  lh      $v0, 0($a0)
        jr      $ra
        nop
hk_addiu:
        addiu   $v0, $a0, 4
        jr      $ra
        nop
hk_imm: addiu   $v0, $zero, 1
        jr      $ra
        nop
hk_load:
        lw      $v0, 8($a0)
        jr      $ra
        nop
