# Main RAM's addressing by size, run translated and interpreted: a word,
# a pair of words off one base, a halfword and a byte stored at 0x230000
# up and read back there and at 0x30000 up, where the 2 MiB size mirrors
# them and the 8 MiB size has cells of its own. Results go to 0x1F0000.
        .set noreorder
        .set noat
        .section .text.start, "ax"
        .globl _start
_start:
        lui     $s0, 0x001F
        lui     $t0, 0x8003                  # 0x80030000
        lui     $t1, 0x8023                  # 0x80230000

        li      $t2, 0x11111111
        sw      $t2, 0x10($t0)
        li      $t3, 0x22222222
        sw      $t3, 0x10($t1)
        lw      $t4, 0x10($t0)
        lw      $t5, 0x10($t1)
        sw      $t4, 0x00($s0)
        sw      $t5, 0x04($s0)

        sw      $t3, 0x20($t1)               # stores off one base
        sw      $t2, 0x24($t1)
        lw      $t4, 0x20($t0)               # loads off one base
        lw      $t5, 0x24($t0)
        lw      $t6, 0x20($t1)
        lw      $t7, 0x24($t1)
        sw      $t4, 0x08($s0)
        sw      $t5, 0x0C($s0)
        sw      $t6, 0x10($s0)
        sw      $t7, 0x14($s0)

        li      $t2, 0xA5C3
        sh      $t2, 0x32($t1)
        li      $t3, 0x5A
        sb      $t3, 0x35($t1)
        lhu     $t4, 0x32($t0)
        lbu     $t5, 0x35($t0)
        lhu     $t6, 0x32($t1)
        lbu     $t7, 0x35($t1)
        sw      $t4, 0x18($s0)
        sw      $t5, 0x1C($s0)
        sw      $t6, 0x20($s0)
        sw      $t7, 0x24($s0)
        jr      $ra
        move    $v0, $zero
