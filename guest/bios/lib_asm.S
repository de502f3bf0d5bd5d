# The ROM library's assembly: the kernel services it calls through the
# vectors (function number in t1, as a program calls them), setjmp/longjmp
# (SaveState/RestoreState), and Exec's run of a loaded program.
#include "layout.h"
#include "jmpbuf.h"

        .set noreorder
        .set noat
        .text

        .macro  KCALL name, vector, number
        .globl  \name
\name:
        li      $t2, \vector
        jr      $t2
        li      $t1, \number
        .endm

        KCALL   kcall_flush_cache, 0xA0, 0x44
        KCALL   kcall_deliver_event, 0xB0, 0x07
        KCALL   kcall_card_write, 0xB0, 0x4E
        KCALL   kcall_card_read, 0xB0, 0x4F
        KCALL   kcall_card_allow_new, 0xB0, 0x50
        KCALL   kcall_card_status, 0xB0, 0x5C

# setjmp(buf): ra, sp, fp, s0-s7, gp; answers 0.
        .globl  lib_setjmp
lib_setjmp:
        JMPBUF_SAVE $a0
        jr      $ra
        move    $v0, $zero

# longjmp(buf, value): back to setjmp's caller, setjmp answering value.
        .globl  lib_longjmp
lib_longjmp:
        JMPBUF_LOAD $a0
        jr      $ra
        move    $v0, $a1

# exec_run(header, argc, argv): the loaded program's BSS cleared, its stack
# set when the header names one, its gp, then a call of its entry with argc
# and argv. The caller's sp, fp, gp, ra and s0 are kept in the header (as
# the console keeps them) and come back when the program returns; the
# program's v0 is the answer.
        .globl  exec_run
exec_run:
        lw      $t0, 0x18($a0)               # b_addr
        lw      $t1, 0x1C($a0)               # b_size
        srl     $t1, $t1, 2
1:      beq     $t1, $zero, 2f
        addiu   $t1, $t1, -1
        sw      $zero, 0($t0)
        b       1b
        addiu   $t0, $t0, 4
2:      sw      $sp, 0x28($a0)
        sw      $fp, 0x2C($a0)
        sw      $gp, 0x30($a0)
        sw      $ra, 0x34($a0)
        sw      $s0, 0x38($a0)
        move    $s0, $a0
        lw      $t0, 0x20($a0)               # s_addr
        lw      $t1, 0x24($a0)               # s_size
        beq     $t0, $zero, 3f
        addu    $t0, $t0, $t1
        move    $sp, $t0
        move    $fp, $t0
3:      lw      $gp, 0x04($s0)               # gp0
        lw      $t9, 0x00($s0)               # pc0
        move    $a0, $a1
        jalr    $t9
        move    $a1, $a2
        lw      $sp, 0x28($s0)
        lw      $fp, 0x2C($s0)
        lw      $gp, 0x30($s0)
        lw      $ra, 0x34($s0)
        lw      $s0, 0x38($s0)
        jr      $ra
        nop

# LoadExec(path, stack base, stack size): runs loadexec_body on the
# library's own stack; it comes back only when the program could not be
# loaded, and LoadExec then answers 0 on the caller's stack.
        .globl  lib_load_exec
lib_load_exec:
        move    $t0, $sp
        lui     $sp, %hi(0x80000000 + KV_LIB_DATA + KV_LIB_DATA_SIZE - 24)
        addiu   $sp, $sp, %lo(0x80000000 + KV_LIB_DATA + KV_LIB_DATA_SIZE - 24)
        sw      $t0, 16($sp)                 # above the callee's argument slots
        sw      $ra, 20($sp)
        jal     loadexec_body
        nop
        lw      $ra, 20($sp)
        lw      $sp, 16($sp)
        jr      $ra
        move    $v0, $zero
