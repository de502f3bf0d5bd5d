# System calls and an interrupt delivered through the test BIOS's handler:
# enter/exit critical section, then a software interrupt raised with Cause
# bit 8; the handler (host code of the test) counts into 0x1F0100 and
# returns by rfe; the loop below waits for that count.
        .set noreorder
        .set noat
        .section .text.start, "ax"
        .globl _start
_start:
        addiu   $sp, $sp, -8
        sw      $ra, 4($sp)
        lui     $s0, 0x001F                  # results at 0x1F0000
        li      $a0, 1                       # enter critical section: v0 = old IEc
        syscall 0
        sw      $v0, 0($s0)
        mfc0    $t0, $12
        sw      $t0, 4($s0)                  # SR inside the critical section
        li      $a0, 2                       # exit critical section
        syscall 0
        mfc0    $t0, $12
        ori     $t0, $t0, 0x0101             # IEc and the software-interrupt mask
        mtc0    $t0, $12
        li      $t4, 3                       # quiet block ends first, which translated
2:      addiu   $t4, $t4, -1                 # code remembers until something changes
        bne     $t4, $zero, 2b               # the interrupt state
        nop
        mfc0    $t1, $13
        ori     $t1, $t1, 0x0100             # raise software interrupt 0
        mtc0    $t1, $13
        li      $t3, 0
1:      lw      $t2, 0x100($s0)              # the handler's count
        addiu   $t3, $t3, 1
        beq     $t2, $zero, 1b
        nop
        sw      $t2, 8($s0)
        sw      $t3, 12($s0)                 # loop turns until the delivery
        jal     ft_first
        nop
        sw      $v0, 16($s0)
        lw      $ra, 4($sp)
        addiu   $sp, $sp, 8
        jr      $ra                          # back to 0: the run ends
        nop

ft_first:                                    # runs into ft_second without a transfer
        li      $v0, 40
ft_second:
        jr      $ra
        addiu   $v0, $v0, 2
        .globl  ft_second_ref
ft_second_ref:
        jal     ft_second                    # makes ft_second a call target
        nop
