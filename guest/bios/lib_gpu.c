/* The GPU helpers of the A0h table (46h-4Eh): command words through GP0,
   VRAM uploads by the CPU or by DMA channel 2, linked lists by DMA, and the
   waits on the GPU's status. The waits give up after a bounded number of
   polls and then answer -1. */
#include "lib.h"

#define GP0 IO32(0xBF801810)
#define GP1 IO32(0xBF801814)
#define D2_MADR IO32(0xBF8010A0)
#define D2_BCR  IO32(0xBF8010A4)
#define D2_CHCR IO32(0xBF8010A8)

#define STAT_CMD_READY (1u << 26)
#define STAT_DMA_READY (1u << 28)
#define CHCR_BUSY (1u << 24)
#define SPIN 0x100000u

static int wait_dma(void)
{
    for (u32 spin = SPIN; spin; spin--)
        if (!(D2_CHCR & CHCR_BUSY))
            return 0;
    return -1;
}

static int wait_status(u32 bit)
{
    for (u32 spin = SPIN; spin; spin--)
        if (GP1 & bit)
            return 0;
    return -1;
}

/* A0h 4Eh: DMA channel 2 done and the GPU ready for a command. */
int lib_gpu_sync(void)
{
    if (wait_dma() < 0)
        return -1;
    return wait_status(STAT_CMD_READY);
}

void lib_gpu_gp1(u32 cmd) { GP1 = cmd; }
u32 lib_gpu_status(void) { return GP1; }

int lib_gpu_cw(u32 cmd)
{
    const int r = lib_gpu_sync();
    GP0 = cmd;
    return r;
}

void lib_gpu_cwp(const u32* src, u32 n)
{
    lib_gpu_sync();
    while (n--)
        GP0 = *src++;
}

/* the CPU-to-VRAM command for a rectangle; answers its size in words */
static u32 upload_start(u32 x, u32 y, u32 w, u32 h)
{
    GP0 = 0xA0000000u;
    GP0 = (y & 0xFFFFu) << 16 | (x & 0xFFFFu);
    GP0 = (h & 0xFFFFu) << 16 | (w & 0xFFFFu);
    return ((w & 0xFFFFu) * (h & 0xFFFFu) + 1) / 2;
}

/* A0h 46h: a rectangle of VRAM written word by word through GP0. */
int lib_gpu_dw(u32 x, u32 y, u32 w, u32 h, const u32* src)
{
    const int r = lib_gpu_sync();
    for (u32 n = upload_start(x, y, w, h); n; n--)
        GP0 = *src++;
    return r;
}

/* A0h 47h: the same rectangle by DMA channel 2 in blocks of 16 words (the
   words that do not fill a block go through GP0). */
int lib_gpu_send_dma(u32 x, u32 y, u32 w, u32 h, const u32* src)
{
    if (lib_gpu_sync() < 0)
        return -1;
    GP1 = 0x04000002u; /* DMA from RAM to GP0 */
    const u32 n = upload_start(x, y, w, h);
    const u32 blocks = n / 16;
    if (blocks) {
        DPCR |= 0x800u;
        D2_MADR = (u32)src & 0x00FFFFFFu;
        D2_BCR = blocks << 16 | 16;
        D2_CHCR = 0x01000201u;
        if (wait_dma() < 0)
            return -1;
    }
    for (const u32* p = src + 16 * blocks; p < src + n; p++)
        GP0 = *p;
    return 0;
}

/* A0h 4Bh: a linked list of GP0 packets by DMA channel 2. */
int lib_gpu_send_list(const u32* list)
{
    if (lib_gpu_sync() < 0)
        return -1;
    GP1 = 0x04000002u;
    DPCR |= 0x800u;
    D2_MADR = (u32)list & 0x00FFFFFFu;
    D2_BCR = 0;
    D2_CHCR = 0x01000401u;
    return wait_dma();
}

/* A0h 4Ch: stops DMA channel 2 and resets the GPU's command side. */
void lib_gpu_abort_dma(void)
{
    D2_CHCR = 0x00000401u;
    GP1 = 0x04000000u;
    GP1 = 0x02000000u;
    GP1 = 0x01000000u;
}
