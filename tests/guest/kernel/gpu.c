/* The GPU helpers (A0h 46h-4Eh): rectangles written to VRAM word by word
   and by DMA (whole blocks of 16 words and the words left over), command
   words one and several at a time, a linked list, the status and the waits;
   every result read back from VRAM through GPUREAD. */
#include "klib.h"

#define GP0 (*(volatile u32*)0x1F801810u)
#define GP1 (*(volatile u32*)0x1F801814u)
#define D2_CHCR (*(volatile u32*)0x1F8010A8u)

static u32 src[64], back[64];
static u32 list[8] __attribute__((aligned(4)));

static void vram_read(u32 x, u32 y, u32 w, u32 h, u32* dst)
{
    bios_gpu_sync();
    GP0 = 0x01000000u; /* the caches flushed */
    GP0 = 0xC0000000u;
    GP0 = y << 16 | x;
    GP0 = h << 16 | w;
    for (u32 spin = 0; spin < 0x10000u && !(GP1 & (1u << 27)); spin++)
        ;
    for (u32 i = 0; i < (w * h + 1) / 2; i++)
        dst[i] = GP0;
}

/* the first word where VRAM differs from the words written, or n */
static u32 vram_diff(u32 x, u32 y, u32 w, u32 h, const u32* want)
{
    const u32 n = (w * h + 1) / 2;
    bios_memset(back, 0, sizeof back);
    vram_read(x, y, w, h, back);
    u32 i = 0;
    while (i < n && back[i] == want[i])
        i++;
    return i;
}

static void fill_src(u32 seed)
{
    for (u32 i = 0; i < 64; i++)
        src[i] = ((seed + i * 0x1357u) & 0x7FFFu) | ((seed * 3 + i * 0x0BADu) & 0x7FFFu) << 16;
}

int main(void)
{
    kt_begin("gpu");
    bios_gpu_gp1(0x00000000u); /* reset */
    kt_expect("sync", (u32)bios_gpu_sync(), 0);
    kt_expect("status is GPUSTAT", bios_gpu_status(), GP1);
    kt_expect("ready for commands", bios_gpu_status() >> 26 & 1, 1);

    /* word by word: 8 x 2 pixels at an odd place */
    fill_src(1);
    kt_expect("dw", (u32)bios_gpu_dw(17, 9, 8, 2, src), 0);
    kt_expect("dw in VRAM", vram_diff(17, 9, 8, 2, src), 8);

    /* by DMA: whole blocks only, blocks and a rest, a rest only */
    static const struct {
        u32 x, y, w, h;
    } rects[] = {{100, 50, 32, 2}, {200, 60, 40, 1}, {300, 70, 6, 3}};
    for (u32 i = 0; i < 3; i++) {
        fill_src(7 + i);
        kt_expect("send dma", (u32)bios_gpu_send_dma(rects[i].x, rects[i].y, rects[i].w, rects[i].h, src), 0);
        const u32 n = (rects[i].w * rects[i].h + 1) / 2;
        kt_expect("dma in VRAM", vram_diff(rects[i].x, rects[i].y, rects[i].w, rects[i].h, src), n);
    }
    kt_expect("dma done", D2_CHCR >> 24 & 1, 0);

    /* a fill through GPU_cw word by word, and through GPU_cwp at once */
    bios_gpu_cw(0x02FF0000u); /* blue */
    bios_gpu_cw(20u << 16 | 400);
    bios_gpu_cw(1u << 16 | 16);
    u32 want[8];
    for (int i = 0; i < 8; i++)
        want[i] = 0x7C007C00u;
    kt_expect("cw fill", vram_diff(400, 20, 16, 1, want), 8);
    const u32 fill[3] = {0x020000FFu, 30u << 16 | 400, 1u << 16 | 16}; /* red */
    bios_gpu_cwp(fill, 3);
    for (int i = 0; i < 8; i++)
        want[i] = 0x001F001Fu;
    kt_expect("cwp fill", vram_diff(400, 30, 16, 1, want), 8);

    /* a linked list of one fill packet, then the end */
    list[0] = 3u << 24 | 0xFFFFFFu;
    list[1] = 0x0200FF00u; /* green */
    list[2] = 40u << 16 | 400;
    list[3] = 1u << 16 | 16;
    kt_expect("list", (u32)bios_gpu_send_list(list), 0);
    for (int i = 0; i < 8; i++)
        want[i] = 0x03E003E0u;
    kt_expect("list fill", vram_diff(400, 40, 16, 1, want), 8);

    bios_gpu_abort_dma();
    kt_expect("abort leaves DMA idle", D2_CHCR >> 24 & 1, 0);
    kt_expect("sync after abort", (u32)bios_gpu_sync(), 0);
    return kt_done();
}
