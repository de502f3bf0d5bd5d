# Kernel entry points: the A0/B0/C0 call dispatchers that the vectors jump
# to (function number in t1) with the stubs that name a call nobody serves,
# the exception handler the vector at 0x80 names (the interrupted context
# into the current thread's TCB, then the chain), ReturnFromException and the
# custom exit HookEntryInt sets, the event handler call whose return the
# machine's event emulation uses, the change-thread system call and exit.
#include "layout.h"
#include "jmpbuf.h"

        .set noreorder
        .set noat

# TCB offsets (kernel.h)
#define TCB_R(n) (8 + 4 * (n))
#define TCB_EPC 0x88
#define TCB_HI 0x8C
#define TCB_LO 0x90
#define TCB_SR 0x94
#define TCB_CAUSE 0x98

# ---- at the start of the kernel, at a fixed address (kernel.ld) ----
        .section .text.anchor, "ax"
# k_event_call(func): an event's handler; k_deliver_ret is where the
# handler returns, the address the machine's event emulation returns to.
        .globl  k_event_call
k_event_call:
        addiu   $sp, $sp, -8
        sw      $ra, 4($sp)
        jalr    $a0
        nop
        .globl  k_deliver_ret
k_deliver_ret:
        lw      $ra, 4($sp)
        nop
        jr      $ra
        addiu   $sp, $sp, 8

        .text
# t1 = function number; a number past the table goes where the table's
# unserved entries go.
        .macro  CALL_DISPATCH table, count, unserved
        sltiu   $t2, $t1, \count
        beq     $t2, $zero, \unserved
        sll     $t2, $t1, 2
        lui     $t3, %hi(\table)
        addu    $t3, $t3, $t2
        lw      $t3, %lo(\table)($t3)
        nop
        jr      $t3
        nop
        .endm

        .globl  a0_entry
a0_entry:
        CALL_DISPATCH a0_table, KV_A0_COUNT, k_unserved_a0
        .globl  b0_entry
b0_entry:
        CALL_DISPATCH b0_table, KV_B0_COUNT, k_unserved_b0
        .globl  c0_entry
c0_entry:
        CALL_DISPATCH c0_table, KV_C0_COUNT, k_unserved_c0

# An entry nobody serves: k_unserved(table, number) says so once and
# answers -1; t1 still holds the number.
        .globl  k_unserved_a0
k_unserved_a0:
        li      $a0, 0xA0
        j       k_unserved
        move    $a1, $t1
        .globl  k_unserved_b0
k_unserved_b0:
        li      $a0, 0xB0
        j       k_unserved
        move    $a1, $t1
        .globl  k_unserved_c0
k_unserved_c0:
        li      $a0, 0xC0
        j       k_unserved
        move    $a1, $t1

# exit(code): the guest's run is over. The thread table goes first, so
# that no other thread is resumed when this one ends; then a jump to
# address 0 leaves no next PC, which ends the top-level dispatch.
        .globl  k_exit_now
k_exit_now:
        sw      $zero, KV_VAR_TCB($zero)
        sw      $zero, KV_VAR_TCB_SIZE($zero)
        move    $v0, $a0
        jr      $zero
        nop

# ChangeThreadSubFunction(tcb): system call 3 with the target in a1. A
# leaf, so that the thread resumes right after its caller's call.
        .globl  k_change_thread_sub
k_change_thread_sub:
        move    $a1, $a0
        li      $a0, 3
        syscall 0
        jr      $ra
        li      $v0, 1

# The exception handler: every register but k0 into the current TCB, then
# hi, lo, SR, Cause and EPC; the chain runs on the kernel's exception stack
# and ends with ReturnFromException or the custom exit.
        .globl  exc_entry
