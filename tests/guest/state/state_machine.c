/* A guest program that keeps every device busy for a couple of dozen frames,
   so a state saved part-way through has something in each section: per frame
   it waits for the VBlank bit, asks the CD-ROM drive for its status, draws a
   fill, a shaded triangle and a DMA block upload that move with the frame,
   reads the root counters, and writes sound RAM and a voice through the SPU
   registers. Interrupts stay masked; everything is polled, with every wait
   bounded. The frame number goes to 0x1F0000 and a running sum of what the
   devices answered to 0x1F0004. */
#define RESULTS ((volatile unsigned*)0x001F0000)
#define FRAMES 24

#define REG32(a) (*(volatile unsigned*)(a))
#define REG16(a) (*(volatile unsigned short*)(a))
#define REG8(a) (*(volatile unsigned char*)(a))

#define I_STAT REG32(0x1F801070)
#define I_MASK REG32(0x1F801074)
#define GP0 REG32(0x1F801810)
#define GP1 REG32(0x1F801814)
#define D2_MADR REG32(0x1F8010A0)
#define D2_BCR REG32(0x1F8010A4)
#define D2_CHCR REG32(0x1F8010A8)
#define DPCR REG32(0x1F8010F0)
#define T_COUNT(n) REG32(0x1F801100 + 0x10 * (n))
#define T_MODE(n) REG32(0x1F801104 + 0x10 * (n))
#define T_TARGET(n) REG32(0x1F801108 + 0x10 * (n))
#define CD_INDEX REG8(0x1F801800)
#define CD_REG1 REG8(0x1F801801)
#define CD_REG2 REG8(0x1F801802)
#define CD_REG3 REG8(0x1F801803)
#define SPU_VOICE(n, r) REG16(0x1F801C00 + 16 * (n) + (r))
#define SPU_MAIN_L REG16(0x1F801D80)
#define SPU_MAIN_R REG16(0x1F801D82)
#define SPU_KON REG16(0x1F801D88)
#define SPU_KOFF REG16(0x1F801D8C)
#define SPU_ADDR REG16(0x1F801DA6)
#define SPU_FIFO REG16(0x1F801DA8)
#define SPU_CNT REG16(0x1F801DAA)
#define SPU_XFER REG16(0x1F801DAC)
#define SPU_STAT REG16(0x1F801DAE)

static unsigned block[8 * 16];
static unsigned sum;

static void mix(unsigned v) { sum = (sum << 5) + (sum >> 27) + v; }

static unsigned xy(unsigned x, unsigned y) { return (y << 16) | x; }

static void wait_vblank(void)
{
    unsigned guard;
    for (guard = 0; guard < 4000000u && !(I_STAT & 1u); ++guard) {
    }
    I_STAT = ~1u;
}

static void cd_status(void)
{
    unsigned guard, flag = 0;
    CD_INDEX = 1;
    CD_REG3 = 0x1F; /* acknowledge anything left */
    CD_INDEX = 0;
    CD_REG1 = 0x01; /* GetStat */
    for (guard = 0; guard < 200000u; ++guard) {
        CD_INDEX = 1;
        flag = CD_REG3 & 7u;
        if (flag)
            break;
    }
    mix(flag);
    mix(CD_REG1);
    CD_INDEX = 1;
    CD_REG3 = 0x1F;
}

static void draw(unsigned frame)
{
    unsigned i, guard;
    GP0 = 0x02000000u | ((frame * 8u) & 0xFFu) | 0x00200000u;
    GP0 = xy((frame * 4u) & 0x3F0u, 16);
    GP0 = xy(64, 32);
    GP0 = 0x30FF0000u;
    GP0 = xy(20 + frame, 100);
    GP0 = 0x0000FF00u;
    GP0 = xy(200, 120 + frame);
    GP0 = 0x000000FFu;
    GP0 = xy(60, 220);

    for (i = 0; i < 8 * 16; ++i)
        block[i] = (frame * 0x0421u + i) | ((i * 0x0842u + frame) << 16);
    GP0 = 0xA0000000u;
    GP0 = xy(512 + (frame & 7u) * 16u, 256);
    GP0 = xy(16, 16);
    GP1 = 0x04000002u;
    D2_MADR = (unsigned)block & 0x00FFFFFFu;
    D2_BCR = (8u << 16) | 16u;
    D2_CHCR = 0x01000201u;
    for (guard = 0; guard < 100000u && (D2_CHCR & 0x01000000u); ++guard) {
    }
    mix(guard);
}

static void sound(unsigned frame)
{
    unsigned i, guard;
    SPU_CNT = 0xC000u;
    SPU_XFER = 0x0004u;
    SPU_ADDR = (unsigned short)(0x200u + frame * 4u);
    for (i = 0; i < 16; ++i)
        SPU_FIFO = (unsigned short)(frame * 0x111u + i);
    SPU_CNT = 0xC010u; /* manual write */
    for (guard = 0; guard < 100000u && (SPU_STAT & 0x0400u); ++guard) {
    }
    SPU_CNT = 0xC000u;
    SPU_MAIN_L = 0x3FFFu;
    SPU_MAIN_R = 0x3FFFu;
    SPU_VOICE(frame & 7u, 0) = 0x3000u;
    SPU_VOICE(frame & 7u, 2) = 0x3000u;
    SPU_VOICE(frame & 7u, 4) = (unsigned short)(0x0800u + frame * 0x40u);
    SPU_VOICE(frame & 7u, 6) = (unsigned short)(0x200u + frame * 4u);
    SPU_VOICE(frame & 7u, 8) = 0x80FFu;
    SPU_VOICE(frame & 7u, 10) = 0x1FC0u;
    SPU_KON = (unsigned short)(1u << (frame & 7u));
    if (frame & 1u)
        SPU_KOFF = (unsigned short)(1u << ((frame + 4u) & 7u));
    mix(SPU_STAT);
}

int main(void)
{
    unsigned frame;
    I_MASK = 0;
    DPCR |= 0x8u << 8;
    GP1 = 0x00000000u;
    GP1 = 0x03000000u;
    GP1 = 0x08000001u;
    GP0 = 0xE1000400u;
    GP0 = 0xE3000000u;
    GP0 = 0xE4000000u | 1023u | (511u << 10);
    GP0 = 0xE5000000u;
    T_MODE(1) = 0x0100u; /* HBlank clock */
    T_TARGET(2) = 0x4000u;
    T_MODE(2) = 0x0218u; /* clock / 8, reset and interrupt at target */

    for (frame = 0; frame < FRAMES; ++frame) {
        wait_vblank();
        RESULTS[0] = frame;
        cd_status();
        draw(frame);
        mix(T_COUNT(1));
        mix(T_COUNT(2));
        sound(frame);
        RESULTS[1] = sum;
    }
    RESULTS[0] = FRAMES;
    return 0;
}
