# Load-delay probes, linked into the kernel area where the interpreter
# delays loads by one instruction: the delay slot's own write to the loaded
# register wins, and a second load to it in the slot replaces the first.
        .set noreorder
        .set noat
        .section .text.start, "ax"
        .globl _start
_start:
        lui     $s0, 0x001F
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
        jr      $ra
        nop
data:
        .word   0x11111111, 0x22222222
