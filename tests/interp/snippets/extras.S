# Precise slicing and guest spans. The host rows live in clean RAM at
# 0x80050000 (a0 * 8 + 1 into v0) and 0x80050010 (raises interrupt line 0).
        .set noreorder
        .set noat
        .text
        .globl slice_block, slice_irq_at, slice_block_end
        .globl span_call, span_call_ret, span_call_end
        .globl span_leave, span_leave_end, span_far
        .globl span_zero, span_zero_end, span_unsup, span_unsup_end
        .globl span_raise, span_raise_ret, span_raise_end
        .globl ls_block, ls_block_leader, ls_func, ls_func_ret

# t1 = I_MASK address, t0 = the mask value; the store unmasks a pending line.
slice_block:
        addiu   $v0, $zero, 1
        addiu   $v0, $v0, 1
        sw      $t0, 0($t1)
slice_irq_at:
        addiu   $v0, $v0, 1
        addiu   $v0, $v0, 1
slice_block_end:
        jr      $ra
        nop

span_call:
        addiu   $v0, $zero, 3
        jal     0x80050000
        addiu   $a0, $zero, 2
span_call_ret:
        addiu   $v0, $v0, 1
        beq     $zero, $zero, 1f
        nop
        addiu   $v0, $v0, 100
1:      addiu   $v0, $v0, 2
span_call_end:
        nop

span_leave:
        j       span_far
        nop
span_leave_end:
        nop
span_far:
        jr      $ra
        nop

span_zero:
        jr      $zero
        nop
span_zero_end:
        nop

span_unsup:
        .word   0x7C000000
span_unsup_end:
        nop

span_raise:
        jal     0x80050010
        nop
span_raise_ret:
        addiu   $v0, $zero, 9
span_raise_end:
        nop

# Lock-step fixtures: a block that loads, adds and stores (a0 = buffer),
# and a function doing the same and returning.
ls_block:
        lw      $t0, 0($a0)
        addiu   $t0, $t0, 5
        sw      $t0, 4($a0)
        sh      $t0, 8($a0)
ls_block_leader:
        nop
ls_func:
        lw      $t0, 0($a0)
        addiu   $t0, $t0, 5
        sw      $t0, 4($a0)
        jr      $ra
        addiu   $v0, $t0, 1
ls_func_ret:
        nop
