        .set noreorder
        .set noat
        .text
        .globl spin, spin_loop
spin:   nop
spin_loop:
        b       spin_loop
        addiu   $v0, $v0, 1
