# Idle loops for the idle-skip equivalence test: a register count-down, then
# a spin on a memory word that the test BIOS handler bumps at each VBlank
# interrupt (acknowledged here after each one). Results at 0x1F0000.
        .set noreorder
        .set noat
        .section .text.start, "ax"
        .globl _start
_start:
        addiu   $sp, $sp, -8
        sw      $ra, 4($sp)
        lui     $s0, 0x001F                  # results at 0x1F0000
        lui     $s1, 0x1F80                  # I/O page
        li      $t0, 300000                  # count-down of three cycles a pass
1:      addiu   $t0, $t0, -1
        bne     $t0, $zero, 1b
        nop
        sw      $t0, 4($s0)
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
        mfc0    $t0, $12
        li      $t1, 0xFFFFFBFE
        and     $t0, $t0, $t1
        mtc0    $t0, $12
        sw      $s2, 0($s0)
        lw      $ra, 4($sp)
        addiu   $sp, $sp, 8
        jr      $ra
        nop
