# The kernel call the foreign-disc program uses.
        .set noreorder
        .text
#include "kcall.inc"
        KCALL   k_putchar, 0xA0, 0x3C
