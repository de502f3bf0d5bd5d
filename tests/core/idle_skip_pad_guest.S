# A pad driver's waits for the idle-skip equivalence test: a byte's reply
# polled on JOY_STAT, then its acknowledge on I_STAT (its line masked,
# interrupts off), each with a count-down of tries; counter 0 (system clock)
# is read after each. Results at 0x1F0000: the counter after the reply, the
# tries left, the reply, the counter after the acknowledge, the tries left.
        .set noreorder
        .set noat
        .section .text.start, "ax"
        .globl _start
_start:
        lui     $s0, 0x001F                  # results at 0x1F0000
        lui     $s1, 0x1F80                  # I/O page
        sw      $zero, 0x1104($s1)           # counter 0: system clock, free running
        sw      $zero, 0x1074($s1)           # every line masked
        li      $t1, 0x000D
        sh      $t1, 0x1048($s1)             # JOY_MODE
        li      $t1, 0x0088
        sh      $t1, 0x104E($s1)             # JOY_BAUD
        li      $t1, 0x1003
        sh      $t1, 0x104A($s1)             # JOY_CTRL: select, transmit, acknowledge interrupt
        li      $t1, 0xFFFFFF7F
        sw      $t1, 0x1070($s1)
        li      $t1, 0x01
        sb      $t1, 0x1040($s1)             # JOY_DATA: the pad's address
        li      $v1, 20000
        b       2f
        nop
1:      beq     $v1, $zero, 3f
        nop
2:      lhu     $v0, 0x1044($s1)             # JOY_STAT until the reply is in
        addiu   $v1, $v1, -1
        andi    $v0, $v0, 2
        beq     $v0, $zero, 1b
        nop
3:      lw      $t5, 0x1100($s1)
        sw      $t5, 0x00($s0)
        sw      $v1, 0x04($s0)
        lbu     $t1, 0x1040($s1)
        sw      $t1, 0x08($s0)
        li      $v1, 20000
        b       5f
        nop
4:      beq     $v1, $zero, 6f
        nop
5:      lw      $v0, 0x1070($s1)             # I_STAT until the acknowledge's line
        addiu   $v1, $v1, -1
        andi    $v0, $v0, 0x80
        beq     $v0, $zero, 4b
        nop
6:      lw      $t5, 0x1100($s1)
        sw      $t5, 0x0C($s0)
        sw      $v1, 0x10($s0)
        sh      $zero, 0x104A($s1)
        jr      $ra
        nop
