# Kernel entry points: the A0/B0/C0 call dispatchers that the vectors jump
# to (function number in t1), the exception handler the vector at 0x80
# names, the exit call, and the entry header and call tables at 0x8000.
        .set noreorder
        .set noat

        .text
# t1 = function number; an unknown number returns -1.
        .macro  CALL_DISPATCH table, count
        sltiu   $t2, $t1, \count
        beq     $t2, $zero, 1f
        sll     $t2, $t1, 2
        lui     $t3, %hi(\table)
        addu    $t3, $t3, $t2
        lw      $t3, %lo(\table)($t3)
        nop
        jr      $t3
        nop
1:      jr      $ra
        li      $v0, -1
        .endm

        .globl  a0_entry
a0_entry:
        CALL_DISPATCH a0_table, 0xC0
        .globl  b0_entry
b0_entry:
        CALL_DISPATCH b0_table, 0x60
        .globl  c0_entry
c0_entry:
        CALL_DISPATCH c0_table, 0x20

# exit(code): the guest's run is over. A jump to address 0 leaves no next
# PC, which ends the top-level dispatch.
        .globl  k_exit_now
k_exit_now:
        move    $v0, $a0
        jr      $zero
        nop

# Exception handler: caller-saved registers to the kernel save area, the
# kernel stack, interrupts to k_irq; return to EPC (EPC + 4 after a
# system call) through jr k0 / rfe.
        .globl  exc_entry
exc_entry:
        lui     $k0, %hi(k_exc_save)
        addiu   $k0, $k0, %lo(k_exc_save)
        sw      $at, 0($k0)
        sw      $v0, 4($k0)
        sw      $v1, 8($k0)
        sw      $a0, 12($k0)
        sw      $a1, 16($k0)
        sw      $a2, 20($k0)
        sw      $a3, 24($k0)
        sw      $t0, 28($k0)
        sw      $t1, 32($k0)
        sw      $t2, 36($k0)
        sw      $t3, 40($k0)
        sw      $t4, 44($k0)
        sw      $t5, 48($k0)
        sw      $t6, 52($k0)
        sw      $t7, 56($k0)
        sw      $t8, 60($k0)
        sw      $t9, 64($k0)
        sw      $ra, 68($k0)
        sw      $sp, 72($k0)
        mfhi    $k1
        sw      $k1, 76($k0)
        mflo    $k1
        sw      $k1, 80($k0)
        lui     $sp, %hi(k_exc_stack + 1024) # kernel stack
        addiu   $sp, $sp, %lo(k_exc_stack + 1024)
        mfc0    $a0, $13
        nop
        andi    $a0, $a0, 0x7C
        bne     $a0, $zero, 2f               # not an interrupt
        nop
        jal     k_irq
        nop
2:      lui     $k0, %hi(k_exc_save)
        addiu   $k0, $k0, %lo(k_exc_save)
        lw      $k1, 76($k0)
        nop
        mthi    $k1
        lw      $k1, 80($k0)
        nop
        mtlo    $k1
        lw      $at, 0($k0)
        lw      $v0, 4($k0)
        lw      $v1, 8($k0)
        lw      $a0, 12($k0)
        lw      $a1, 16($k0)
        lw      $a2, 20($k0)
        lw      $a3, 24($k0)
        lw      $t0, 28($k0)
        lw      $t1, 32($k0)
        lw      $t2, 36($k0)
        lw      $t3, 40($k0)
        lw      $t4, 44($k0)
        lw      $t5, 48($k0)
        lw      $t6, 52($k0)
        lw      $t7, 56($k0)
        lw      $t8, 60($k0)
        lw      $t9, 64($k0)
        lw      $ra, 68($k0)
        lw      $sp, 72($k0)
        mfc0    $k1, $13
        mfc0    $k0, $14
        andi    $k1, $k1, 0x7C
        xori    $k1, $k1, 0x20               # ExcCode 8: system call
        bne     $k1, $zero, 3f
        nop
        addiu   $k0, $k0, 4
3:      jr      $k0
        rfe
