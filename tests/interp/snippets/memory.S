# Loads and stores; a0 = address, a1 = value / register preset.
        .set noreorder
        .set noat
        .text
        .globl lwl_lwr_pair, lwl_only, lwr_only, swl_swr_pair, swl_only, swr_only, sized_loads, sized_stores
lwl_lwr_pair:
        lwl     $v0, 3($a0)
        lwr     $v0, 0($a0)
        jr      $ra
        nop
lwl_only:
        move    $v0, $a1
        lwl     $v0, 0($a0)
        jr      $ra
        nop
lwr_only:
        move    $v0, $a1
        lwr     $v0, 0($a0)
        jr      $ra
        nop
swl_swr_pair:
        swl     $a1, 3($a0)
        swr     $a1, 0($a0)
        jr      $ra
        nop
swl_only:
        swl     $a1, 0($a0)
        jr      $ra
        nop
swr_only:
        swr     $a1, 0($a0)
        jr      $ra
        nop
sized_loads:
        lb      $v0, 0($a0)
        lbu     $v1, 0($a0)
        lh      $t0, 2($a0)
        lhu     $t1, 2($a0)
        lw      $t2, 4($a0)
        jr      $ra
        nop
sized_stores:
        sb      $a1, 0($a0)
        sh      $a1, 2($a0)
        sw      $a1, 4($a0)
        jr      $ra
        nop
