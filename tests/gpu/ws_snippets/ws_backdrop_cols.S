# The column range of a scrolling backdrop: camera x (scratchpad halfword
# 0x1F800176) / 80 by the multiply-high idiom, then the first and last
# column as two add-immediates; returns first << 16 | last.
        .set noreorder
        .set noat
        .text
        .globl bd_entry, bd_first, bd_last, bd2_entry, bd2_first, bd2_last
bd_entry:
        lui     $t0, 0x1F80
        lh      $t1, 0x176($t0)
        lui     $t2, 0x6666
        ori     $t2, $t2, 0x6667
        mult    $t1, $t2
        mfhi    $t3
        sra     $t4, $t3, 5
bd_first:
        addiu   $s1, $t4, -1
bd_last:
        addiu   $s2, $t4, 5
        sll     $v0, $s1, 16
        jr      $ra
        or      $v0, $v0, $s2
# the larger immediate first in code order
bd2_entry:
        lui     $t0, 0x1F80
        lh      $t1, 0x176($t0)
        lui     $t2, 0x6666
        ori     $t2, $t2, 0x6667
        mult    $t2, $t1
        mfhi    $t3
        sra     $t4, $t3, 5
bd2_first:
        addiu   $s1, $t4, 5
bd2_last:
        addiu   $s2, $t4, -1
        jr      $ra
        nop
