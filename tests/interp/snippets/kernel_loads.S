# Loads run from the kernel area (first 64 KiB): their results arrive one
# instruction late. a0 = data address.
        .set noreorder
        .set noat
        .text
        .globl kl_delay, kl_lwl_slot, kl_same, kl_two_diff, kl_two_same, kl_end
# v0 sees t0's old value, v1 the loaded one
kl_delay:
        lw      $t0, 0($a0)
        addu    $v0, $t0, $zero
        addu    $v1, $t0, $zero
        j       kl_end
        nop
# LWL in the load's delay slot merges into the loaded value
kl_lwl_slot:
        lw      $t0, 0($a0)
        lwl     $t0, 5($a0)
        nop
        addu    $v0, $t0, $zero
        j       kl_end
        nop
# memory already holds t0's value
kl_same:
        lw      $t0, 0($a0)
        j       kl_end
        nop
# different registers: the first is committed when the second is armed
kl_two_diff:
        lw      $t0, 0($a0)
        lw      $t1, 4($a0)
        addu    $v0, $t0, $t1
        addu    $v1, $t1, $zero
        j       kl_end
        nop
# same register: the first load is dropped
kl_two_same:
        lw      $t0, 0($a0)
        lw      $t0, 4($a0)
        addu    $v0, $t0, $zero
        addu    $v1, $t0, $zero
        j       kl_end
        nop
kl_end: nop
