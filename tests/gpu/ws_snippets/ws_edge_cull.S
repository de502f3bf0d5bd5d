# Objects culled at the screen edges, the way games test projected x
# before they queue a primitive.
        .set noreorder
        .set noat
        .text
        .globl ec_visible, ec_draw, ec_left, ec_right

# ec_visible(x in a0, y in a1): 1 when on screen. The width compare in the
# branch's delay slot and the height compare beside it mark a screen cull.
ec_visible:
        bltz    $a0, 1f
        slti    $t0, $a0, 320
        beq     $t0, $zero, 1f
        nop
        slti    $t1, $a1, 241
        beq     $t1, $zero, 1f
        nop
        jr      $ra
        addiu   $v0, $zero, 1
1:      jr      $ra
        addiu   $v0, $zero, 0

# ec_draw(list of x words in a0, count in a1, colour in a2): a 16 x 16 flat
# quad at (x, 100) through GP0 for each object whose x passes both edges.
ec_draw:
        lui     $t9, 0x1F80
        lui     $t8, 0x2800
        or      $t8, $t8, $a2
2:      beq     $a1, $zero, 9f
        nop
        lw      $t0, 0($a0)
        addiu   $a0, $a0, 4
        addiu   $a1, $a1, -1
ec_left:
        bltz    $t0, 2b
        nop
ec_right:
        slti    $t1, $t0, 320
        beq     $t1, $zero, 2b
        nop
        sw      $t8, 0x1810($t9)
        andi    $t3, $t0, 0xFFFF
        addiu   $t6, $t0, 16
        andi    $t6, $t6, 0xFFFF
        lui     $t4, 100
        or      $t5, $t4, $t3
        sw      $t5, 0x1810($t9)
        or      $t5, $t4, $t6
        sw      $t5, 0x1810($t9)
        lui     $t4, 116
        or      $t5, $t4, $t3
        sw      $t5, 0x1810($t9)
        or      $t5, $t4, $t6
        b       2b
        sw      $t5, 0x1810($t9)
9:      jr      $ra
        nop
