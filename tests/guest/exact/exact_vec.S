# The exception vector run as code, translated and interpreted: the program
# writes its own vector at 0x80 as a jump to its handler and takes a
# software interrupt and a reserved instruction through it. The handler
# counts each by its ExcCode (words from 0x1F0300) and returns to EPC for
# the interrupt, past the instruction (EPC + 4) for the reserved one. The
# harness's vector is put back at the end.
        .set noreorder
        .set noat
        .section .text.start, "ax"
        .globl _start
_start:
        lui     $s0, 0x001F
        lui     $s1, 0x8000
        lw      $s2, 0x80($s1)               # the harness's vector, kept
        lw      $s3, 0x84($s1)
        la      $t0, handler                 # j handler; nop
        sll     $t0, $t0, 4
        srl     $t0, $t0, 6
        lui     $t1, 0x0800
        or      $t0, $t0, $t1
        sw      $t0, 0x80($s1)
        sw      $zero, 0x84($s1)

        # software interrupt 0, enabled: taken at the next interrupt check
        mfc0    $s4, $12
        ori     $t2, $s4, 0x101
        mtc0    $t2, $12
        mfc0    $t3, $13
        nop
        ori     $t3, $t3, 0x100
        mtc0    $t3, $13
        li      $t4, 0x55
        b       1f
        nop
1:      sw      $t4, 0x340($s0)              # registers as the interrupt found them

        .word   0x7C0410A0                   # wsbh v0, a0: reserved, skipped by the handler
        li      $t5, 0x66
        sw      $t5, 0x344($s0)              # went on past it

        mtc0    $s4, $12
        sw      $s2, 0x80($s1)
        sw      $s3, 0x84($s1)
        jr      $ra
        nop

# At 0x10400, so that the jump's word read as a lui/addiu pair names no
# memory at all.
        .balign 0x400
handler:
        mfc0    $k0, $13
        lui     $k1, 0x001F
        andi    $k0, $k0, 0x7C               # ExcCode * 4
        addu    $k1, $k1, $k0
        lw      $k0, 0x300($k1)
        nop
        addiu   $k0, $k0, 1
        sw      $k0, 0x300($k1)
        mfc0    $k0, $13
        nop
        andi    $k1, $k0, 0x7C
        bne     $k1, $zero, 2f
        nop
        li      $k1, 0xFFFFFCFF              # an interrupt: the software request taken down
        and     $k0, $k0, $k1
        mtc0    $k0, $13
        mfc0    $k0, $14
        nop
        jr      $k0
        rfe
2:      mfc0    $k0, $14
        nop
        addiu   $k0, $k0, 4
        jr      $k0
        rfe
