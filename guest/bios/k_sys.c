/* The kernel's small services: TTY output, the line an unserved kernel call
   prints (once per table and number), GetSystemInfo, SystemError, the
   instruction cache flush, GetB0Table/GetC0Table, and the loop a thread
   stops in when the kernel gives up on it. */
#include "kernel.h"

/* Serial TTY transmit register of the expansion-2 DUART. */
#define TTY_TX IO8(0xBF802023)
#define CACHE_CTRL IO32(0xFFFE0130)
#define CACHE_CTRL_NORMAL 0x0001E988u
#define CACHE_CTRL_TAG_TEST 0x00000804u
#define KERNEL_DATE 0x20240601u /* the kernel's BCD date, as GetSystemInfo(0) gives it */

static const char k_version[] = "Kelvanite stand-in BIOS kernel";

static struct {
    u32 told[3][8]; /* unserved numbers said, A0/B0/C0, 256 each */
    u32 told_past[3];
} k;

int k_putchar(int c)
{
    TTY_TX = (u8)c;
    return c;
}

void k_print(const char* s)
{
    while (*s)
        k_putchar(*s++);
}

int k_puts(const char* s)
{
    k_print(s);
    k_putchar('\n');
    return 0;
}

void k_print_hex(u32 v, int digits)
{
    for (int i = 4 * (digits - 1); i >= 0; i -= 4)
        k_putchar("0123456789ABCDEF"[(v >> i) & 15]);
}

/* "kelvanite bios: no kernel call B0h:5Ah" once per number; -1 back */
int k_unserved(u32 table, u32 number)
{
    const u32 t = table == 0xA0 ? 0 : table == 0xB0 ? 1 : 2;
    if (number < 256) {
        u32* w = &k.told[t][number >> 5];
        const u32 bit = 1u << (number & 31);
        if (*w & bit)
            return -1;
        *w |= bit;
    } else {
        if (k.told_past[t])
            return -1;
        k.told_past[t] = 1;
    }
    k_print("kelvanite bios: no kernel call ");
    k_print_hex(table, 2);
    k_print("h:");
    k_print_hex(number, number < 256 ? 2 : 8);
    k_print("h\n");
    return -1;
}

void k_park(void)
{
    for (;;)
        ;
}

/* A0h B4h: 0 the kernel's date, 2 its version text, 5 the RAM size in
   KiB; 0 for the rest */
u32 k_get_system_info(u32 index)
{
    switch (index) {
    case 0:
        return KERNEL_DATE;
    case 2:
        return KSEG0(k_version);
    case 5:
        return 0x800;
    default:
        return 0;
    }
}

/* A0h A1h: the console stops here; this thread does, saying why */
void k_system_error(u32 type, u32 code)
{
    k_print("kelvanite bios: SystemError ");
    k_print_hex(type, 2);
    k_putchar(' ');
    k_print_hex(code, 8);
    k_putchar('\n');
    k_park();
}

/* A0h 44h: every instruction-cache line invalidated by isolated stores in
   tag-test mode, interrupts off meanwhile */
void k_flush_cache(void)
{
    const u32 sr = k_irq_off();
    const u32 ctrl = CACHE_CTRL;
    CACHE_CTRL = CACHE_CTRL_TAG_TEST;
    __asm__ volatile("mtc0 %0, $12" : : "r"((sr & ~1u) | 0x10000u));
    for (u32 a = 0; a < 0x1000; a += 16)
        *(volatile u32*)(0x80000000u + a) = 0;
    __asm__ volatile("mtc0 %0, $12\n\tnop" : : "r"(sr & ~1u));
    CACHE_CTRL = ctrl ? ctrl : CACHE_CTRL_NORMAL;
    k_irq_restore(sr);
}

/* B0h 56h, 57h */
u32 k_get_c0_table(void) { return KSEG0(KV_C0_TABLE); }
u32 k_get_b0_table(void) { return KSEG0(KV_B0_TABLE); }
