# The kernel calls the kernel test programs make, through the A0/B0/C0
# vectors, and the system calls (kcalls.h has their C side).
        .set noreorder
        .text
#include "kcall.inc"
        KCALL   FlushCache, 0xA0, 0x44
        KCALL   SetConf, 0xA0, 0x9C
        KCALL   GetConf, 0xA0, 0x9D
        KCALL   _card_info, 0xA0, 0xAB
        KCALL   _card_load, 0xA0, 0xAC
        KCALL   GetSystemInfo, 0xA0, 0xB4
        KCALL   SysMalloc, 0xB0, 0x00
        KCALL   SysFree, 0xB0, 0x01
        KCALL   SetRCnt, 0xB0, 0x02
        KCALL   GetRCnt, 0xB0, 0x03
        KCALL   StartRCnt, 0xB0, 0x04
        KCALL   StopRCnt, 0xB0, 0x05
        KCALL   ResetRCnt, 0xB0, 0x06
        KCALL   DeliverEvent, 0xB0, 0x07
        KCALL   OpenEvent, 0xB0, 0x08
        KCALL   CloseEvent, 0xB0, 0x09
        KCALL   WaitEvent, 0xB0, 0x0A
        KCALL   TestEvent, 0xB0, 0x0B
        KCALL   EnableEvent, 0xB0, 0x0C
        KCALL   DisableEvent, 0xB0, 0x0D
        KCALL   OpenThread, 0xB0, 0x0E
        KCALL   CloseThread, 0xB0, 0x0F
        KCALL   ChangeThread, 0xB0, 0x10
        KCALL   InitPAD, 0xB0, 0x12
        KCALL   StartPAD, 0xB0, 0x13
        KCALL   StopPAD, 0xB0, 0x14
        KCALL   PadInitAndStart, 0xB0, 0x15
        KCALL   PadGetButtons, 0xB0, 0x16
        KCALL   ReturnFromException, 0xB0, 0x17
        KCALL   ResetEntryInt, 0xB0, 0x18
        KCALL   HookEntryInt, 0xB0, 0x19
        KCALL   UnDeliverEvent, 0xB0, 0x20
        KCALL   InitCARD, 0xB0, 0x4A
        KCALL   StartCARD, 0xB0, 0x4B
        KCALL   StopCARD, 0xB0, 0x4C
        KCALL   _card_write, 0xB0, 0x4E
        KCALL   _card_read, 0xB0, 0x4F
        KCALL   _new_card, 0xB0, 0x50
        KCALL   GetC0Table, 0xB0, 0x56
        KCALL   GetB0Table, 0xB0, 0x57
        KCALL   ChangeClearPAD, 0xB0, 0x5B
        KCALL   _card_status, 0xB0, 0x5C
        KCALL   _wait_card_status, 0xB0, 0x5D
        KCALL   SysEnqIntRP, 0xC0, 0x02
        KCALL   SysDeqIntRP, 0xC0, 0x03
        KCALL   ChangeClearRCnt, 0xC0, 0x0A

# kernel_call(vector, number, a0): any call, for numbers nobody serves
        .globl  kernel_call
kernel_call:
        move    $t1, $a1
        jr      $a0
        move    $a0, $a2

        .globl  EnterCriticalSection
EnterCriticalSection:
        li      $a0, 1
        syscall 0
        jr      $ra
        nop
        .globl  ExitCriticalSection
ExitCriticalSection:
        li      $a0, 2
        syscall 0
        jr      $ra
        nop
# syscall_number(n): a system call the kernel has no function for
        .globl  SystemCall
SystemCall:
        syscall 0
        jr      $ra
        nop

# reserved_instruction(): a MIPS32r2 wsbh, which the R3000A does not have,
# at reserved_word (not the first word: a dispatch to a reserved word is
# refused as no code at all)
        .globl  reserved_instruction
        .globl  reserved_word
reserved_instruction:
        nop
reserved_word:
        .word   0x7C0410A0
        jr      $ra
        nop
