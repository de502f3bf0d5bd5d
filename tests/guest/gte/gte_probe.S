# Geometry coprocessor probes for comparing translated and interpreted
# runs. Each probe takes a 64-word register image at a0 (32 data words,
# then 32 control words), loads it, runs one coprocessor command and stores
# every register back to the image at a1. Probe k sits at 0x11000 + 64 * k
# with its command word 16 bytes in; the probe list ends where gte_load
# begins. gte_moves at 0x10800 loads the image at a0, runs a fixed sequence
# of register moves with the nine words at a2 and stores to a1.
        .set noreorder
        .set noat

        .macro  enter                   # a frame that keeps ra
        addiu   $sp, $sp, -8
        sw      $ra, 4($sp)
        .endm

        .macro  leave
        lw      $ra, 4($sp)
        nop
        addiu   $sp, $sp, 8
        jr      $ra
        nop
        .endm

        .macro  probe word
        .balign 64
        enter
        jal     gte_load
        nop
        c2      \word
        jal     gte_store
        nop
        leave
        .endm

        .section .text.start, "ax"
        .globl  _start
_start:                                 # makes every probe a call target
        enter
        jal     gte_moves
        nop
        .irp    k, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33
        jal     0x11000 + \k * 64
        nop
        .endr
        leave

        .org    0x800
gte_moves:
        enter
        jal     gte_load
        move    $a0, $a0
        move    $a0, $a2
        lw      $t0, 0($a0)
        nop
        mtc2    $t0, $15                # SXYP pushes the screen FIFO
        lw      $t0, 4($a0)
        nop
        mtc2    $t0, $15
        lwc2    $15, 8($a0)
        lw      $t0, 12($a0)
        nop
        mtc2    $t0, $28                # IRGB sets IR1..IR3
        lw      $t0, 16($a0)
        nop
        mtc2    $t0, $30                # LZCS
        lw      $t0, 20($a0)
        nop
        ctc2    $t0, $31                # FLAG
        lw      $t0, 24($a0)
        nop
        ctc2    $t0, $26                # H reads back sign-extended
        lw      $t0, 28($a0)
        nop
        mtc2    $t0, $9                 # IR1 changes ORGB
        lw      $t0, 32($a0)
        nop
        mtc2    $t0, $29                # ORGB and LZCR are read-only
        mtc2    $t0, $31
        jal     gte_store
        nop
        leave

        .org    0x1000
        probe   0x00080001              # RTPS
        probe   0x00080401              # RTPS lm
        probe   0x00000001              # RTPS without sf
        probe   0x00080030              # RTPT
        probe   0x00080430              # RTPT lm
        probe   0x01400006              # NCLIP
        probe   0x0008000C              # OP
        probe   0x0008040C              # OP lm
        probe   0x00080010              # DPCS
        probe   0x00080011              # INTPL
        probe   0x00080012              # MVMVA RT * V0 + TR
        probe   0x000AA012              # MVMVA LLM * V1 + BK
        probe   0x000D4412              # MVMVA LCM * V2 + FC, lm
        probe   0x0007E012              # MVMVA garbage matrix * IR, no translation, no sf
        probe   0x0001C012              # MVMVA RT * IR + FC, no sf
        probe   0x00080013              # NCDS
        probe   0x00000413              # NCDS lm, no sf
        probe   0x00080014              # CDP
        probe   0x00080016              # NCDT
        probe   0x0008001B              # NCCS
        probe   0x0008001C              # CC
        probe   0x0008001E              # NCS
        probe   0x0008041E              # NCS lm
        probe   0x00080020              # NCT
        probe   0x00080028              # SQR
        probe   0x00000028              # SQR without sf
        probe   0x00080029              # DPCL
        probe   0x0008002A              # DPCT
        probe   0x0158002D              # AVSZ3
        probe   0x0168002E              # AVSZ4
        probe   0x0008003D              # GPF
        probe   0x0008003E              # GPL
        probe   0x0000003E              # GPL without sf
        probe   0x0008003F              # NCCT

        .balign 64
gte_load:                               # a0: register image
        .irp    r, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 30
        lwc2    $\r, \r * 4($a0)
        .endr
        .irp    r, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31
        lw      $t0, 128 + \r * 4($a0)
        nop
        ctc2    $t0, $\r
        .endr
        jr      $ra
        nop

gte_store:                              # a1: register image
        .irp    r, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31
        swc2    $\r, \r * 4($a1)
        .endr
        .irp    r, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31
        cfc2    $t0, $\r
        nop
        sw      $t0, 128 + \r * 4($a1)
        .endr
        jr      $ra
        nop
