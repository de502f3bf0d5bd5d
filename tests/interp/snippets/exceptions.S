# Address errors, SYSCALL, BREAK and COP0 moves; a0 = address / value.
        .set noreorder
        .set noat
        .text
        .globl ex_lw, ex_lh, ex_lhu, ex_sw, ex_sh, ex_jr, ex_jalr, ex_slot_branch, ex_slot_load
        .globl ex_syscall, ex_break, cop0_moves, cop0_rfe, cop0_cause_write
ex_lw:  lw      $v0, 1($a0)
        jr      $ra
        nop
ex_lh:  lh      $v0, 1($a0)
        jr      $ra
        nop
ex_lhu: lhu     $v0, 3($a0)
        jr      $ra
        nop
ex_sw:  sw      $a1, 2($a0)
        jr      $ra
        nop
ex_sh:  sh      $a1, 1($a0)
        jr      $ra
        nop
ex_jr:  jr      $a0
        addiu   $v1, $zero, 7
        jr      $ra
        nop
ex_jalr:
        jalr    $a0
        addiu   $v1, $zero, 7
        jr      $ra
        nop
# an address error in a branch delay slot
ex_slot_branch:
        beq     $zero, $zero, 1f
ex_slot_load:
        lw      $v0, 1($a0)
        nop
1:      jr      $ra
        nop
ex_syscall:
        syscall 0x1234
        addiu   $v1, $zero, 9
        jr      $ra
        nop
ex_break:
        break   0x5
        jr      $ra
        nop
# SR := a0, v0 := SR, Cause := a1, v1 := Cause, t0 := EPC
cop0_moves:
        mtc0    $a0, $12
        mfc0    $v0, $12
        mtc0    $a1, $13
        mfc0    $v1, $13
        mfc0    $t0, $14
        jr      $ra
        nop
cop0_rfe:
        rfe
        jr      $ra
        nop
# Cause := a1 with SR already set by the test
cop0_cause_write:
        mtc0    $a1, $13
        addiu   $v1, $zero, 9
        jr      $ra
        nop
