/* Times a pad read the way a polling driver sees it: root counter 2 counts
   system cycles; for each byte the cycles from the JOY_DATA write to the
   first JOY_STAT read showing the reply, and from there to the first I_STAT
   read showing the acknowledge's interrupt (the line stays masked). Pairs
   of halfwords from 0x1F0000, the number of bytes answered at 0x1F0040. */
#define RESULT ((volatile unsigned short*)0x001F0000)
#define RESULT_COUNT (*(volatile unsigned*)0x001F0040)
#include "port_regs.h"
#define T2_COUNT (*(volatile unsigned*)0x1F801120)
#define T2_MODE (*(volatile unsigned*)0x1F801124)

#define WAIT_LIMIT 20000

static const unsigned char read_pad[] = {0x01, 0x42, 0x00, 0x00, 0x00};

int main(void)
{
    unsigned i, n = 0;
    int w;
    JOY_MODE = 0x000D;
    JOY_BAUD = 0x0088;
    T2_MODE = 0; /* system clock, free running */
    JOY_CTRL = 0x1003u;
    for (i = 0; i < sizeof read_pad; ++i) {
        unsigned t0, t1, t2;
        I_STAT = ~0x80u;
        t0 = T2_COUNT;
        JOY_DATA = read_pad[i];
        for (w = 0; w < WAIT_LIMIT && !(JOY_STAT & 2u); ++w) {
        }
        t1 = T2_COUNT;
        (void)JOY_DATA;
        if (w == WAIT_LIMIT) break;
        for (w = 0; w < WAIT_LIMIT && !(I_STAT & 0x80u); ++w) {
        }
        t2 = T2_COUNT;
        RESULT[2 * i] = (unsigned short)(t1 - t0);
        RESULT[2 * i + 1] = (unsigned short)(t2 - t1);
        n = i + 1;
        if (w == WAIT_LIMIT) break;
        JOY_CTRL = 0x1013u;
    }
    JOY_CTRL = 0;
    RESULT_COUNT = n;
    return 0;
}
