/* A guest program that spends its frames in small functions called again
   and again: a VBlank wait polled inside one of them and a mixing step
   called a few hundred times a frame; it never touches the sound
   processor. The frame number goes to 0x1F0000
   and the running sum to 0x1F0004. */
#define RESULTS ((volatile unsigned*)0x001F0000)
#define FRAMES 16
#define I_STAT (*(volatile unsigned*)0x1F801070)
#define I_MASK (*(volatile unsigned*)0x1F801074)

/* on a page of its own: stores to a page of code make its translation be checked again */
static unsigned table[64] __attribute__((aligned(4096)));

__attribute__((noinline)) static void wait_vblank(void)
{
    unsigned guard;
    for (guard = 0; guard < 4000000u && !(I_STAT & 1u); ++guard) {
    }
    I_STAT = ~1u;
}

__attribute__((noinline)) static unsigned mix(unsigned sum, unsigned v)
{
    table[v & 63u] += v;
    return (sum << 5) + (sum >> 27) + v + table[(sum >> 3) & 63u];
}

__attribute__((noinline)) static unsigned frame_work(unsigned frame, unsigned sum)
{
    unsigned i;
    for (i = 0; i < 300u; ++i)
        sum = mix(sum, frame * 977u + i);
    return sum;
}

int main(void)
{
    unsigned frame, sum = 1;
    I_MASK = 0;
    for (frame = 0; frame < FRAMES; ++frame) {
        wait_vblank();
        RESULTS[0] = frame;
        sum = frame_work(frame, sum);
        RESULTS[1] = sum;
    }
    return (int)sum;
}
