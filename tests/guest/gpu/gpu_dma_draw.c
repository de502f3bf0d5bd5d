/* Draws a scene through a DMA channel 2 linked list: an ordering table of
   empty nodes with packets hung in reverse order, so the list jumps around
   RAM. The head of the list goes to 0x1F0000 and the number of words sent
   to 0x1F0004 for the host; the program returns once the channel is idle. */
#define RESULTS ((volatile unsigned*)0x001F0000)
#define GP0 (*(volatile unsigned*)0x1F801810)
#define GP1 (*(volatile unsigned*)0x1F801814)
#define D2_MADR (*(volatile unsigned*)0x1F8010A0)
#define D2_BCR (*(volatile unsigned*)0x1F8010A4)
#define D2_CHCR (*(volatile unsigned*)0x1F8010A8)
#define DPCR (*(volatile unsigned*)0x1F8010F0)

#define OT_LEN 8
#define END 0x00FFFFFFu

static unsigned ot[OT_LEN];
static unsigned pool[512];
static unsigned pool_used;
static unsigned words_sent;

static unsigned vtx(int x, int y) { return ((unsigned)(y & 0x7FF) << 16) | ((unsigned)x & 0x7FF); }
static unsigned xy(unsigned x, unsigned y) { return (y << 16) | x; }

/* Hangs a packet of n words at slot z of the ordering table. */
static void add(unsigned z, const unsigned* words, unsigned n)
{
    unsigned* node = &pool[pool_used];
    unsigned i;
    pool_used += n + 1;
    for (i = 0; i < n; ++i) node[1 + i] = words[i];
    node[0] = (n << 24) | (ot[z] & END);
    ot[z] = ((unsigned)node) & END;
    words_sent += n;
}

int main(void)
{
    unsigned i;
    for (i = 0; i < OT_LEN; ++i) ot[i] = i + 1 < OT_LEN ? (((unsigned)&ot[i + 1]) & END) : END;

    {
        const unsigned env[] = {0xE1000128u, 0xE3000000u, 0xE4000000u | 1023u | (511u << 10),
                                0xE5000000u | 16u | (8u << 11), 0xE6000000u};
        add(0, env, 5);
    }
    {
        const unsigned fill[] = {0x02203040u, xy(0, 0), xy(320, 240)};
        add(1, fill, 3);
    }
    {
        unsigned upload[3 + 32];
        upload[0] = 0xA0000000u;
        upload[1] = xy(512, 0);
        upload[2] = xy(8, 8);
        for (i = 0; i < 32; ++i) upload[3 + i] = (i * 0x0421u) | ((i * 0x0842u + 0x1234u) << 16);
        add(2, upload, 35);
    }
    {
        const unsigned tri[] = {0x300000FFu, vtx(10, 10), 0x0000FF00u, vtx(200, 30), 0x00FF0000u, vtx(60, 180)};
        add(3, tri, 6);
    }
    {
        const unsigned quad[] = {0x3A101010u, vtx(100, 100), 0x00808080u, vtx(250, 90),
                                 0x00F0F0F0u, vtx(110, 220), 0x00404040u, vtx(260, 230)};
        add(4, quad, 8);
    }
    {
        const unsigned spr[] = {0x7C808080u, vtx(280, 20), 0x00000000u};
        add(5, spr, 3);
    }
    {
        const unsigned tex_rect[] = {0x64808080u, vtx(5, 200), 0x00000000u, xy(8, 8)};
        add(5, tex_rect, 4);
    }
    {
        const unsigned poly[] = {0x5800FFFFu, vtx(0, 0), 0x00FF00FFu, vtx(300, 20), 0x00FFFF00u, vtx(150, 230),
                                 0x55555555u};
        add(6, poly, 8);
    }
    {
        const unsigned flat[] = {0x48FFFFFFu, vtx(5, 5), vtx(5, 100), vtx(100, 100), 0x55555555u};
        add(7, flat, 5);
    }

    RESULTS[0] = ((unsigned)&ot[0]) & END;
    RESULTS[1] = words_sent;

    GP1 = 0x04000002u;                /* DMA to GP0 */
    DPCR |= 0x8u << 8;                /* channel 2 on */
    D2_MADR = ((unsigned)&ot[0]) & END;
    D2_BCR = 0;
    D2_CHCR = 0x01000401u;            /* linked list, from RAM, start */
    while (D2_CHCR & 0x01000000u) {
    }
    RESULTS[2] = 1;
    return 0;
}
