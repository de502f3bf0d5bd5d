# Guest code the overlay fixture modules were "compiled" from: three small
# functions 32 bytes apart, linked at 0x80100000. The fixture manifests hold
# the CRC-32 of these bytes.
        .set noreorder
        .set noat
        .text
        .globl fn_a, fn_b, fn_c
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
