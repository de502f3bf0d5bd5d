# Guest code the overlay fixture modules were "compiled" from: small
# functions 32 bytes apart, linked at 0x80100000 (fn_d reads an I/O
# register). The fixture manifests hold
# the CRC-32 of these bytes.
        .set noreorder
        .set noat
        .text
        .globl fn_a, fn_b, fn_c, fn_d
fn_a:
        addiu   $v0, $zero, 1
        jr      $ra
        addiu   $v0, $v0, 1
        nop
        .org    0x20
fn_b:
        addiu   $v0, $zero, 2
        jr      $ra
        nop
        nop
        .org    0x40
fn_c:
        addiu   $v0, $zero, 3
        jr      $ra
        nop
        nop
        .org    0x60
fn_d:
        lui     $t0, 0x1F80
        lw      $v0, 0x1070($t0)
        jr      $ra
        nop
