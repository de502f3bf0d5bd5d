/* The pad driver: InitPAD's two buffers, filled on every VBlank while the
   driver runs (StartPAD, StopPAD), from both ports read byte by byte with
   their acknowledges polled, as the console's kernel does in its VBlank
   handler. A buffer holds the status (0x00 read, 0xFF no pad), the pad's
   ID and its data. The old interface (B0h 15h/16h) keeps one word: the
   pressed buttons of port 1 in bits 0-15 and of port 2 in bits 16-31.
   The driver acknowledges VBlank after reading unless ChangeClearPAD(0). */
#include "k_sio.h"

#define PAD_SPIN 0x800u

static struct {
    u8* buf[2];
    u32 size[2];
    u32 running;
    u32 no_clear;
    volatile u32* legacy; /* B0h 15h's word */
    u8 data[2][34];       /* status, ID, data of each port's last read */
} k;

/* One byte each way; 0 when the answer or its acknowledge did not come. */
static int exchange(u8 out, u8* in, int ack)
{
    JOY_DATA = out;
    u32 spin = PAD_SPIN;
    while (!(JOY_STAT & JSTAT_RX_READY))
        if (!--spin)
            return 0;
    *in = JOY_DATA;
    if (!ack)
        return 1;
    for (spin = PAD_SPIN; !(JOY_STAT & JSTAT_ACK);)
        if (!--spin)
            return 0;
    JOY_CTRL = JOY_CTRL | JCTRL_ACK;
    return 1;
}

static void read_port(u32 port, u8* d)
{
    u8 b = 0;
    d[0] = 0xFF;
    JOY_CTRL = JCTRL_TX | JCTRL_SELECT | (port ? JCTRL_PORT2 : 0);
    for (volatile int settle = 0; settle < 8; settle++)
        ;
    if (exchange(0x01, &b, 1) && exchange(0x42, &d[1], 1) && exchange(0x00, &b, 1) && b == 0x5A) {
        u32 n = (d[1] & 0x0Fu) * 2;
        if (n == 0)
            n = 32;
        u32 i = 0;
        for (; i < n; i++)
            if (!exchange(0x00, &d[2 + i], i + 1 < n))
                break;
        if (i == n)
            d[0] = 0x00;
    }
    JOY_CTRL = 0;
}

static u32 pressed(const u8* d) { return d[0] == 0 ? (~(d[2] | (u32)d[3] << 8)) & 0xFFFFu : 0; }

void k_pad_vblank(void)
{
    if (!k.running)
        return;
    if (!k_card_busy())
        for (u32 p = 0; p < 2; p++) {
            u8* d = k.data[p];
            read_port(p, d);
            if (k.buf[p])
                for (u32 i = 0; i < k.size[p] && i < sizeof k.data[p]; i++)
                    k.buf[p][i] = d[i];
        }
    if (k.legacy)
        *k.legacy = pressed(k.data[0]) | pressed(k.data[1]) << 16;
    if (!k.no_clear)
        I_STAT = ~IRQ_VBLANK;
}

/* B0h 12h */
int k_init_pad(u8* buf1, u32 size1, u8* buf2, u32 size2)
{
    k.buf[0] = buf1;
    k.size[0] = size1;
    k.buf[1] = buf2;
    k.size[1] = size2;
    for (u32 p = 0; p < 2; p++) {
        k.data[p][0] = 0xFF;
        if (k.buf[p] && k.size[p])
            k.buf[p][0] = 0xFF;
    }
    k_sio_reset();
    return 2;
}

/* B0h 13h, 14h */
int k_start_pad(void)
{
    k.running = 1;
    I_MASK |= IRQ_VBLANK;
    return 1;
}

int k_stop_pad(void)
{
    k.running = 0;
    return 1;
}

/* B0h 15h: the old driver, started at once */
int k_pad_init_and_start(u32 type, u32* dest, u32 unused1, u32 unused2)
{
    k.legacy = (volatile u32*)dest;
    if (k.legacy)
        *k.legacy = 0;
    k_init_pad(0, 0, 0, 0);
    return k_start_pad();
}

/* B0h 16h */
u32 k_pad_get_buttons(void) { return k.legacy ? *k.legacy : 0; }

/* B0h 5Bh: whether the driver acknowledges VBlank */
int k_change_clear_pad(u32 flag)
{
    k.no_clear = !flag;
    return 1;
}
