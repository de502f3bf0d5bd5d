# Bus and timing probes, run translated and interpreted: narrow stores to
# 32-bit I/O registers, expansion-2 reads, expansion-1 wait states by bus
# width, expansion-2 read times by width and delay/size, the serial ports'
# registers read whole, root counter 0 read right after a mode write and
# after a DMA transfer, the CPU time of GPU block DMA, and the scratchpad
# by each access width. Results go to 0x1F0000.
        .set noreorder
        .set noat
        .section .text.start, "ax"
        .globl _start
_start:
        addiu   $sp, $sp, -8
        sw      $ra, 4($sp)
        lui     $s0, 0x001F
        lui     $t0, 0x1F80                  # I/O page at 0x1F801000

        li      $t1, 0x12345678
        sb      $t1, 0x10E0($t0)             # DMA channel 6 MADR
        lw      $t2, 0x10E0($t0)
        sw      $t2, 0x00($s0)
        li      $t1, 0xCAFEBABE
        sh      $t1, 0x10E4($t0)             # DMA channel 6 BCR
        lw      $t2, 0x10E4($t0)
        sw      $t2, 0x04($s0)
        li      $t1, 0x1234
        sb      $t1, 0x1128($t0)             # counter 2 target
        lw      $t2, 0x1128($t0)
        sw      $t2, 0x08($s0)
        li      $t1, 0x070D
        sb      $t1, 0x1074($t0)             # I_MASK
        lw      $t2, 0x1074($t0)
        sw      $t2, 0x0C($s0)
        sw      $zero, 0x1074($t0)

        lw      $t2, 0x2000($t0)             # expansion 2: nothing answers
        sw      $t2, 0x10($s0)
        lbu     $t2, 0x2041($t0)
        sw      $t2, 0x14($s0)
        lhu     $t2, 0x3000($t0)
        sw      $t2, 0x18($s0)

        sw      $zero, 0x1104($t0)           # counter 0: system clock
        li      $t1, 0x0030                  # expansion 1: read delay 3, 8-bit bus
        sw      $t1, 0x1008($t0)
        jal     exp1_time                    # warms the cache: not recorded
        nop
        jal     exp1_time
        nop
        sw      $v0, 0x1C($s0)
        li      $t1, 0x1030                  # the same at 16 bits
        sw      $t1, 0x1008($t0)
        jal     exp1_time
        nop
        sw      $v0, 0x20($s0)

        jal     counter_after_mode
        nop

        lw      $t1, 0x10F0($t0)             # DPCR: channel 2 on
        ori     $t1, $t1, 0x0800
        sw      $t1, 0x10F0($t0)
        li      $a0, 0x00000201              # block mode from RAM, no start: nothing moves
        li      $a1, 0x00010001
        jal     gpu_block_time               # warms the cache: not recorded
        nop
        li      $a0, 0x00000201
        li      $a1, 0x00010001
        jal     gpu_block_time
        nop
        sw      $v0, 0x30($s0)
        li      $a0, 0x01000201              # started: one word
        li      $a1, 0x00010001
        jal     gpu_block_time
        nop
        sw      $v0, 0x34($s0)
        li      $a0, 0x01000201              # sixteen words
        li      $a1, 0x00010010
        jal     gpu_block_time
        nop
        sw      $v0, 0x38($s0)

        # expansion 2 reads of each width, its delay/size register at 0 and
        # at 0x21 (read delay 2, write delay 1), 8-bit bus
        sw      $zero, 0x101C($t0)
        addiu   $s1, $s0, 0x300              # warms the cache: not recorded
        jal     exp2_widths
        nop
        addiu   $s1, $s0, 0x40
        jal     exp2_widths
        nop
        li      $t1, 0x21
        sw      $t1, 0x101C($t0)
        addiu   $s1, $s0, 0x4C
        jal     exp2_widths
        nop

        # the serial ports' halfword registers read as words and halfwords
        li      $t1, 0x000D
        sh      $t1, 0x1048($t0)             # pad port mode
        li      $t1, 0x2000
        sh      $t1, 0x104A($t0)             # control: the second slot, nothing sent
        li      $t1, 0x0088
        sh      $t1, 0x104E($t0)             # baud rate
        lw      $t2, 0x1048($t0)
        sw      $t2, 0x58($s0)
        lw      $t2, 0x104C($t0)
        sw      $t2, 0x5C($s0)
        lhu     $t2, 0x104A($t0)
        sw      $t2, 0x60($s0)
        li      $t1, 0x004E
        sh      $t1, 0x1058($t0)             # serial port 1: mode,
        li      $t1, 0x0022
        sh      $t1, 0x105A($t0)             # control (DTR and RTS out),
        li      $t1, 0x1224
        sh      $t1, 0x105E($t0)             # baud rate
        lhu     $t2, 0x105E($t0)
        sw      $t2, 0x64($s0)
        lw      $t2, 0x1058($t0)
        sw      $t2, 0x68($s0)

        # counter 0 read after its mode write and a DMA transfer
        jal     counter_after_dma            # warms the cache: not recorded
        nop
        jal     counter_after_dma
        nop

        # the scratchpad, off plain RAM, by each width: loads widen as
        # their kind says, narrow stores write their bytes alone
        lui     $t4, 0x1F80
        li      $t1, 0x80FF8081
        sw      $t1, 0($t4)
        lb      $t2, 0($t4)
        nop
        sw      $t2, 0x78($s0)
        lbu     $t2, 0($t4)
        nop
        sw      $t2, 0x7C($s0)
        lh      $t2, 2($t4)
        nop
        sw      $t2, 0x80($s0)
        lhu     $t2, 2($t4)
        nop
        sw      $t2, 0x84($s0)
        sw      $zero, 4($t4)
        sw      $zero, 8($t4)
        li      $t1, 0x12345678
        sb      $t1, 5($t4)
        sh      $t1, 10($t4)
        lw      $t2, 4($t4)
        lw      $t3, 8($t4)
        sw      $t2, 0x88($s0)
        sw      $t3, 0x8C($s0)

        lw      $ra, 4($sp)
        addiu   $sp, $sp, 8
        jr      $ra
        nop

