/* The memory-card driver's low level: one 128-byte frame at a time through
   the port, driven by the port's acknowledge interrupt as on the console
   (each acknowledge takes the card's answer and sends the next byte; the
   last byte, which the card does not acknowledge, is polled). The calls
   only start an operation and answer at once; the end is told by events
   (read and write: class 0xF0000011, _card_info and _card_load:
   0xF4000001; spec 4 done, 0x8000 error, 0x100 no card, 0x2000 new card)
   and by _card_status. A card whose FLAG says it is new (it was never
   written since it came in) fails with the new-card event unless _new_card
   came first. A port is 0x00 or 0x10 (slot 1 or 2). */
#include "k_sio.h"

#define SECTORS 1024
#define ST_READY 0x01u
#define ST_BUSY_READ 0x02u
#define ST_BUSY_WRITE 0x04u
#define ST_BUSY_INFO 0x08u
#define ST_TIMEOUT 0x11u
#define ST_ERROR 0x21u
#define ST_BUSY (ST_BUSY_READ | ST_BUSY_WRITE | ST_BUSY_INFO)
#define TIMEOUT_VBLANKS 3
#define LAST_SPIN 0x800u
#define DIR_FRAMES 16

enum { OP_NONE, OP_READ, OP_WRITE, OP_INFO, OP_LOAD };
enum { END_OK, END_ERROR, END_TIMEOUT, END_NEW };

static struct {
    u32 started, inited;
    u32 op, slot, sector, frames_left;
    u8* buf;
    u32 pos, len;
    u16 ctrl;
    u8 chk, want_chk;
    u32 new_ok, allow_new;
    u32 vblanks;
    u32 status[2];
    u8 frame[128]; /* _card_info's and _card_load's frames */
    IntRp vblank, sio;
} k;

int k_card_busy(void) { return k.op != OP_NONE; }

static void begin_frame(void)
{
    k.pos = 0;
    k.vblanks = 0;
    k.len = k.op == OP_WRITE ? 138 : 140;
    k.chk = (u8)((k.sector >> 8) ^ k.sector);
    JOY_CTRL = 0;
    k.ctrl = JCTRL_TX | JCTRL_SELECT | JCTRL_ACK_IRQ | (k.slot ? JCTRL_PORT2 : 0);
    JOY_CTRL = k.ctrl;
    JOY_DATA = 0x81;
}

static void finish(u32 end)
{
    static const u32 specs[4] = {EVS_IOE, EVS_ERROR, EVS_TIMEOUT, EVS_NEWCARD};
    static const u32 states[4] = {ST_READY, ST_ERROR, ST_TIMEOUT, ST_ERROR};
    const u32 cls = k.op == OP_READ || k.op == OP_WRITE ? EVC_HWCARD : EVC_SWCARD;
    JOY_CTRL = 0;
    k.status[k.slot] = states[end];
    k.op = OP_NONE;
    k_deliver_event(cls, specs[end]);
}

/* the byte sent at position pos of a frame */
static u8 tx_byte(u32 pos)
{
    if (pos == 1)
        return k.op == OP_WRITE ? 0x57 : 0x52;
    if (pos == 4)
        return (u8)(k.sector >> 8);
    if (pos == 5)
        return (u8)k.sector;
    if (k.op == OP_WRITE) {
        if (pos >= 6 && pos < 134)
            return k.buf[pos - 6];
        if (pos == 134)
            return k.chk;
    }
    return 0x00;
}

/* The answer to position pos: -1 goes on, else how the operation ends. */
static int rx_byte(u32 pos, u8 in)
{
    const int write = k.op == OP_WRITE;
    if (pos == 1) {
        if ((in & 0x08) && !k.new_ok)
            return END_NEW;
    } else if (pos == 2) {
        if (in != 0x5A)
            return END_ERROR;
    } else if (pos == 3) {
        if (in != 0x5D)
            return END_ERROR;
    } else if (!write) {
        if (pos >= 10 && pos < 138) {
            u8* dst = k.op == OP_READ ? k.buf : k.frame;
            dst[pos - 10] = in;
            k.chk ^= in;
        } else if (pos == 138) {
            k.want_chk = in;
        } else if (pos == 139) {
            return in == 0x47 && k.want_chk == k.chk ? END_OK : END_ERROR;
        }
    } else if (pos == 137) {
        return in == 0x47 ? END_OK : END_ERROR;
    }
    return -1;
}

/* a frame ended well: _card_load checks the card's header and goes on to
   the next directory frame */
static void frame_done(void)
{
    if (k.op == OP_LOAD) {
        if (k.sector == 0 && (k.frame[0] != 'M' || k.frame[1] != 'C')) {
            finish(END_ERROR);
            return;
        }
        if (--k.frames_left) {
            k.sector++;
            begin_frame();
            return;
        }
    }
    finish(END_OK);
}

