# Routines whose first instruction is a widescreen site; each returns its
# result in v0 (branches: 1 when taken).
        .set noreorder
        .set noat
        .text
        .globl s_slti, s_sltiu, s_bltz, s_bgez, s_bound, s_clip_edge, s_xclip, s_packed
        .globl s_sxy0, s_sxy1, s_sxy2, s_sxyc, s_nclip, s_masked, s_keep, s_negsub, s_lui
        .globl s_angle, s_cone, s_depth, s_plain_slti

s_slti: slti    $v0, $a0, 320
        jr      $ra
        nop
s_plain_slti:
        slti    $v0, $a0, 320
        jr      $ra
        nop
s_sltiu:
        sltiu   $v0, $a0, 320
        jr      $ra
        nop
s_bltz: bltz    $a0, 1f
        addiu   $v0, $zero, 0
        jr      $ra
        nop
1:      jr      $ra
        addiu   $v0, $zero, 1
s_bgez: bgez    $a0, 1f
        addiu   $v0, $zero, 0
        jr      $ra
        nop
1:      jr      $ra
        addiu   $v0, $zero, 1
s_bound:
        addiu   $v0, $zero, -8
        jr      $ra
        nop
s_clip_edge:
        lh      $v0, 0($a0)
        jr      $ra
        nop
s_xclip:
        lw      $v0, 0($a0)
        jr      $ra
        nop
s_packed:
        sltu    $v0, $a0, $a1
        jr      $ra
        nop
# the out-code of a triangle: packed screen points ANDed, bit 15 rejects
s_sxy0: and     $t0, $a0, $a1
s_sxy1: and     $t0, $t0, $a2
s_sxy2: and     $t0, $t0, $a3
s_sxyc: andi    $v0, $t0, 0x8000
        jr      $ra
        nop
# back-face branch on a normal-clip result
s_nclip:
        blez    $a0, 1f
        addiu   $v0, $zero, 0
        jr      $ra
        nop
1:      jr      $ra
        addiu   $v0, $zero, 1
s_masked:
        bne     $a0, $zero, 1f
        addiu   $v0, $zero, 0
        jr      $ra
        nop
1:      jr      $ra
        addiu   $v0, $zero, 1
s_keep: slt     $v0, $a0, $a1
        jr      $ra
        nop
s_negsub:
        subu    $v0, $zero, $a0
        jr      $ra
        nop
s_lui:  lui     $v0, 0xFFF8
        jr      $ra
        nop
s_angle:
        addiu   $v0, $zero, 512
        jr      $ra
        nop
s_cone: slt     $v0, $a0, $a1
        jr      $ra
        nop
s_depth:
        slti    $v0, $a0, 3000
        jr      $ra
        nop
# a collinear triangle through the geometry coprocessor: NCLIP gives 0,
# then the back-face branch on it (a0..a2 the points, a3 H)
        .globl s_nclip_run, s_nclip_site
s_nclip_run:
        ctc2    $a3, $26
        mtc2    $a0, $12
        mtc2    $a1, $13
        mtc2    $a2, $14
        addiu   $t0, $zero, 1000
        mtc2    $t0, $17
        mtc2    $t0, $18
        mtc2    $t0, $19
        nop
        .word   0x4A000006      # nclip
        mfc2    $a0, $24
        nop
s_nclip_site:
        blez    $a0, 1f
        addiu   $v0, $zero, 0
        jr      $ra
        nop
1:      jr      $ra
        addiu   $v0, $zero, 1
