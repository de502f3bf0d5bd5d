# Function shapes for the translated-code tests: the worked example at
# 0x121C4, delay-slot edge cases, a fall-through pair, a function with a
# second entry, traps and instruction-semantics probes. Entered by address
# from the test; each probe returns through ra.
        .set noreorder
        .set noat
        .section .text.start, "ax"
        .globl _start
_start:                                 # 0x10000: makes every probe a call target
        jal     ex_121C4
        nop
        jal     br_delay
        nop
        jal     jr_delay
        nop
        jal     ft_first
        nop
        jal     ft_second
        nop
        jal     al_main
        nop
        jal     al_second
        nop
        jal     traps
        nop
        jal     sem_div
        nop
        jal     sem_divu
        nop
        jal     sem_mult
        nop
        jal     sem_lwl
        nop
        jal     sem_lwr
        nop
        jal     sem_swl
        nop
        jal     sem_swr
        nop
        jal     sem_rfe
        nop
        jal     sem_loads
        nop
        jal     sem_link
        nop
        jal     sem_switch
        nop
        jr      $ra
        nop

        .org    0x21C4
ex_121C4:                               # the worked example
        addiu   $sp, $sp, -24
        sw      $ra, 16($sp)
        jal     ex_16644
        nop
        lw      $ra, 16($sp)
        addiu   $sp, $sp, 24
        jr      $ra
        nop

        .org    0x3000
br_delay:                               # decides on a0 before the delay slot changes it
        beq     $a0, $a1, 1f
        addiu   $a0, $a0, 1
        jr      $ra
        li      $v0, 1
1:      jr      $ra
        li      $v0, 2

        .org    0x3040
jr_delay:                               # jumps to the value read before the delay slot
        move    $t0, $ra
        jr      $t0
        li      $t0, 0

        .org    0x3080
ft_first:                               # runs into ft_second without a transfer
        li      $v0, 7
ft_second:
        addiu   $v0, $v0, 1
        jr      $ra
        nop

        .org    0x30C0
al_main:                                # a forward branch over the second entry
        li      $v0, 0
        beq     $a0, $zero, al_skip
        nop
        li      $v0, 100
al_second:
        addiu   $v0, $v0, 1
al_skip:
        move    $t9, $ra
        jal     leaf
        nop
        addiu   $v0, $v0, 1000
        jr      $t9
        nop

        .org    0x3100
leaf:
        jr      $ra
        addiu   $v1, $v1, 1

        .org    0x3140
traps:
        syscall 0x123
        addiu   $v0, $zero, 5
        break   0x45
        addiu   $v0, $zero, 6           # not reached: the trap ends the function

        .org    0x3180
sem_div:                                # v0 = lo, v1 = hi
        div     $zero, $a0, $a1
        mflo    $v0
        mfhi    $v1
        jr      $ra
        nop
        .org    0x31C0
sem_divu:
        divu    $zero, $a0, $a1
        mflo    $v0
        mfhi    $v1
        jr      $ra
        nop
        .org    0x3200
sem_mult:
        mult    $a0, $a1
        mflo    $v0
        mfhi    $v1
        jr      $ra
        nop
        .org    0x3240
sem_lwl:                                # v0 = lwl of a2 at a0
        lwl     $a2, 0($a0)
        jr      $ra
        move    $v0, $a2
        .org    0x3280
sem_lwr:
        lwr     $a2, 0($a0)
        jr      $ra
        move    $v0, $a2
        .org    0x32C0
sem_swl:                                # stores a1 at a0, v0 = the aligned word after
        swl     $a1, 0($a0)
        srl     $a0, $a0, 2
        sll     $a0, $a0, 2
        lw      $v0, 0($a0)
        jr      $ra
        nop
        .org    0x3300
sem_swr:
        swr     $a1, 0($a0)
        srl     $a0, $a0, 2
        sll     $a0, $a0, 2
        lw      $v0, 0($a0)
        jr      $ra
        nop
        .org    0x3340
sem_rfe:                                # v0 = SR after rfe with SR = a0
        mtc0    $a0, $12
        rfe
        mfc0    $v0, $12
        jr      $ra
        nop
        .org    0x3380
sem_loads:                              # sign and zero extension of byte/half loads at a0
        lb      $v0, 0($a0)
        lbu     $v1, 0($a0)
        lh      $a2, 0($a0)
        lhu     $a3, 0($a0)
        jr      $ra
        nop
        .org    0x33C0
sem_link:                               # bltzal links even when not taken
        move    $t9, $ra
        bltzal  $a0, 1f
        nop
        li      $v0, 1
        jr      $t9
        nop
1:      li      $v0, 2
        jr      $t9
        nop

        .org    0x3400
sem_switch:                             # v0 = 10 + a0 for a0 < 4 through a jump table, else 99
        sltiu   $t0, $a0, 4
        beq     $t0, $zero, sw_default
        sll     $t1, $a0, 2
        lui     $t2, %hi(sw_table)
        addiu   $t2, $t2, %lo(sw_table)
        addu    $t1, $t1, $t2
        lw      $t1, 0($t1)
        nop
        jr      $t1
        nop
sw_0:   jr      $ra
        li      $v0, 10
sw_1:   jr      $ra
        li      $v0, 11
sw_2:   jr      $ra
        li      $v0, 12
sw_3:   jr      $ra
        li      $v0, 13
sw_default:
        jr      $ra
        li      $v0, 99
        .org    0x3480
sw_table:
        .word   sw_0, sw_1, sw_2, sw_3

        .org    0x6644
ex_16644:
        jr      $ra
        nop