static void advance(u8 in)
{
    int end = rx_byte(k.pos, in);
    if (end < 0) {
        if (k.op == OP_WRITE && k.pos >= 6 && k.pos < 134)
            k.chk ^= k.buf[k.pos - 6];
        k.pos++;
        k.vblanks = 0;
        JOY_DATA = tx_byte(k.pos);
        if (k.pos + 1 < k.len)
            return;
        /* the last byte: no acknowledge comes, its answer is polled */
        u32 spin = LAST_SPIN;
        while (!(JOY_STAT & JSTAT_RX_READY) && --spin)
            ;
        end = spin ? rx_byte(k.pos, JOY_DATA) : END_ERROR;
    }
    if (end == END_OK)
        frame_done();
    else
        finish((u32)end);
}

void k_card_irq(void)
{
    if (k.op == OP_NONE)
        return; /* not an exchange of ours */
    JOY_CTRL = k.ctrl | JCTRL_ACK;
    I_STAT = ~IRQ_SIO0;
    advance(JOY_DATA);
}

void k_card_vblank(void)
{
    if (k.op != OP_NONE && ++k.vblanks > TIMEOUT_VBLANKS)
        finish(END_TIMEOUT);
}

static int start(u32 op, u32 port, u32 sector, u8* buf)
{
    const u32 busy[5] = {0, ST_BUSY_READ, ST_BUSY_WRITE, ST_BUSY_INFO, ST_BUSY_INFO};
    if (sector >= SECTORS || ((op == OP_READ || op == OP_WRITE) && !buf))
        return 0;
    const u32 sr = k_irq_off();
    if (k.op != OP_NONE) {
        k_irq_restore(sr);
        return 0;
    }
    if (!k.inited)
        k_sio_reset();
    k.inited = 1;
    k.op = op;
    k.slot = (port >> 4) & 1;
    k.sector = sector;
    k.buf = buf;
    k.frames_left = op == OP_LOAD ? DIR_FRAMES : 1;
    k.new_ok = k.allow_new;
    k.allow_new = 0;
    k.status[k.slot] = busy[op];
    begin_frame();
    k_irq_restore(sr);
    return 1;
}

/* B0h 4Fh, 4Eh */
int k_card_read(u32 port, u32 sector, u8* dst) { return start(OP_READ, port, sector, dst); }
int k_card_write(u32 port, u32 sector, u8* src) { return start(OP_WRITE, port, sector, src); }
/* A0h ABh: is a card there, and is it new */
int k_card_info(u32 port) { return start(OP_INFO, port, 0, 0); }
/* A0h ACh: the directory frames read through */
int k_card_load(u32 port) { return start(OP_LOAD, port, 0, 0); }
/* B0h 50h */
void k_new_card(void) { k.allow_new = 1; }

/* B0h 5Ch, 5Dh */
u32 k_card_status(u32 slot)
{
    const u32 s = k.status[slot & 1];
    return s ? s : ST_READY;
}

u32 k_wait_card_status(u32 slot)
{
    volatile u32* s = &k.status[slot & 1];
    while (*s & ST_BUSY)
        ;
    return k_card_status(slot);
}

static u32 vblank_verify(void) { return k_irq_pending() & IRQ_VBLANK; }
static u32 sio_verify(void) { return k_irq_pending() & IRQ_SIO0; }

static u32 vblank_handle(u32 verdict)
{
    k_pad_vblank();
    k_card_vblank();
    return 0;
}

static u32 sio_handle(u32 verdict)
{
    k_card_irq();
    return 0;
}

/* B0h 4Ah: the port's handlers into the chain (the pads read on VBlank
   ride on the same entry); pads stop unless pad_enable */
int k_init_card(u32 pad_enable)
{
    if (!pad_enable)
        k_stop_pad();
    k_sio_reset();
    k.inited = 1;
    k.status[0] = k.status[1] = ST_READY;
    return 1;
}

/* B0h 4Bh, 4Ch: the port's line on or off */
int k_start_card(void)
{
    k.started = 1;
    I_MASK |= IRQ_SIO0;
    return 1;
}

int k_stop_card(void)
{
    k.started = 0;
    I_MASK &= ~IRQ_SIO0;
    return 1;
}

/* the VBlank step of the port (pads, card timeouts) and its interrupt, at
   priority 2, after the root counters */
void k_sio_init(void)
{
    k.vblank.verifier = vblank_verify;
    k.vblank.handler = vblank_handle;
    k.sio.verifier = sio_verify;
    k.sio.handler = sio_handle;
    k_enq_intrp(2, &k.vblank);
    k_enq_intrp(2, &k.sio);
}

void k_sio_reset(void)
{
    JOY_CTRL = JCTRL_RESET;
    JOY_MODE = 0x000D;
    JOY_BAUD = 0x0088;
    JOY_CTRL = 0;
}
