# The same load as kl_delay, in game RAM: the result is visible at once.
        .set noreorder
        .set noat
        .text
        .globl gl_delay
gl_delay:
        lw      $t0, 0($a0)
        addu    $v0, $t0, $zero
        addu    $v1, $t0, $zero
        jr      $ra
        nop
