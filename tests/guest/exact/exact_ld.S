# Load-delay probes, linked into the kernel area where the interpreter
# delays loads by one instruction: the delay slot's own write to the loaded
# register wins, a second load to it in the slot replaces the first, and a
# JR whose unused rd field names the register leaves the load alone. The
# address of ld_fault, which the test calls, is left at 0x1F0090.
        .set noreorder
        .set noat
        .section .text.start, "ax"
        .globl _start
_start:
        lui     $s0, 0x001F
        bnez    $s0, 0f                      # always taken: the call is there so that
        nop                                  # ld_fault is translated as a function
        jal     ld_fault
        nop
0:
        la      $t5, data
        li      $t0, 0
        lw      $t0, 0($t5)                  # 0x11111111 ...
        li      $t0, 0x77                    # ... is dropped: the slot writes t0 itself
        nop
        sw      $t0, 0x80($s0)
        li      $t1, 0x22222222
        lw      $t1, 0($t5)                  # 0x11111111 ...
        lw      $t1, 4($t5)                  # ... replaced by 0x22222222, the value t1 held
        nop
        sw      $t1, 0x84($s0)
        move    $t8, $s0
        la      $t2, 1f
        li      $s0, 0
        lw      $s0, 8($t5)                  # 0x33333333 in flight ...
        .word   0x01408008                   # ... jr t2 with rd = s0: no write of s0
        nop
1:      sw      $s0, 0x88($t8)
        move    $s0, $t8
        la      $t0, ld_fault
        sw      $t0, 0x90($s0)
        jr      $ra
        nop

# A load that faults writes no register: the load in flight to it still
# lands (translated code takes loads at once, so there the faulting load
# just leaves the register). The handler resumes at the caller's return
# point.
ld_fault:
        lui     $t8, 0x001F
        sw      $ra, 0x17C($t8)
        la      $t5, data
        lw      $sp, 12($t5)                 # 0x44444444 in flight ...
        lw      $sp, 1($zero)                # ... AdEL
        break   3                            # never reached

data:
        .word   0x11111111, 0x22222222, 0x33333333, 0x44444444