exc_entry:
        lw      $k0, KV_VAR_PCB($zero)
        nop
        lw      $k0, 0($k0)
        nop
        sw      $at, TCB_R(1)($k0)
        sw      $v0, TCB_R(2)($k0)
        sw      $v1, TCB_R(3)($k0)
        sw      $a0, TCB_R(4)($k0)
        sw      $a1, TCB_R(5)($k0)
        sw      $a2, TCB_R(6)($k0)
        sw      $a3, TCB_R(7)($k0)
        sw      $t0, TCB_R(8)($k0)
        sw      $t1, TCB_R(9)($k0)
        sw      $t2, TCB_R(10)($k0)
        sw      $t3, TCB_R(11)($k0)
        sw      $t4, TCB_R(12)($k0)
        sw      $t5, TCB_R(13)($k0)
        sw      $t6, TCB_R(14)($k0)
        sw      $t7, TCB_R(15)($k0)
        sw      $s0, TCB_R(16)($k0)
        sw      $s1, TCB_R(17)($k0)
        sw      $s2, TCB_R(18)($k0)
        sw      $s3, TCB_R(19)($k0)
        sw      $s4, TCB_R(20)($k0)
        sw      $s5, TCB_R(21)($k0)
        sw      $s6, TCB_R(22)($k0)
        sw      $s7, TCB_R(23)($k0)
        sw      $t8, TCB_R(24)($k0)
        sw      $t9, TCB_R(25)($k0)
        sw      $k1, TCB_R(27)($k0)
        sw      $gp, TCB_R(28)($k0)
        sw      $sp, TCB_R(29)($k0)
        sw      $fp, TCB_R(30)($k0)
        sw      $ra, TCB_R(31)($k0)
        mfhi    $k1
        sw      $k1, TCB_HI($k0)
        mflo    $k1
        sw      $k1, TCB_LO($k0)
        mfc0    $k1, $12
        nop
        sw      $k1, TCB_SR($k0)
        mfc0    $k1, $13
        nop
        sw      $k1, TCB_CAUSE($k0)
        mfc0    $k1, $14
        nop
        sw      $k1, TCB_EPC($k0)
        lui     $sp, %hi(k_exc_stack + KV_EXC_STACK_BYTES)
        addiu   $sp, $sp, %lo(k_exc_stack + KV_EXC_STACK_BYTES)
        jal     k_exception
        nop
        j       k_exception_exit
        nop

# After the chain: the custom exit when a program set one (its buffer:
# ra, sp, fp, s0-s7, gp; it is entered with v0 = 1, still in the
# exception), else ReturnFromException.
        .globl  k_exception_exit
k_exception_exit:
        lui     $a0, %hi(k_custom_exit)
        lw      $a0, %lo(k_custom_exit)($a0)
        nop
        beq     $a0, $zero, k_return_from_exception
        nop
        JMPBUF_LOAD $a0
        jr      $ra
        li      $v0, 1

# ReturnFromException: the current TCB's context back (SR too, so that a
# system call may change what the thread resumes with) and rfe at its EPC.
        .globl  k_return_from_exception
k_return_from_exception:
        lw      $k0, KV_VAR_PCB($zero)
        nop
        lw      $k0, 0($k0)
        nop
        lw      $k1, TCB_HI($k0)
        nop
        mthi    $k1
        lw      $k1, TCB_LO($k0)
        nop
        mtlo    $k1
        lw      $k1, TCB_SR($k0)
        nop
        mtc0    $k1, $12
        lw      $at, TCB_R(1)($k0)
        lw      $v0, TCB_R(2)($k0)
        lw      $v1, TCB_R(3)($k0)
        lw      $a0, TCB_R(4)($k0)
        lw      $a1, TCB_R(5)($k0)
        lw      $a2, TCB_R(6)($k0)
        lw      $a3, TCB_R(7)($k0)
        lw      $t0, TCB_R(8)($k0)
        lw      $t1, TCB_R(9)($k0)
        lw      $t2, TCB_R(10)($k0)
        lw      $t3, TCB_R(11)($k0)
        lw      $t4, TCB_R(12)($k0)
        lw      $t5, TCB_R(13)($k0)
        lw      $t6, TCB_R(14)($k0)
        lw      $t7, TCB_R(15)($k0)
        lw      $s0, TCB_R(16)($k0)
        lw      $s1, TCB_R(17)($k0)
        lw      $s2, TCB_R(18)($k0)
        lw      $s3, TCB_R(19)($k0)
        lw      $s4, TCB_R(20)($k0)
        lw      $s5, TCB_R(21)($k0)
        lw      $s6, TCB_R(22)($k0)
        lw      $s7, TCB_R(23)($k0)
        lw      $t8, TCB_R(24)($k0)
        lw      $t9, TCB_R(25)($k0)
        lw      $k1, TCB_R(27)($k0)
        lw      $gp, TCB_R(28)($k0)
        lw      $sp, TCB_R(29)($k0)
        lw      $fp, TCB_R(30)($k0)
        lw      $ra, TCB_R(31)($k0)
        lw      $k0, TCB_EPC($k0)
        nop
        jr      $k0
        rfe
