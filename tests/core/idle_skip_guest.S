# Idle loops for the idle-skip equivalence test, each followed by a reading
# of counter 0 (system clock) so the cycle it ends on is kept:
# - a register count-down;
# - a spin on a memory word that the test BIOS handler bumps at each VBlank
#   interrupt (acknowledged here after each one);
# - the kernel's event wait: a status word read between two branches, so
#   each pass crosses two interrupt checks;
# - I_STAT polled for counter 2's interrupt with every line masked off;
# - a DMA channel's busy bit polled while its block is timed to finish.
# Results at 0x1F0000.
        .set noreorder
        .set noat
        .section .text.start, "ax"
        .globl _start
_start:
        addiu   $sp, $sp, -8
        sw      $ra, 4($sp)
        lui     $s0, 0x001F                  # results at 0x1F0000
        lui     $s1, 0x1F80                  # I/O page
        sw      $zero, 0x1104($s1)           # counter 0: system clock, free running
        li      $t0, 300000                  # count-down of three cycles a pass
1:      addiu   $t0, $t0, -1
        bne     $t0, $zero, 1b
        nop
        sw      $t0, 4($s0)
        lw      $t5, 0x1100($s1)
        sw      $t5, 0x20($s0)
        li      $t0, 1
        sw      $t0, 0x1074($s1)             # I_MASK: VBlank only
        mfc0    $t0, $12
        ori     $t0, $t0, 0x0401
        mtc0    $t0, $12
        li      $s2, 0                       # deliveries seen
2:      lw      $t2, 0x100($s0)              # the handler's count
        nop
        beq     $t2, $s2, 2b
        nop
        li      $t1, 0xFFFFFFFE
        sw      $t1, 0x1070($s1)             # acknowledge VBlank
        addiu   $s2, $s2, 1
        sltiu   $t3, $s2, 3
        bne     $t3, $zero, 2b
        nop
        lw      $t5, 0x1100($s1)
        sw      $t5, 0x24($s0)

        # the event wait: a0 = the count that ends it, a1 = the count it
        # waits on (any other ends it too)
        addiu   $v1, $s0, 0x100 - 4
        addiu   $a0, $s2, 1
        move    $a1, $s2
        b       4f
        nop
3:      bne     $v0, $a1, 5f
        nop
4:      lw      $v0, 4($v1)
        nop
        bne     $v0, $a0, 3b
        nop
5:      sw      $v0, 0x08($s0)
        lw      $t5, 0x1100($s1)
        sw      $t5, 0x28($s0)

        mfc0    $t0, $12                     # interrupts off: polled from here
        li      $t1, 0xFFFFFBFE
        and     $t0, $t0, $t1
        mtc0    $t0, $12
        sw      $zero, 0x1074($s1)           # every line masked
        sw      $zero, 0x1070($s1)
        li      $t1, 0x9000
        sw      $t1, 0x1128($s1)             # counter 2: target, system clock,
        li      $t1, 0x0018                  # its interrupt at the target
        sw      $t1, 0x1124($s1)
6:      lw      $t2, 0x1070($s1)             # I_STAT until counter 2's line
        nop
        andi    $t2, $t2, 0x40
        beq     $t2, $zero, 6b
        nop
        lw      $t5, 0x1100($s1)
        sw      $t5, 0x2C($s0)
        sw      $zero, 0x1070($s1)

        lw      $t1, 0x10F0($s1)             # DPCR: channel 4 on
        lui     $t2, 0x0008
        or      $t1, $t1, $t2
        sw      $t1, 0x10F0($s1)
        addiu   $t1, $s0, 0x400
        sw      $t1, 0x10C0($s1)             # from 0x1F0400
        li      $t1, 0x00010100              # 256 words, one block
        sw      $t1, 0x10C4($s1)
        li      $t1, 0x01000201              # from RAM, block mode, start
        sw      $t1, 0x10C8($s1)
        lui     $t4, 0x0100
7:      lw      $t3, 0x10C8($s1)             # until the channel is done
        nop
        and     $t3, $t3, $t4
        bne     $t3, $zero, 7b
        nop
        lw      $t5, 0x1100($s1)
        sw      $t5, 0x30($s0)

        sw      $s2, 0($s0)
        lw      $ra, 4($sp)
        addiu   $sp, $sp, 8
        jr      $ra
        nop
