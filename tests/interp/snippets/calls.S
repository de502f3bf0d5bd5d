# Calls out of interpreted code. The host-function row lives at 0x80050000
# (clean RAM, run by the dispatcher's tables).
        .set noreorder
        .set noat
        .text
        .globl call_host, call_host_ret, call_host_jalr, call_host_jalr_ret
call_host:
        move    $s0, $ra
        jal     0x80050000
        addiu   $a0, $zero, 5
call_host_ret:
        addiu   $v0, $v0, 1
        jr      $s0
        nop
# a0 = target
call_host_jalr:
        move    $s0, $ra
        jalr    $a0
        addiu   $a0, $zero, 5
call_host_jalr_ret:
        addiu   $v0, $v0, 1
        jr      $s0
        nop
