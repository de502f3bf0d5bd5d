/* The shell's side of the CD-ROM drive: commands through the four banked
   registers with their acknowledges, polled with interrupts off, and a
   sector loop that loads each data-ready sector into the data FIFO for a
   consumer that reads it byte by byte or lets DMA channel 3 take it. */
#include "shell.h"

#define CD_REG(n) (*(volatile u8*)(0xBF801800u + (n)))
#define D3_MADR IO32(0xBF8010B0)
#define D3_BCR  IO32(0xBF8010B4)
#define D3_CHCR IO32(0xBF8010B8)

/* Polls before giving up on the drive: well past its slowest answer. */
#define CD_SPIN 0x400000u

enum { CD_GETSTAT = 0x01, CD_SETLOC = 0x02, CD_READN = 0x06, CD_PAUSE = 0x09,
       CD_INIT = 0x0A, CD_SETMODE = 0x0E };
enum { INT_DATA = 1, INT_COMPLETE = 2, INT_ACK = 3, INT_ERROR = 5 };

/* The number of the next response interrupt (0 when none came); its first
   byte goes to *stat. The interrupt is left to cd_ack. */
static int cd_wait(u8* stat)
{
    CD_REG(0) = 1;
    int irq = 0;
    for (u32 spin = CD_SPIN; spin && !(irq = CD_REG(3) & 7); spin--)
        ;
    *stat = 0;
    for (int i = 0; CD_REG(0) & 0x20; i++) {
        const u8 b = CD_REG(1);
        if (i == 0)
            *stat = b;
    }
    return irq;
}

static void cd_ack(void)
{
    CD_REG(0) = 1;
    CD_REG(3) = 0x07;
}

static void cd_request(u8 v)
{
    CD_REG(0) = 0;
    CD_REG(3) = v;
}

/* Sends a command and returns its first response interrupt, acknowledged;
   a data-ready interrupt still in flight from a read is skipped. */
static int cd_command(u8 cmd, const u8* params, int n, u8* stat)
{
    CD_REG(0) = 0;
    for (int i = 0; i < n; i++)
        CD_REG(2) = params[i];
    CD_REG(1) = cmd;
    int irq;
    do {
        irq = cd_wait(stat);
        cd_ack();
    } while (irq == INT_DATA);
    return irq;
}

/* The second response of a command, acknowledged. */
static int cd_complete(u8* stat)
{
    const int irq = cd_wait(stat);
    cd_ack();
    return irq;
}

u8 cd_data_byte(void) { return CD_REG(2); }

int cd_dma(u32 addr, u32 words)
{
    D3_MADR = addr & 0x00FFFFFFu;
    D3_BCR = 0x00010000u | words;
    D3_CHCR = 0x11000000u; /* start, to RAM */
    for (u32 spin = CD_SPIN; spin; spin--)
        if (!(D3_CHCR & 0x01000000u))
            return 0;
    return -1;
}

int cd_start(void)
{
    u8 stat;
    CD_REG(0) = 1;
    CD_REG(3) = 0x47;  /* acknowledge anything left, empty the parameters */
    CD_REG(2) = 0x1F;  /* every response interrupt enabled */
    DPCR |= 0x8000u;   /* DMA channel 3 on */
    if (cd_command(CD_INIT, 0, 0, &stat) != INT_ACK || cd_complete(&stat) != INT_COMPLETE)
        return 0;
    if (cd_command(CD_GETSTAT, 0, 0, &stat) != INT_ACK || (stat & 0x10))
        return 0; /* no disc, or the shell is open */
    return cd_set_mode(0x80) == 0; /* double speed, 2048-byte sectors */
}

int cd_set_mode(u8 mode)
{
    u8 stat;
    return cd_command(CD_SETMODE, &mode, 1, &stat) == INT_ACK ? 0 : -1;
}

int cd_get_stat(void)
{
    u8 stat;
    return cd_command(CD_GETSTAT, 0, 0, &stat) == INT_ACK ? stat : -1;
}

static u8 bcd(u32 v) { return (u8)(((v / 10) << 4) | (v % 10)); }

int cd_read(u32 lba, u32 count, cd_sector_fn fn, void* ctx)
{
    const u32 a = lba + 150;
    const u8 loc[3] = {bcd(a / 4500), bcd(a / 75 % 60), bcd(a % 75)};
    u8 stat;
    if (cd_command(CD_SETLOC, loc, 3, &stat) != INT_ACK || cd_command(CD_READN, 0, 0, &stat) != INT_ACK)
        return -1;
    int result = 0;
    for (u32 i = 0; i < count; i++) {
        if (cd_wait(&stat) != INT_DATA) {
            cd_ack();
            result = -1;
            break;
        }
        cd_request(0x80); /* the sector into the data FIFO */
        const int go = fn(ctx, i);
        cd_request(0x00); /* drop what the consumer left */
        cd_ack();         /* only now may the next sector be announced */
        if (go <= 0) {
            result = go;
            break;
        }
    }
    if (cd_command(CD_PAUSE, 0, 0, &stat) != INT_ACK || cd_complete(&stat) != INT_COMPLETE)
        return -1;
    return result < 0 ? -1 : 0;
}
