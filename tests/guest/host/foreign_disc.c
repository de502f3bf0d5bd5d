/* Another title's program on a disc of its own, booted by the program
   beside the demo's game.toml. It is linked where the demo is and starts
   with the same start-up code, so only the disc tells the two apart. It
   calls, loops and walks a table, then prints one line with the verdict. */
void k_putchar(int c);

static void print(const char* s)
{
    while (*s)
        k_putchar(*s++);
}

static unsigned fib(unsigned n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

static unsigned table[16];

int main(void)
{
    unsigned sum = 0;
    for (unsigned i = 0; i < 16; i++)
        table[i] = fib(i);
    for (unsigned i = 0; i < 16; i++)
        sum += table[i] * (i + 1);
    print(sum == 22969 ? "FOREIGN PASS\n" : "FOREIGN FAIL\n"); /* sum of fib(i) * (i + 1), i < 16 */
    return 0;
}
