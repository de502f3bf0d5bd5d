# Root counter 0 interrupts counted by a translated guest program: timer 0
# repeats at target 1000 with its IRQ, I_MASK lets only line 4 through. The
# test BIOS handler counts deliveries into 0x1F0100; the program acknowledges
# I_STAT bit 4 after each one and stops after ten.
        .set noreorder
        .set noat
        .section .text.start, "ax"
        .globl _start
_start:
        addiu   $sp, $sp, -8
        sw      $ra, 4($sp)
        lui     $s0, 0x001F                  # results at 0x1F0000
        lui     $s1, 0x1F80                  # I/O page
        li      $t0, 0x10
        sw      $t0, 0x1074($s1)             # I_MASK: timer 0 only
        li      $t0, 1000
        sw      $t0, 0x1108($s1)             # target
        li      $t0, 0x58
        sw      $t0, 0x1104($s1)             # reset at target, IRQ at target, repeat
        mfc0    $t0, $12
        ori     $t0, $t0, 0x0401             # IEc and the hardware-interrupt mask
        mtc0    $t0, $12
        li      $s2, 0                       # deliveries acknowledged
        lui     $s3, 0x0010                  # give up after ~1M polls: no hang
1:      addiu   $s3, $s3, -1
        beq     $s3, $zero, 2f
        nop
        lw      $t2, 0x100($s0)              # the handler's count
        nop
        beq     $t2, $s2, 1b
        nop
        li      $t1, 0xFFFFFFEF
        sw      $t1, 0x1070($s1)             # acknowledge timer 0
        addiu   $s2, $s2, 1
        sltiu   $t3, $s2, 10
        bne     $t3, $zero, 1b
        nop
2:      sw      $zero, 0x1104($s1)           # timer 0: no more interrupts
        mfc0    $t0, $12
        li      $t1, 0xFFFFFBFE
        and     $t0, $t0, $t1
        mtc0    $t0, $12
        sw      $s2, 0($s0)
        lw      $ra, 4($sp)
        addiu   $sp, $sp, 8
        jr      $ra                          # back to 0: the run ends
        nop
