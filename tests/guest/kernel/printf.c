/* printf (A0h 3Fh): every conversion with its flags, widths and
   precisions, and what happens to conversions the console's printf does
   not know; the fourth argument of each case is on the stack. What printf hands the kernel's putchar is caught by putting a
   function of this program into putchar's entry of the A0h table for the
   length of one call. */
#include "klib.h"
#include "../../../guest/bios/layout.h"

#define PUTCHAR_ENTRY ((volatile u32*)(0x80000000u | (KV_A0_TABLE + 4 * 0x3C)))

static char caught[128];
static int caught_len;

static int catch_putchar(int c)
{
    if (caught_len < (int)sizeof caught - 1)
        caught[caught_len++] = (char)c;
    return c;
}

typedef struct {
    const char* fmt;
    u32 a, b, c, d;
    const char* want;
} Case;

#define S(p) ((u32)(p))

static const Case cases[] = {
    {"plain text", 0, 0, 0, 0, "plain text"},
    {"%d|%i", 0, 123, 0, 0, "0|123"},
    {"%d", (u32)-42, 0, 0, 0, "-42"},
    {"%d", 0x80000000u, 0, 0, 0, "-2147483648"},
    {"%5d|%-5d|", 42, 42, 0, 0, "   42|42   |"},
    {"%05d|%+d|% d|%+d", (u32)-42, 5, 5, (u32)-5, "-0042|+5| 5|-5"},
    {"%.3d|%.0d|%8.3d|%08.3d", 7, 0, (u32)-7, 7, "007||    -007|     007"},
    {"%-+6d|", 9, 0, 0, 0, "+9    |"},
    {"%u|%u", 0xFFFFFFFFu, 17, 0, 0, "4294967295|17"},
    {"%x|%X|%#x|%#X", 0xBEEF, 0xBEEF, 0x1F, 0x1F, "beef|BEEF|0x1f|0X1F"},
    {"%#x|%08x|%-6x|%.6x", 0, 0xAB, 0xAB, 0xAB, "0|000000ab|ab    |0000ab"},
    {"%#010x", 0xAB, 0, 0, 0, "0x000000ab"},
    {"%o|%#o|%#o|%#.0o", 8, 8, 0, 0, "10|010|0|0"},
    {"%p|%p", 0x80010000u, 0, 0, 0, "0x80010000|0x0"},
    {"%c%c|%3c|%-3c|", 'o', 'k', 'A', 'B', "ok|  A|B  |"},
    {"%s|%5s|%-5s|", S("abc"), S("abc"), S("abc"), 0, "abc|  abc|abc  |"},
    {"%.2s|%7.2s|%.9s", S("abc"), S("xyz"), S("short"), 0, "ab|     xy|short"},
    {"%s", 0, 0, 0, 0, "(null)"},
    {"%*d|%-*d|", 6, 42, 3, 7, "    42|7  |"},
    {"%*d|%.*s", (u32)-4, 1, 1, S("xyz"), "1   |x"},
    {"%.*d", (u32)-1, 5, 0, 0, "5"},
    {"100%%|%5%", 0, 0, 0, 0, "100%|%"},
    {"%hd|%hx|%hu", 0x12345, 0x12345, 0xFFFFu, 0, "9029|2345|65535"},
    {"%ld|%lx|%lu", (u32)-1, 0xDEADBEEFu, 7, 0, "-1|deadbeef|7"},
    {"%D|%U|%O", (u32)-12, 12, 8, 0, "-12|12|10"},
    {"%d-%s-%c", 1, S("two"), '3', 0, "1-two-3"},
    /* no floating point: the character stands for itself, no argument used */
    {"%f|%d", 5, 0, 0, 0, "f|5"},
    {"%e%g%E%G|%d", 6, 0, 0, 0, "egEG|6"},
    {"%5q|%d", 7, 0, 0, 0, "q|7"},
    /* a lone % at the end stops the output */
    {"end%", 0, 0, 0, 0, "end"},
    {"end%-5", 0, 0, 0, 0, "end"},
};

int main(void)
{
    kt_begin("printf");
    for (u32 i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case* c = &cases[i];
        const u32 kept = *PUTCHAR_ENTRY;
        caught_len = 0;
        *PUTCHAR_ENTRY = (u32)catch_putchar;
        const int n = bios_printf(c->fmt, c->a, c->b, c->c, c->d);
        *PUTCHAR_ENTRY = kept;
        caught[caught_len] = 0;
        kt_expect_str(c->fmt, caught, c->want);
        kt_expect("count", (u32)n, (u32)kt_strlen(c->want));
    }
    /* a null format prints nothing */
    kt_expect("null format", (u32)bios_printf(0), 0);
    /* and the real path: this line reaches the TTY through the kernel */
    kt_expect("tty line", (u32)bios_printf("printf reaches the tty: %d %s\n", 42, "ok"), 30);
    return kt_done();
}
