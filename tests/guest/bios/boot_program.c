/* The program the stand-in BIOS's shell boots in the tests: TTY output
   through both putchar calls, a critical section, a VBlank event waited on
   three times, and a small computation whose results stay in RAM. */
typedef unsigned int u32;

int k_putchar(int c);
int k_std_out_putchar(int c);
u32 k_open_event(u32 cls, u32 spec, u32 mode, u32 handler);
int k_close_event(u32 h);
int k_wait_event(u32 h);
int k_test_event(u32 h);
int k_enable_event(u32 h);
int k_enter_critical(void);
void k_exit_critical(void);

/* results where the test finds them */
#define g_results ((volatile u32*)0x801F0000u)
u32 g_table[64];

static void print(const char* s)
{
    while (*s)
        k_putchar(*s++);
}

static void print_dec(u32 v)
{
    char b[12];
    int n = 0;
    do {
        b[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    while (n)
        k_std_out_putchar(b[--n]);
}

int main(void)
{
    print("boot program: hello\n");
    g_results[0] = (u32)k_enter_critical();
    k_exit_critical();

    const u32 ev = k_open_event(0xF2000003u, 2, 0x2000, 0);
    k_enable_event(ev);
    u32 waits = 0;
    for (int i = 0; i < 3; i++)
        waits += (u32)k_wait_event(ev);
    g_results[1] = ev;
    g_results[2] = waits;
    g_results[3] = (u32)k_test_event(ev); /* consumed by the last wait */
    k_close_event(ev);

    u32 h = 2166136261u;
    for (u32 i = 0; i < 64; i++) {
        h = (h ^ i) * 16777619u;
        g_table[i] = h;
    }
    g_results[4] = h;
    print("vblank waits: ");
    print_dec(waits);
    print("\nhash: ");
    print_dec(h % 100000u);
    print("\n");
    return 7;
}
