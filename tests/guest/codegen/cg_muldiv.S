# Multiply and divide results read at every distance from the operation:
# operands of each latency class (mult 7, 10, 14 cycles by the operand's
# size, signed and unsigned, div and divu 37), MFLO/MFHI after 0..38
# register instructions, in a run or on their own, from a load's window
# (register instructions after the read in it),
# into r0, twice, after a branch, after a second operation, long after,
# in a run that starts in a load's window, after MTHI/MTLO wrote over
# the result, before a multiply in the read's run, after a fault
# between two operations of one run, and by operands on each side of the
# multiply's latency steps.
# Root counter 0 (system clock) is read after each read of the result and
# stored with it, so a wait off by one cycle shows in RAM, and a block
# ends after each. With a0 = 1 on entry, root counter 2 raises its
# interrupt every 61 cycles while the program runs, so devices fall due
# inside the waits and the handler takes the interrupt at block ends.
# Results from 0x1F0200; v0 sums the results.
        .set noreorder
        .set noat

# the machine's divide (the assembler's two-operand form checks for zero)
.macro sdiv a, b
        div     $zero, \a, \b
.endm
.macro udiv a, b
        divu    $zero, \a, \b
.endm

# calls fn, then stores hi and lo as the caller meets them
.macro hilo_after fn, at
        jal     \fn
        nop
        mfhi    $v1
        mflo    $t3
        sw      $v1, \at($s1)
        sw      $t3, \at+4($s1)
.endm

# reads the result, then the counter, and stores both
.macro result mf, rd
        \mf     \rd
        lw      $t9, 0x1100($t0)
        sw      \rd, 0($s1)
        sw      $t9, 4($s1)
        addu    $v0, $v0, \rd
        b       1f                           # a block end: an interrupt may be taken
        addiu   $s1, $s1, 8
1:
.endm

# the read in a load's window and register instructions after it (one
# reading the result), then the read with the counter
.macro in_window mf
        \mf     $v1
        addu    $t3, $t1, $t1
        addu    $t3, $t3, $v1
        addu    $t3, $t3, $t1
        addu    $v0, $v0, $t3
        result  \mf, $v1
.endm

# op a, b; n register instructions
.macro op_then op, a, b, n
        li      $a1, \a
        li      $a2, \b
        \op     $a1, $a2
        .rept \n
        addiu   $t1, $t1, 1
        .endr
.endm

# op_then, then the read
.macro at_distance op, a, b, n, mf
        op_then \op, \a, \b, \n
        result  \mf, $v1
.endm

# the same with a load just before the read (its window still open) and
# register instructions after it, in the window's last free cycles
.macro after_load op, a, b, n, mf
        op_then \op, \a, \b, \n
        lw      $t2, 0($s2)
        in_window \mf
.endm

# a load just before the operation: the read right after it starts in the
# load's window, register instructions follow it in the window
.macro load_before op, a, b, mf
        li      $a1, \a
        li      $a2, \b
        lw      $t2, 0($s2)
        \op     $a1, $a2
        in_window \mf
.endm

# the result ready long before a read at a block start in a load's window,
# register instructions after it in the window's last free cycles
.macro window_read op, a, b, mf
        li      $a1, \a
        li      $a2, \b
        \op     $a1, $a2
        .rept 40
        addiu   $t1, $t1, 1
        .endr
        lw      $t2, 0($s2)
        b       2f
        nop
2:
        in_window \mf
.endm

# one operand's cases as five functions dist_<id>_1 .. _5 of a few hundred
# instructions each (the per-instruction form of one long function
# compiles slowly), and the calls of all five
.macro distances id, op, a, b, mf
dist_\id\()_1:
        .irp n, 0, 1, 2, 3, 4, 5, 6, 7, 8
        at_distance \op, \a, \b, \n, \mf
        .endr
        jr      $ra
        nop
dist_\id\()_2:
        .irp n, 9, 10, 11, 12, 13, 14, 15, 16
        at_distance \op, \a, \b, \n, \mf
        .endr
        jr      $ra
        nop
dist_\id\()_3:
        .irp n, 20, 30, 34, 35
        at_distance \op, \a, \b, \n, \mf
        .endr
        jr      $ra
        nop
dist_\id\()_4:
        .irp n, 36, 37, 38
        at_distance \op, \a, \b, \n, \mf
        .endr
        jr      $ra
        nop
dist_\id\()_5:
        .irp n, 0, 1, 2, 5, 9
        after_load \op, \a, \b, \n, \mf
        .endr
        load_before \op, \a, \b, \mf
        window_read \op, \a, \b, \mf
        jr      $ra
        nop
.endm

.macro call_distances id
        .irp k, 1, 2, 3, 4, 5
        jal     dist_\id\()_\k
        nop
        .endr
.endm

        .section .text.start, "ax"
        .globl _start
_start:
        addiu   $sp, $sp, -8
        sw      $ra, 4($sp)
        lui     $s0, 0x001F
        addiu   $s1, $s0, 0x200              # results
        la      $s2, data
        lui     $t0, 0x1F80
        sw      $zero, 0x1104($t0)           # counter 0: system clock
        beq     $a0, $zero, 1f
        move    $v0, $zero
        li      $t1, 61
        sw      $t1, 0x1128($t0)             # counter 2 target
        li      $t1, 0x0058                  # reset at target, IRQ at target, repeated
        sw      $t1, 0x1124($t0)
        li      $t1, 0x40
        sw      $t1, 0x1074($t0)             # I_MASK: counter 2
