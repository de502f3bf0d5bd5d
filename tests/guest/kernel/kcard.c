/* The memory-card driver at its own level: a card that came in new is
   refused with the new-card event until _new_card, an empty slot times
   out, a frame read, written changed and read back through each slot with
   a card, the directory read through (_card_load),
   _card_info once the card is known, and the calls' refusals; every end is
   waited for by its event. */
#include "kcalls.h"
#include "ktest.h"

#define HWCARD 0xF0000011u
#define SWCARD 0xF4000001u
#define SPEC_IOE 0x0004u
#define SPEC_ERROR 0x8000u
#define SPEC_TIMEOUT 0x0100u
#define SPEC_NEW 0x2000u

typedef struct {
    u32 ev[4];
} Events;

static const u32 k_specs[4] = {SPEC_IOE, SPEC_ERROR, SPEC_TIMEOUT, SPEC_NEW};

static void open_events(Events* e, u32 cls)
{
    for (int i = 0; i < 4; i++) {
        e->ev[i] = OpenEvent(cls, k_specs[i], 0x2000, 0);
        EnableEvent(e->ev[i]);
    }
}

/* the spec of the first event that comes, 0 when none came in time */
static u32 wait_end(Events* e)
{
    for (u32 guard = 0; guard < 2000000u; guard++)
        for (int i = 0; i < 4; i++)
            if (TestEvent(e->ev[i]))
                return k_specs[i];
    return 0;
}

static u8 g_out[128], g_in[128];

int main(void)
{
    kt_begin("card");
    Events hw, sw;
    open_events(&hw, HWCARD);
    open_events(&sw, SWCARD);
    kt_expect("init", (u32)InitCARD(1), 1);
    kt_expect("start", (u32)StartCARD(), 1);

    /* a card is new until something is written to it */
    kt_expect("info call", (u32)_card_info(0x00), 1);
    kt_expect("info busy", _card_status(0), 0x08);
    kt_expect("info: new card", wait_end(&sw), SPEC_NEW);
    kt_expect("read call", (u32)_card_read(0x00, 0x3F, g_in), 1);
    kt_expect("read: new card", wait_end(&hw), SPEC_NEW);

    /* slot 2: a card like the first, or none (the test's second run) */
    kt_expect("slot 2 info call", (u32)_card_info(0x10), 1);
    const u32 slot2 = wait_end(&sw);
    if (slot2 == SPEC_TIMEOUT) {
        kt_print("card: slot 2 empty\n");
        kt_expect("empty slot status", _card_status(1), 0x11);
        kt_expect("empty slot read call", (u32)_card_read(0x10, 1, g_in), 1);
        kt_expect("empty slot read", wait_end(&hw), SPEC_TIMEOUT);
        kt_expect("empty slot wait", _wait_card_status(1), 0x11);
    } else {
        kt_print("card: slot 2 holds a card\n");
        kt_expect("slot 2: new card", slot2, SPEC_NEW);
    }

    for (u32 slot = 0; slot < (slot2 == SPEC_TIMEOUT ? 1u : 2u); slot++) {
        const u32 port = slot << 4;
        const u32 sector = 0x3F - slot;
        /* what is written differs from what the frame held before,
           whatever an earlier run left there */
        _new_card();
        kt_expect("read before", (u32)_card_read(port, sector, g_in), 1);
        kt_expect("read before done", wait_end(&hw), SPEC_IOE);
        for (u32 i = 0; i < 128; i++)
            g_out[i] = (u8)~g_in[i];
        _new_card(); /* for this call too: only a write makes the card known */
        kt_expect("write call", (u32)_card_write(port, sector, g_out), 1);
        kt_expect("busy while writing", _card_status(slot), 0x04);
        kt_expect("second call while busy", (u32)_card_read(port, sector, g_in), 0);
        kt_expect("write done", wait_end(&hw), SPEC_IOE);
        kt_expect("ready after write", _card_status(slot), 0x01);
        for (u32 i = 0; i < 128; i++)
            g_in[i] = 0;
        kt_expect("read call", (u32)_card_read(port, sector, g_in), 1);
        kt_expect("read waits", _wait_card_status(slot), 0x01);
        kt_expect("read done", wait_end(&hw), SPEC_IOE);
        u32 same = 1;
        for (u32 i = 0; i < 128; i++)
            same &= g_in[i] == g_out[i];
        kt_expect("frame read back", same, 1);
        kt_expect("info after a write", (u32)_card_info(port), 1);
        kt_expect("info: known card", wait_end(&sw), SPEC_IOE);
    }

    /* a formatted card's directory reads through */
    kt_expect("load call", (u32)_card_load(0x00), 1);
    kt_expect("load done", wait_end(&sw), SPEC_IOE);

    kt_expect("sector past the card", (u32)_card_read(0x00, 1024, g_in), 0);
    kt_expect("no buffer", (u32)_card_read(0x00, 1, 0), 0);
    return kt_done();
}
