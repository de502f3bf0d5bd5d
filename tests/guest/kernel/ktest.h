/* Self-checks for the kernel test programs: every failed check prints one
   "KTEST <name> FAIL <case> ..." line, kt_done() prints "KTEST <name> PASS"
   when none failed. Output goes through A0h 3Ch putchar alone, so a test
   of the C library's printf never depends on printf. */
#ifndef KTEST_H
#define KTEST_H

typedef unsigned int u32;

static inline int kt_putchar(int c)
{
    register int a0 __asm__("$4") = c;
    register int v0 __asm__("$2");
    __asm__ volatile("li $9, 0x3C\n\tjalr %1\n\tnop"
                     : "=r"(v0)
                     : "r"(0xA0), "r"(a0)
                     : "$1", "$3", "$5", "$6", "$7", "$8", "$9", "$10", "$11", "$12", "$13", "$14",
                       "$15", "$24", "$25", "$31", "memory");
    return v0;
}

static void kt_print(const char* s)
{
    while (*s)
        kt_putchar(*s++);
}

static void kt_print_hex(u32 v)
{
    kt_print("0x");
    for (int i = 28; i >= 0; i -= 4)
        kt_putchar("0123456789abcdef"[(v >> i) & 15]);
}

static const char* kt_name;
static u32 kt_failures;

static void kt_begin(const char* name)
{
    kt_name = name;
    kt_failures = 0;
}

/* a failed check's line up to what it got */
static inline void kt_fail_line(const char* what)
{
    kt_failures++;
    kt_print("KTEST ");
    kt_print(kt_name);
    kt_print(" FAIL ");
    kt_print(what);
    kt_print(" got ");
}

/* a check of two words: prints both when they differ */
static void kt_expect(const char* what, u32 got, u32 want)
{
    if (got == want)
        return;
    kt_fail_line(what);
    kt_print_hex(got);
    kt_print(" want ");
    kt_print_hex(want);
    kt_putchar('\n');
}

static int kt_done(void)
{
    kt_print("KTEST ");
    kt_print(kt_name);
    if (kt_failures) {
        kt_print(" FAIL ");
        kt_print_hex(kt_failures);
        kt_print(" checks\n");
    } else {
        kt_print(" PASS\n");
    }
    return (int)kt_failures;
}

#endif
