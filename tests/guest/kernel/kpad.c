/* The pad driver: InitPAD's buffers filled on every VBlank once StartPAD
   ran (port 1 holds a pad, digital as a pad starts, with nothing pressed;
   port 2 none), no longer
   after StopPAD, and the old driver's word (B0h 15h/16h); VBlank keeps
   being acknowledged unless ChangeClearPAD(0). */
#include "kcalls.h"
#include "ktest.h"

static u8 g_pad1[34], g_pad2[34];
static u32 g_buttons;

static void frames(u32 n)
{
    static u32 ev;
    if (!ev) {
        ev = OpenEvent(0xF2000003u, 2, 0x2000, 0);
        EnableEvent(ev);
    }
    for (u32 i = 0; i < n; i++)
        WaitEvent(ev);
}

int main(void)
{
    kt_begin("pad");
    for (u32 i = 0; i < sizeof g_pad1; i++)
        g_pad1[i] = g_pad2[i] = 0x77;
    InitPAD(g_pad1, sizeof g_pad1, g_pad2, sizeof g_pad2);
    kt_expect("no data before the start", g_pad1[0], 0xFF);
    StartPAD();
    frames(3);
    kt_expect("port 1 read", g_pad1[0], 0x00);
    kt_expect("port 1 a digital pad", g_pad1[1], 0x41);
    kt_expect("port 1 nothing pressed", g_pad1[2] | (u32)g_pad1[3] << 8, 0xFFFF);
    kt_expect("port 2 empty", g_pad2[0], 0xFF);

    /* stopped: the buffers keep what they hold */
    StopPAD();
    frames(1);
    g_pad1[0] = 0x55;
    frames(3);
    kt_expect("stopped", g_pad1[0], 0x55);

    /* the old driver: a word of pressed buttons, 0 with nothing pressed */
    g_buttons = 0xDEADBEEFu;
    PadInitAndStart(0x20000001u, &g_buttons, 0, 0);
    frames(3);
    kt_expect("old driver word", g_buttons, 0);
    kt_expect("old driver get", PadGetButtons(), 0);

    /* with ChangeClearPAD(0) and the root counter's acknowledge off too,
       VBlank stays pending for the program */
    ChangeClearPAD(0);
    ChangeClearRCnt(3, 0);
    I_STAT = ~1u;
    spin(400000);
    kt_expect("vblank left pending", I_STAT & 1u, 1);
    ChangeClearPAD(1);
    I_STAT = ~1u;
    frames(2);
    kt_expect("pad driver acknowledges", I_STAT & 1u, 0);
    return kt_done();
}
