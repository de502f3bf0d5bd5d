/* Geometry coprocessor access: register moves and the four commands the
   demo runs. Each read is followed by a nop for the R3000A's load delay. */
#ifndef DEMO_GTE_H
#define DEMO_GTE_H

#define GTE_SET_DATA(reg, v) __asm__ volatile("mtc2 %0, $" #reg "\n\tnop" : : "r"(v))
#define GTE_SET_CTRL(reg, v) __asm__ volatile("ctc2 %0, $" #reg "\n\tnop" : : "r"(v))
#define GTE_GET_DATA(reg, out) __asm__ volatile("mfc2 %0, $" #reg "\n\tnop" : "=r"(out))

#define GTE_RTPT() __asm__ volatile("nop\n\tnop\n\tc2 0x0280030")
#define GTE_NCLIP() __asm__ volatile("nop\n\tnop\n\tc2 0x1400006")
#define GTE_AVSZ3() __asm__ volatile("nop\n\tnop\n\tc2 0x158002D")
#define GTE_NCDS() __asm__ volatile("nop\n\tnop\n\tc2 0x0E80413")

#endif