# Counter 0 cycles around one load of expansion 2 of each width, stored at
# s1 + 0, 4, 8.
        .macro  exp2_time name, load
\name:
        lui     $t4, 0x1F80
        nop
        nop
        nop
        nop
        lw      $t5, 0x1100($t0)
        \load   $t6, 0x2000($t4)
        lw      $t7, 0x1100($t0)
        nop
        subu    $v0, $t7, $t5
        jr      $ra
        andi    $v0, $v0, 0xFFFF
        .endm
        exp2_time exp2_byte, lbu
        exp2_time exp2_half, lhu
        exp2_time exp2_word, lw

exp2_widths:
        move    $s2, $ra
        jal     exp2_byte
        nop
        sw      $v0, 0($s1)
        jal     exp2_half
        nop
        sw      $v0, 4($s1)
        jal     exp2_word
        nop
        sw      $v0, 8($s1)
        jr      $s2
        nop

# Counter 0 read right after its mode write and a channel 2 block of one
# word: with nothing moved (the channel set up but not started), after its
# registers are set up and started, and after the wait for the channel to go
# idle. Results at 0x6C, 0x70, 0x74.
counter_after_dma:
        lw      $t1, 0x10F0($t0)             # DPCR: channel 2 on
        ori     $t1, $t1, 0x0800
        sw      $t1, 0x10F0($t0)
        lui     $t1, 0x001F
        ori     $t1, $t1, 0x0400
        li      $t2, 0x00010001
        li      $t3, 0x00000201
        li      $t9, 0x01000201
        nop
        nop
        sw      $zero, 0x1104($t0)
        sw      $t3, 0x10A8($t0)             # nothing to move
        lw      $t5, 0x1100($t0)
        sw      $t5, 0x6C($s0)
        nop
        nop
        sw      $zero, 0x1104($t0)
        sw      $t1, 0x10A0($t0)
        sw      $t2, 0x10A4($t0)
        sw      $t9, 0x10A8($t0)             # one word
        lw      $t5, 0x1100($t0)
        sw      $t5, 0x70($s0)
        nop
        nop
        sw      $zero, 0x1104($t0)
        sw      $t1, 0x10A0($t0)
        sw      $t2, 0x10A4($t0)
        sw      $t9, 0x10A8($t0)
        lui     $t2, 0x0100
3:      lw      $t3, 0x10A8($t0)
        nop
        and     $t3, $t3, $t2
        bne     $t3, $zero, 3b
        nop
        lw      $t5, 0x1100($t0)
        sw      $t5, 0x74($s0)
        jr      $ra
        nop

# v0 = counter 0 cycles around one word load of expansion 1.
exp1_time:
        lui     $t4, 0x1F00
        nop
        nop
        nop
        nop
        lw      $t5, 0x1100($t0)
        lw      $t6, 0($t4)
        lw      $t7, 0x1100($t0)
        nop
        subu    $v0, $t7, $t5
        jr      $ra
        andi    $v0, $v0, 0xFFFF

# Counter 0 read by the next load after its mode write, with 0, 1 and 2
# NOPs between; twice, so the recorded pass runs from a warm cache.
counter_after_mode:
        li      $t8, 2
1:      nop
        nop
        nop
        nop
        sw      $zero, 0x1104($t0)
        lw      $t5, 0x1100($t0)
        nop
        nop
        nop
        nop
        sw      $zero, 0x1104($t0)
        nop
        lw      $t6, 0x1100($t0)
        nop
        nop
        nop
        nop
        sw      $zero, 0x1104($t0)
        nop
        nop
        lw      $t7, 0x1100($t0)
        addiu   $t8, $t8, -1
        bne     $t8, $zero, 1b
        nop
        sw      $t5, 0x24($s0)
        sw      $t6, 0x28($s0)
        sw      $t7, 0x2C($s0)
        jr      $ra
        nop

# v0 = counter 0 cycles from a channel 2 CHCR write of a0 (BCR a1, words
# from 0x1F0400) until the channel reads idle.
gpu_block_time:
        lui     $t1, 0x001F
        ori     $t1, $t1, 0x0400
        sw      $t1, 0x10A0($t0)
        sw      $a1, 0x10A4($t0)
        nop
        nop
        nop
        nop
        lw      $t5, 0x1100($t0)
        sw      $a0, 0x10A8($t0)
2:      lw      $t3, 0x10A8($t0)
        lui     $t2, 0x0100
        and     $t3, $t3, $t2
        bne     $t3, $zero, 2b
        nop
        lw      $t6, 0x1100($t0)
        nop
        subu    $v0, $t6, $t5
        jr      $ra
        andi    $v0, $v0, 0xFFFF
