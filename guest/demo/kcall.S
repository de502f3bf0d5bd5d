# Kernel calls the demo uses, through the A0/B0 vectors.
        .set noreorder
        .text
#include "kcall.inc"
        KCALL   k_puts, 0xA0, 0x3E
        KCALL   k_open_event, 0xB0, 0x08
        KCALL   k_wait_event, 0xB0, 0x0A
        KCALL   k_enable_event, 0xB0, 0x0C
