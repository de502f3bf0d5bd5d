# Exception probes, run translated and interpreted: reserved instructions,
# the coprocessors with nothing attached, and what Cause.BD/BT and TAR say
# of an exception in a branch delay slot, and misaligned loads and stores
# (address errors). Each probe is a function whose faulting instruction the
# test BIOS's handler resumes at the probe's return point (the word at
# 0x1F017C); the caller then stores Cause, EPC and TAR beside the EPC and
# TAR the probe expects (left at 0x1F0168/0x1F016C), whether the probe ran
# past its faulting instruction (0x1F0164), BadVaddr and s3 (which a
# faulting load into it must leave as 0x5A5A5A5A), one record of eight
# words per probe from 0x1F0200.
        .set noreorder
        .set noat
        .section .text.start, "ax"
        .globl _start
_start:
        addiu   $sp, $sp, -8
        sw      $ra, 4($sp)
        sw      $s3, 0($sp)
        lui     $s0, 0x001F
        addiu   $s1, $s0, 0x200

        .macro  PROBE fn, record
        sw      $zero, 0x164($s0)
        li      $s3, 0x5A5A5A5A
        jal     \fn
        nop
        mfc0    $t0, $13
        mfc0    $t1, $14
        mfc0    $t2, $6
        sw      $t0, \record*32($s1)
        sw      $t1, \record*32+4($s1)
        sw      $t2, \record*32+8($s1)
        lw      $t0, 0x168($s0)
        lw      $t1, 0x16C($s0)
        lw      $t2, 0x164($s0)
        sw      $t0, \record*32+12($s1)
        sw      $t1, \record*32+16($s1)
        sw      $t2, \record*32+20($s1)
        mfc0    $t0, $8
        sw      $t0, \record*32+24($s1)
        sw      $s3, \record*32+28($s1)
        .endm

        PROBE   ri_wsbh, 0
        PROBE   ri_special, 1
        PROBE   ri_cfc0, 2
        PROBE   ri_tlbr, 3
        PROBE   ri_cop2, 4
        PROBE   ri_op3f, 5
        PROBE   slot_taken, 6
        PROBE   slot_not_taken, 7
        PROBE   slot_j, 8
        PROBE   slot_jr, 9
        PROBE   after_slot, 10
        PROBE   syscall_slot, 11
        PROBE   cop1_unusable, 12
        PROBE   lwc3_unusable, 13
        PROBE   cop1_usable, 14
        PROBE   adel_lw, 15
        PROBE   adel_lh, 16
        PROBE   ades_sw, 17
        PROBE   ades_sh, 18
        PROBE   adel_slot, 19
        PROBE   ades_slot, 20

        lw      $s3, 0($sp)
        lw      $ra, 4($sp)
        addiu   $sp, $sp, 8
        jr      $ra
        nop

# The probe's entry: the handler resumes at its caller's return point; the
# EPC it expects is the label \at, TAR is left as \tar (0: unchanged).
        .macro  ENTER at, tar
        sw      $ra, 0x17C($s0)
        la      $t3, \at
        sw      $t3, 0x168($s0)
        la      $t3, \tar
        sw      $t3, 0x16C($s0)
        .endm

# Past the faulting instruction: should not be reached unless the
# instruction does nothing.
        .macro  LEAVE
        li      $t4, 1
        sw      $t4, 0x164($s0)
        jr      $ra
        nop
        .endm

        .macro  RI_PROBE name, word
\name:
        ENTER   1f, 0
1:      .word   \word
        LEAVE
        .endm

        RI_PROBE ri_wsbh, 0x7C0410A0         # wsbh v0, a0 (SPECIAL3, MIPS32r2)
        RI_PROBE ri_special, 0x00000001      # SPECIAL function 0x01
        RI_PROBE ri_cfc0, 0x40420000         # cfc0 v0, $0: no control registers
        RI_PROBE ri_tlbr, 0x42000001         # tlbr: no TLB
        RI_PROBE ri_cop2, 0x48200000         # COP2 rs = 1
        RI_PROBE ri_op3f, 0xFC000000         # primary opcode 0x3F

# In the delay slot of a taken branch: EPC the branch, BD and BT, TAR the target.
slot_taken:
        ENTER   1f, 2f
1:      beq     $zero, $zero, 2f
        .word   0x00000001
        nop
2:      LEAVE

# Not taken: BD without BT, TAR the address after the slot.
slot_not_taken:
        ENTER   1f, 2f
1:      bne     $zero, $zero, 3f
        .word   0x00000001
2:      nop
3:      LEAVE

slot_j:
        ENTER   1f, 2f
1:      j       2f
        .word   0x00000001
        nop
2:      LEAVE

slot_jr:
        ENTER   1f, 2f
        la      $t5, 2f
1:      jr      $t5
        .word   0x00000001
        nop
2:      LEAVE

# Outside a slot right after one: BD and BT cleared, TAR left as the last
# probe's (expected: slot_jr's target, which the caller's copy kept).
after_slot:
        sw      $ra, 0x17C($s0)
        la      $t3, 1f
        sw      $t3, 0x168($s0)
1:      .word   0x00000001
        LEAVE

# A system call in a taken branch's slot: the handler returns past it.
syscall_slot:
        ENTER   1f, 2f
        li      $a0, 7
1:      beq     $zero, $zero, 2f
        syscall 0
        nop
2:      li      $t4, 1                       # the branch went on at its target
        sw      $t4, 0x164($s0)
        jr      $ra
        nop

# SR.CU1 and CU3 clear: the coprocessor-unusable exception with its number.
cop1_unusable:
        ENTER   1f, 0
1:      .word   0x44000000                   # COP1
        LEAVE

lwc3_unusable:
        ENTER   1f, 0
1:      .word   0xCC000000                   # LWC3 $0, 0($zero)
        LEAVE

# With SR.CU1 set there is still nothing there: the instruction does nothing.
cop1_usable:
        ENTER   2f, 0
        mfc0    $t6, $12
        lui     $t7, 0x2000
        or      $t7, $t6, $t7
        mtc0    $t7, $12
        nop
        .word   0x44000000                   # COP1
        .word   0xE4000000                   # SWC1 $0, 0($zero): stores nothing
        mtc0    $t6, $12
2:      LEAVE

# Misaligned loads and stores: the address error (AdEL 4, AdES 5) with
# BadVaddr the address; a load leaves its register, a store its memory.
adel_lw:
        ENTER   1f, 0
1:      lw      $s3, 0x101($s0)              # RAM, one byte off
        LEAVE

adel_lh:
        ENTER   1f, 0
        lui     $t5, 0x1F80
1:      lhu     $s3, 0x41($t5)               # the scratchpad, odd
        LEAVE

ades_sw:
        ENTER   1f, 0
        sw      $zero, 0x100($s0)
        sw      $zero, 0x104($s0)
        li      $t5, -1
1:      sw      $t5, 0x102($s0)
        LEAVE

ades_sh:
        ENTER   1f, 0
        sw      $zero, 0x108($s0)
        li      $t5, -1
1:      sh      $t5, 0x109($s0)
        LEAVE

# In delay slots: EPC the branch, BD (and BT taken), TAR where it goes on.
adel_slot:
        ENTER   1f, 2f
1:      beq     $zero, $zero, 2f
        lw      $s3, 1($zero)
        nop
2:      LEAVE

ades_slot:
        ENTER   1f, 2f
        la      $t5, 2f
        li      $t6, -1
        sw      $zero, 0x10C($s0)
1:      jr      $t5
        sh      $t6, 0x10F($s0)
        nop
2:      LEAVE
