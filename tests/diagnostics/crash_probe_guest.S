# The crash probe's guest. The word at 0x1F0000 picks what it does:
# 1: a BREAK (a fatal guest trap);
# 2: waits for three VBlanks, then masks every interrupt and spins on one
#    branch: no store, no call, no further VBlank seen by the guest.
        .set noreorder
        .set noat
        .section .text.start, "ax"
        .globl _start
_start:
        lui     $s0, 0x001F
        lw      $t0, 0($s0)
        li      $t1, 1
        bne     $t0, $t1, 1f
        nop
        break   0x123
1:      lui     $s1, 0x1F80                  # I/O page
        li      $s2, 3
2:      lw      $t2, 0x1070($s1)             # I_STAT
        nop
        andi    $t2, $t2, 1
        beq     $t2, $zero, 2b
        nop
        li      $t1, 0xFFFFFFFE
        sw      $t1, 0x1070($s1)             # acknowledge VBlank
        addiu   $s2, $s2, -1
        bne     $s2, $zero, 2b
        nop
        sw      $zero, 0x1074($s1)           # I_MASK: nothing
3:      b       3b
        nop
