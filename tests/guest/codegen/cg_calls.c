/* Calls in every shape translated code meets: nested and recursive calls,
   calls through pointers, a switch through a jump table, and loops around
   calls (return points). Results go to guest RAM 0x1F0000 for the host. */
#define RESULTS ((volatile unsigned*)0x001F0000)

typedef unsigned (*op_fn)(unsigned, unsigned);

static unsigned __attribute__((noinline)) op_add(unsigned a, unsigned b) { return a + b; }
static unsigned __attribute__((noinline)) op_mul(unsigned a, unsigned b) { return a * b; }
static unsigned __attribute__((noinline)) op_xor(unsigned a, unsigned b) { return a ^ (b << 3); }
static op_fn volatile ops[3] = {op_add, op_mul, op_xor};

static unsigned __attribute__((noinline)) fib(unsigned n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

static unsigned __attribute__((noinline)) classify(unsigned v)
{
    switch (v % 9) {
    case 0: return 11;
    case 1: return v * 3;
    case 2: return v ^ 0x55;
    case 3: return 7;
    case 4: return v >> 1;
    case 5: return v + 100;
    case 6: return 0;
    case 7: return v & 0xF0;
    default: return 1;
    }
}

static unsigned __attribute__((noinline)) divmix(int a, int b) { return (unsigned)(a / b) + (unsigned)(a % b); }

int main(void)
{
    unsigned acc = 1;
    for (unsigned i = 0; i < 30; i++)
        acc = ops[i % 3](acc, i + 1);
    RESULTS[0] = acc;
    RESULTS[1] = fib(15);
    unsigned s = 0;
    for (unsigned i = 0; i < 50; i++)
        s += classify(i * 13 + 5);
    RESULTS[2] = s;
    RESULTS[3] = divmix(-1000, 7) + divmix(123456, -11);
    return (int)(RESULTS[0] ^ RESULTS[1] ^ RESULTS[2] ^ RESULTS[3]);
}
