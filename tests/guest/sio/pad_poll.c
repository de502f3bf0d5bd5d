/* Talks to the pad on the first port through the controller port's
   registers, the way a driver without interrupts does: every byte is
   written, its reply awaited in JOY_STAT bit 1, its acknowledge in I_STAT
   bit 7 (the line stays masked); an exchange stops at the first byte the
   pad does not acknowledge. In configuration mode it switches the pad to
   analog (unlocked) and sets the motor map, then polls with motor bytes
   0x40 / 0xC0. The poll's reply count goes to
   0x1F0000, its bytes from 0x1F0004, the number of the exchange that timed
   out (or 0) to 0x1F0020. */
#define RESULTS ((volatile unsigned char*)0x001F0000)
#define RESULT_COUNT (*(volatile unsigned*)0x001F0000)
#define RESULT_TIMEOUT (*(volatile unsigned*)0x001F0020)
#include "port_regs.h"

#define CTRL_SELECT 0x1003u /* acknowledge interrupt on, select, transmit */
#define CTRL_ACK 0x0010u
#define WAIT_LIMIT 20000

static const unsigned char enter_config[] = {0x01, 0x43, 0x00, 0x01, 0x00};
static const unsigned char set_analog[] = {0x01, 0x44, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00};
static const unsigned char motor_map[] = {0x01, 0x4D, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
static const unsigned char leave_config[] = {0x01, 0x43, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
static const unsigned char read_pad[] = {0x01, 0x42, 0x00, 0x40, 0xC0, 0x00, 0x00, 0x00, 0x00};

static int acknowledged(void)
{
    int i;
    for (i = 0; i < WAIT_LIMIT; ++i)
        if (I_STAT & 0x80u) return 1;
    return 0;
}

/* One selection; returns the replies received, -1 when a reply never came. */
static int exchange(const unsigned char* script, unsigned n, volatile unsigned char* out)
{
    unsigned i;
    int got = 0, w;
    JOY_CTRL = CTRL_SELECT;
    for (i = 0; i < n; ++i) {
        I_STAT = ~0x80u;
        JOY_DATA = script[i];
        for (w = 0; w < WAIT_LIMIT && !(JOY_STAT & 2u); ++w) {
        }
        if (w == WAIT_LIMIT) {
            got = -1;
            break;
        }
        out[i] = JOY_DATA;
        got = (int)i + 1;
        if (!acknowledged()) break;
        JOY_CTRL = CTRL_SELECT | CTRL_ACK;
    }
    JOY_CTRL = 0;
    return got;
}

int main(void)
{
    unsigned char scratch[16];
    int n;
    JOY_MODE = 0x000D;
    JOY_BAUD = 0x0088;
    RESULT_TIMEOUT = 0;
    if (exchange(enter_config, sizeof enter_config, scratch) < 0) RESULT_TIMEOUT = 1;
    if (exchange(set_analog, sizeof set_analog, scratch) < 0) RESULT_TIMEOUT = 5;
    if (exchange(motor_map, sizeof motor_map, scratch) < 0) RESULT_TIMEOUT = 2;
    if (exchange(leave_config, sizeof leave_config, scratch) < 0) RESULT_TIMEOUT = 3;
    n = exchange(read_pad, sizeof read_pad, RESULTS + 4);
    if (n < 0) RESULT_TIMEOUT = 4;
    RESULT_COUNT = (unsigned)n;
    return 0;
}
