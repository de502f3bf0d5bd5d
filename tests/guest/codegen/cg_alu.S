# Straight-line ALU code for the timing benchmark: a loop of 32 register-only
# instructions (no memory access, no multiply) run 20000 times; v0 is a
# checksum of the registers so translated and interpreted runs can be
# compared.
        .set noreorder
        .set noat
        .section .text.start, "ax"
        .globl _start
_start:
        lui     $t0, 0x1234
        ori     $t0, $t0, 0x5678
        li      $t1, 0x9ABC
        li      $t2, 3
        li      $t3, 0
        li      $t4, 0x7F
        li      $a0, 20000
1:      addu    $t3, $t3, $t0
        xor     $t5, $t3, $t1
        sll     $t6, $t5, 3
        srl     $t7, $t5, 5
        or      $t6, $t6, $t7
        subu    $t0, $t0, $t6
        addiu   $t1, $t1, 0x111
        and     $t7, $t1, $t4
        sllv    $t8, $t0, $t7
        srav    $t9, $t1, $t2
        nor     $t5, $t8, $t9
        slt     $t6, $t5, $t0
        sltu    $t7, $t0, $t5
        addu    $t3, $t3, $t6
        addu    $t3, $t3, $t7
        xori    $t8, $t3, 0x5A5A
        andi    $t9, $t8, 0xFF0F
        ori     $t2, $t9, 1
        andi    $t2, $t2, 7
        sra     $t6, $t3, 2
        srlv    $t7, $t0, $t2
        addu    $t0, $t0, $t7
        subu    $t1, $t1, $t6
        lui     $t8, 0x0101
        xor     $t0, $t0, $t8
        slti    $t9, $t3, 100
        sltiu   $t6, $t1, 0x4000
        addu    $t3, $t3, $t9
        addu    $t3, $t3, $t6
        addiu   $a0, $a0, -1
        bne     $a0, $zero, 1b
        addu    $t4, $t4, $t2
        xor     $v0, $t0, $t1
        xor     $v0, $v0, $t3
        jr      $ra
        xor     $v0, $v0, $t4
