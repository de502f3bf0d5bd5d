# CPU behaviour probes, run translated and interpreted: REGIMM with rt
# values beyond the four usual ones, SYSCALL's Cause.BD and EPC in and out
# of a delay slot, and JR/JALR to a misaligned target. Results go to
# 0x1F0000; the test BIOS's handler logs each exception (Cause, EPC,
# BadVaddr) from 0x1F0184 and resumes a fault at the word at 0x1F017C.
        .set noreorder
        .set noat
        .section .text.start, "ax"
        .globl _start
_start:
        addiu   $sp, $sp, -8
        sw      $ra, 4($sp)
        lui     $s0, 0x001F
        jal     regimm
        nop
        jal     sys_bd
        nop
        jal     jr_odd
        nop
        sw      $t2, 0x60($s0)               # the JR's delay slot ran
        jal     jalr_odd
        nop
        sw      $t2, 0x70($s0)               # the JALR's delay slot ran
        sw      $t3, 0x78($s0)               # and its link
        lw      $ra, 4($sp)
        addiu   $sp, $sp, 8
        jr      $ra
        nop

# One REGIMM word with rs = t0 = val: at \slot whether it branched, at
# \slot+4 ra (0 unless it linked), at \slot+8 the address a link names.
        .macro  RI rt, val, slot
        li      $t0, \val
        li      $v0, 0
        li      $ra, 0
        .word   0x05000003 | (\rt << 16)     # REGIMM rs=t0, offset 3
        nop
2:      b       1f
        nop
        li      $v0, 1
1:      sw      $v0, \slot($s0)
        sw      $ra, \slot+4($s0)
        la      $t1, 2b
        sw      $t1, \slot+8($s0)
        .endm

regimm:
        move    $t9, $ra
        RI      0x02, -1, 0x00               # rt bit 0 clear: BLTZ, taken
        RI      0x03, 0, 0x0C                # bit 0 set: BGEZ, taken
        RI      0x12, 5, 0x18                # bits 4..1 = 1001: BLTZ without link, not taken
        RI      0x13, 5, 0x24                # BGEZ without link, taken
        RI      0x11, 5, 0x90                # bits 4..1 = 1000: BGEZAL, taken, links
        RI      0x0E, -1, 0x30               # bits 4..1 = 0111: BLTZ without link
        RI      0x1F, -1, 0x3C               # bits 4..1 = 1111: BGEZ without link, not taken
        move    $ra, $t9
        jr      $ra
        nop

sys_bd:
        move    $t9, $ra
        li      $a0, 7                       # not one of the calls the kernel glue answers itself
        la      $t1, 3f
        sw      $t1, 0x48($s0)               # EPC of the delay-slot syscall: its branch
3:      beq     $zero, $zero, 4f
        syscall 0
        nop
4:      la      $t1, 5f
        sw      $t1, 0x4C($s0)               # EPC of the plain syscall
5:      syscall 0
        move    $ra, $t9
        jr      $ra
        nop

jr_odd:
        sw      $ra, 0x17C($s0)              # the handler resumes at our caller's return point
        la      $t0, odd_target
        addiu   $t0, $t0, 2
        sw      $t0, 0x64($s0)
        li      $t2, 0
        jr      $t0
        li      $t2, 0x55
        break   1                            # never reached

jalr_odd:
        sw      $ra, 0x17C($s0)
        la      $t0, odd_target
        addiu   $t0, $t0, 1
        sw      $t0, 0x74($s0)
        la      $t4, 6f
        addiu   $t4, $t4, 8
        sw      $t4, 0x7C($s0)               # the link a JALR there writes
        li      $t2, 0
        li      $t3, 0
6:      jalr    $t3, $t0
        li      $t2, 0x66
        break   2

odd_target:
        jr      $ra
        nop
        .globl  odd_target_ref
odd_target_ref:
        jal     odd_target
        nop