1:
        call_distances 0
        call_distances 1
        call_distances 2
        call_distances 3
        call_distances 4
        call_distances 5
        call_distances 6
        call_distances 7
        call_distances 8
        call_distances 9

        # into r0, twice, both halves
        li      $a1, 77
        li      $a2, 3
        div     $zero, $a1, $a2
        mflo    $zero
        mfhi    $v1
        mflo    $t3
        lw      $t9, 0x1100($t0)
        sw      $v1, 0($s1)
        sw      $t3, 4($s1)
        sw      $t9, 8($s1)
        addiu   $s1, $s1, 12
        # a branch between the operation and the read (the read starts a block)
        li      $a1, 0x12345
        li      $a2, 0x54321
        multu   $a1, $a2
        bne     $a1, $zero, 2f
        addiu   $t1, $t1, 1
        addiu   $t1, $t1, 7
2:      result  mflo, $v1
        # a second operation before the first is done, then the read
        li      $a1, 1000
        li      $a2, 7
        div     $zero, $a1, $a2
        mult    $a1, $a2
        result  mflo, $v1
        # read long after: no wait
        div     $zero, $a1, $a2
        .rept 40
        addiu   $t1, $t1, 1
        .endr
        result  mfhi, $v1
        # hi, then lo, written over after the operation in the same run
        li      $a1, 0x1234
        li      $a2, 0x4321
        multu   $a1, $a2
        mthi    $a1
        result  mfhi, $v1
        divu    $zero, $a2, $a1
        mtlo    $a2
        result  mflo, $v1
        # a loop whose read waits on each turn
        li      $t4, 20
3:      divu    $zero, $t4, $a2
        addiu   $t4, $t4, -1
        mfhi    $t5
        addu    $v0, $v0, $t5
        bne     $t4, $zero, 3b
        nop
        lw      $t9, 0x1100($t0)
        sw      $t9, 0($s1)
        # a run starting off a line start in a load's window (after an
        # instruction off a run), the read in it waiting with the devices
        # due on some turns, a second operation after it in the run
        li      $t4, 40
        .align  4
4:      addiu   $t4, $t4, -1
        addiu   $t1, $t1, 1
        addiu   $a1, $a1, 3
        lw      $t2, 0($s2)
        swl     $t3, 0x108($s0)
        mult    $t2, $a2
        mflo    $v1
        mult    $a1, $a2
        mflo    $t5
        addu    $v0, $v0, $v1
        bne     $t4, $zero, 4b
        addu    $v0, $v0, $t5
        lw      $t9, 0x1100($t0)
        sw      $t9, 4($s1)
        # a divide read at a line's start with only register steps and a
        # multiply after it in its run, to the run's end in that line: the
        # multiply's set and the run's end after the divide's wait, the
        # devices due in it on some turns
        li      $t4, 4
        .align  4
        nop
        nop
        nop
5:      divu    $zero, $t4, $a2
        mfhi    $t5
        mult    $t5, $a2
        bne     $t4, $zero, 5b
        addiu   $t4, $t4, -1
        mflo    $t6
        addu    $v0, $v0, $t6
        lw      $t9, 0x1100($t0)
        sw      $t9, 8($s1)
        addiu   $s1, $s1, 4
        # a fault between two operations of a run meets the first one's
        # hi and lo
        hilo_after hl_fault, 8
        hilo_after hl_fault_mthi, 16
        addiu   $s1, $s1, 24
        jal     size_edges
        nop

        sw      $zero, 0x1124($t0)           # counter 2 off
        sw      $zero, 0x1074($t0)
        sw      $t1, 0x104($s0)
        lw      $ra, 4($sp)
        addiu   $sp, $sp, 8
        jr      $ra
        nop

# a divide whose results a second one in the run replaces, with a
# misaligned store between whose address error the handler takes (it
# resumes at the return)
hl_fault:
        la      $t1, 1f
        sw      $t1, 0x17C($s0)
        li      $a1, 1000
        li      $a2, 7
        div     $zero, $a1, $a2
        sw      $a1, 0x17A($s0)              # misaligned: address error
        divu    $zero, $a2, $a1              # not reached
1:      jr      $ra
        nop
# the same where MTHI wrote over the first one's hi before the store
hl_fault_mthi:
        la      $t1, 1f
        sw      $t1, 0x17C($s0)
        multu   $a1, $a2
        mthi    $a2
        sw      $a1, 0x17A($s0)              # misaligned: address error
        divu    $zero, $a2, $a1              # not reached
1:      jr      $ra
        nop

# a multiply read at once, by operands on each side of the sizes where
# its latency steps (signed from both signs)
size_edges:
        .irp a, 0x7FF, 0x800, 0xFFFFF, 0x100000, -0x800, -0x801, -0x1000, -0x100000, -0x100001, -0x200000
        at_distance mult, \a, 3, 0, mflo
        .endr
        .irp a, 0x7FF, 0x800, 0xFFFFF, 0x100000
        at_distance multu, \a, 3, 0, mfhi
        .endr
        jr      $ra
        nop

# the operands' cases, each in functions of their own
        distances 0, mult, 3, 5, mflo
        distances 1, mult, 0x800, 7, mfhi
        distances 2, mult, 0x100000, 9, mflo
        distances 3, mult, -3, 11, mfhi
        distances 4, mult, -0x100001, 13, mflo
        distances 5, multu, 0xFFFFFFFF, 15, mfhi
        distances 6, multu, 0x7FF, 17, mflo
        distances 7, sdiv, 1000003, 7, mflo
        distances 8, sdiv, -1000003, 0, mfhi
        distances 9, udiv, 0xFFFFFFF1, 13, mfhi

        .data
        .align 2
data:
        .word 0x11223344, 0x55667788
