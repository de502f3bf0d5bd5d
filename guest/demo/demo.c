/* The kelvanite demo: a small program of our own that exercises what a game
   needs. Every VBlank it draws, through a DMA linked list, a moving gouraud
   triangle, a textured sprite that the D-pad moves, a line of text and a
   rotating cube transformed, culled, sorted and lit by the geometry
   coprocessor; it counts frames with a root counter, reads pad 1 through
   the controller port, plays a short ADPCM tone through the sound processor
   (at start and on Cross) and prints to the TTY. What the host may look at
   is kept in one record at a fixed RAM address (demo_state.h). */
#include "demo_state.h"
#include "gte.h"

typedef unsigned int u32;
typedef unsigned short u16;
typedef unsigned char u8;
typedef int s32;
typedef short s16;

int k_puts(const char* s);
u32 k_open_event(u32 cls, u32 spec, u32 mode, u32 handler);
int k_wait_event(u32 h);
int k_enable_event(u32 h);

#define IO32(a) (*(volatile u32*)(a))
#define IO16(a) (*(volatile u16*)(a))
#define IO8(a) (*(volatile u8*)(a))
#define GP0 IO32(0x1F801810)
#define GP1 IO32(0x1F801814)
#define GPUSTAT IO32(0x1F801814)
#define D2_MADR IO32(0x1F8010A0)
#define D2_BCR IO32(0x1F8010A4)
#define D2_CHCR IO32(0x1F8010A8)
#define DPCR IO32(0x1F8010F0)
#define I_STAT IO32(0x1F801070)
#define T1_COUNT IO32(0x1F801110)
#define T1_MODE IO32(0x1F801114)
#define JOY_DATA IO8(0x1F801040)
#define JOY_STAT IO16(0x1F801044)
#define JOY_MODE IO16(0x1F801048)
#define JOY_CTRL IO16(0x1F80104A)
#define JOY_BAUD IO16(0x1F80104E)
#define SPU_VOICE0 0x1F801C00
#define SPU_MAIN_L IO16(0x1F801D80)
#define SPU_MAIN_R IO16(0x1F801D82)
#define SPU_KON IO16(0x1F801D88)
#define SPU_KOFF IO16(0x1F801D8C)
#define SPU_XFER_ADDR IO16(0x1F801DA6)
#define SPU_XFER_DATA IO16(0x1F801DA8)
#define SPU_CTRL IO16(0x1F801DAA)
#define SPU_XFER_CTRL IO16(0x1F801DAC)
#define SPU_STAT IO16(0x1F801DAE)

#define LINES_PER_FRAME 263 /* NTSC */
#define OT_LEN 256
#define END 0x00FFFFFFu
#define TEX_X 640 /* sprite texture, 32 x 32, 15-bit */
#define FONT_X 640
#define FONT_Y 64 /* 8 x 8 glyph cells in a row */
#define TONE_ADDR 0x1000 /* in sound RAM */
#define TONE_FRAMES 20

static u32 ot[OT_LEN];
static u32 pool[4096];
static u32 pool_used;
static int back; /* buffer drawn into: 0 at y 0, 1 at y 240 */

/* sin(i * 2pi / 256) in 1.3.12 for the first quarter */
static const s16 k_sin_q[65] = {
    0, 101, 201, 301, 401, 501, 601, 700, 799, 897, 995, 1092, 1189, 1285, 1380, 1474, 1567,
    1660, 1751, 1842, 1931, 2019, 2106, 2191, 2276, 2359, 2440, 2520, 2598, 2675, 2751, 2824,
    2896, 2967, 3035, 3102, 3166, 3229, 3290, 3349, 3406, 3461, 3513, 3564, 3612, 3659, 3703,
    3745, 3784, 3822, 3857, 3889, 3920, 3948, 3973, 3996, 4017, 4036, 4052, 4065, 4076, 4085,
    4091, 4095, 4096};

static s32 isin(u32 a)
{
    a &= 255;
    if (a < 64) return k_sin_q[a];
    if (a < 128) return k_sin_q[128 - a];
    if (a < 192) return -k_sin_q[a - 128];
    return -k_sin_q[256 - a];
}
static s32 icos(u32 a) { return isin(a + 64); }

static u32 xy(s32 x, s32 y) { return ((u32)(y & 0x7FF) << 16) | ((u32)x & 0x7FF); }

/* Hangs a packet of n words at slot z; slots are drawn from OT_LEN - 1 down. */
static void add(u32 z, const u32* words, u32 n)
{
    u32* node = &pool[pool_used];
    u32 i;
    if (pool_used + n + 1 > sizeof pool / sizeof pool[0]) return;
    pool_used += n + 1;
    for (i = 0; i < n; ++i) node[1 + i] = words[i];
    node[0] = (n << 24) | (ot[z] & END);
    ot[z] = ((u32)node) & END;
}

static void ot_clear(void)
{
    u32 i;
    ot[0] = END;
    for (i = 1; i < OT_LEN; ++i) ot[i] = ((u32)&ot[i - 1]) & END;
    pool_used = 0;
}

static void gpu_wait_ready(void)
{
    while (!(GPUSTAT & 0x04000000u)) {
    }
}

/* CPU to VRAM through GP0, one halfword per pixel. */
static void upload(s32 x, s32 y, s32 w, s32 h, const u16* pixels)
{
    s32 i, n = w * h;
    gpu_wait_ready();
    GP0 = 0x01000000u; /* clear the texture cache */
    GP0 = 0xA0000000u;
    GP0 = xy(x, y);
    GP0 = ((u32)h << 16) | (u32)w;
    for (i = 0; i < n; i += 2) GP0 = (u32)pixels[i] | ((u32)pixels[i + 1] << 16);
}

/* ---- text: a 5 x 7 font in 8 x 8 cells ---- */
static const char k_font_chars[] = "0123456789ADEFIKLMNORTV :";
static const u8 k_font[][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, /* A */
    {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}, /* D */
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, /* E */
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}, /* F */
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}, /* I */
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}, /* K */
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}, /* L */
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}, /* M */
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}, /* N */
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, /* O */
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}, /* R */
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, /* T */
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}, /* V */
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, /* space */
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}, /* : */
};
#define FONT_GLYPHS (sizeof k_font / sizeof k_font[0])

static u16 s_pixels[FONT_GLYPHS * 8 * 8];

static void font_upload(void)
{
    u32 g, r, c;
    const u32 w = FONT_GLYPHS * 8;
    for (g = 0; g < FONT_GLYPHS; ++g)
        for (r = 0; r < 8; ++r)
            for (c = 0; c < 8; ++c) {
                const int on = r < 7 && c < 5 && (k_font[g][r] >> (4 - c)) & 1;
                s_pixels[r * w + g * 8 + c] = on ? 0x7FFFu : 0; /* 0: transparent */
            }
    upload(FONT_X, FONT_Y, (s32)w, 8, s_pixels);
}

static int glyph_of(char ch)
{
    int i;
    for (i = 0; k_font_chars[i]; ++i)
        if (k_font_chars[i] == ch) return i;
    return 23; /* space */
}

static void draw_text(s32 x, s32 y, const char* s, u32 colour)
{
    for (; *s; ++s, x += 8) {
        const int g = glyph_of(*s);
        /* 8 x 8 textured sprite, modulated by colour */
        const u32 spr[] = {0x74000000u | colour, xy(x, y), (u32)(g * 8) | ((u32)FONT_Y << 8)};
        if (*s != ' ') add(0, spr, 3);
    }
}

static void dec(char* out, u32 v, int digits)
{
    int i;
    for (i = digits - 1; i >= 0; --i) {
        out[i] = (char)('0' + v % 10);
        v /= 10;
    }
    out[digits] = 0;
}

/* ---- the sprite's texture ---- */
static void sprite_upload(void)
{
    u32 x, y;
    for (y = 0; y < 32; ++y)
        for (x = 0; x < 32; ++x) {
            const u32 check = ((x >> 3) ^ (y >> 3)) & 1;
            s_pixels[y * 32 + x] = (u16)(check ? (0x1Fu | (y << 5)) : ((x << 10) | 0x0200u)) | 0x0001u;
        }
    upload(TEX_X, 0, 32, 32, s_pixels);
}

/* ---- the cube ---- */
static const s16 k_cube_v[8][3] = {
    {-256, -256, -256}, {256, -256, -256}, {256, 256, -256}, {-256, 256, -256},
    {-256, -256, 256},  {256, -256, 256},  {256, 256, 256},  {-256, 256, 256},
};
/* two triangles per face, then the face's normal index */
static const u8 k_cube_t[12][4] = {
    {0, 1, 2, 0}, {0, 2, 3, 0}, /* z- */
    {5, 4, 7, 1}, {5, 7, 6, 1}, /* z+ */
    {4, 0, 3, 2}, {4, 3, 7, 2}, /* x- */
    {1, 5, 6, 3}, {1, 6, 2, 3}, /* x+ */
    {4, 5, 1, 4}, {4, 1, 0, 4}, /* y- */
    {3, 2, 6, 5}, {3, 6, 7, 5}, /* y+ */
};
static const s16 k_cube_n[6][3] = {
    {0, 0, -4096}, {0, 0, 4096}, {-4096, 0, 0}, {4096, 0, 0}, {0, -4096, 0}, {0, 4096, 0},
};
static const u32 k_face_rgb[6] = {0x2020E0u, 0x20E020u, 0xE02020u, 0x20E0E0u, 0xE0E020u, 0xE020E0u};

static u32 pack2(s32 lo, s32 hi) { return ((u32)lo & 0xFFFFu) | ((u32)hi << 16); }

/* Rotation matrix Ry(a) * Rx(b) in 1.3.12 and the light row times it. */
static void cube_setup(u32 a, u32 b)
{
    s32 m[3][3];
    const s32 ca = icos(a), sa = isin(a), cb = icos(b), sb = isin(b);
    /* light from the viewer's upper left, normalised to 4096 */
    const s32 light[3] = {-2365, -2365, -2365};
    s32 l[3];
    int j;
    m[0][0] = ca;
    m[0][1] = (sa * sb) >> 12;
    m[0][2] = (sa * cb) >> 12;
    m[1][0] = 0;
    m[1][1] = cb;
    m[1][2] = -sb;
    m[2][0] = -sa;
    m[2][1] = (ca * sb) >> 12;
    m[2][2] = (ca * cb) >> 12;
    GTE_SET_CTRL(0, pack2(m[0][0], m[0][1]));
    GTE_SET_CTRL(1, pack2(m[0][2], m[1][0]));
    GTE_SET_CTRL(2, pack2(m[1][1], m[1][2]));
    GTE_SET_CTRL(3, pack2(m[2][0], m[2][1]));
    GTE_SET_CTRL(4, (u32)m[2][2] & 0xFFFFu);
    /* normals are in model space: the light matrix is the light row times
       the rotation, so the lit side follows the turning cube */
    for (j = 0; j < 3; ++j) l[j] = (light[0] * m[0][j] + light[1] * m[1][j] + light[2] * m[2][j]) >> 12;
    GTE_SET_CTRL(8, pack2(l[0], l[1]));
    GTE_SET_CTRL(9, pack2(l[2], 0));
    GTE_SET_CTRL(10, 0);
    GTE_SET_CTRL(11, 0);
    GTE_SET_CTRL(12, 0);
}

static void gte_init(void)
{
    u32 sr;
    __asm__ volatile("mfc0 %0, $12\n\tnop" : "=r"(sr));
    sr |= 0x40000000u; /* coprocessor 2 usable */
    __asm__ volatile("mtc0 %0, $12\n\tnop" : : "r"(sr));
    GTE_SET_CTRL(5, 0);          /* TRX */
    GTE_SET_CTRL(6, 0);          /* TRY */
    GTE_SET_CTRL(7, 1800);       /* TRZ */
    GTE_SET_CTRL(13, 1100);      /* ambient */
    GTE_SET_CTRL(14, 1100);
    GTE_SET_CTRL(15, 1100);
    GTE_SET_CTRL(16, pack2(4096, 0)); /* light colour: white, one light */
    GTE_SET_CTRL(17, pack2(0, 4096));
    GTE_SET_CTRL(18, 0);
    GTE_SET_CTRL(19, pack2(4096, 0));
    GTE_SET_CTRL(20, 0);
    GTE_SET_CTRL(21, 0); /* far colour */
    GTE_SET_CTRL(22, 0);
    GTE_SET_CTRL(23, 0);
    GTE_SET_CTRL(24, 232u << 16); /* screen offset: the cube's centre */
    GTE_SET_CTRL(25, 120u << 16);
    GTE_SET_CTRL(26, 320);        /* projection distance */
    GTE_SET_CTRL(27, 0);          /* no depth cueing */
    GTE_SET_CTRL(28, 0);
    GTE_SET_CTRL(29, 64);         /* ZSF3: sum of three depths to a slot */
}

static u32 draw_cube(void)
{
    u32 t, drawn = 0;
    for (t = 0; t < 12; ++t) {
        const s16* v0 = k_cube_v[k_cube_t[t][0]];
        const s16* v1 = k_cube_v[k_cube_t[t][1]];
        const s16* v2 = k_cube_v[k_cube_t[t][2]];
        const s16* n = k_cube_n[k_cube_t[t][3]];
        s32 clip;
        u32 otz, s0, s1, s2, rgb;
        GTE_SET_DATA(0, pack2(v0[0], v0[1]));
        GTE_SET_DATA(1, (u32)v0[2] & 0xFFFFu);
        GTE_SET_DATA(2, pack2(v1[0], v1[1]));
        GTE_SET_DATA(3, (u32)v1[2] & 0xFFFFu);
        GTE_SET_DATA(4, pack2(v2[0], v2[1]));
        GTE_SET_DATA(5, (u32)v2[2] & 0xFFFFu);
        GTE_RTPT();
        GTE_NCLIP();
        GTE_GET_DATA(24, clip);
        if (clip <= 0) continue; /* facing away */
        GTE_AVSZ3();
        GTE_GET_DATA(7, otz);
        GTE_GET_DATA(12, s0);
        GTE_GET_DATA(13, s1);
        GTE_GET_DATA(14, s2);
        GTE_SET_DATA(0, pack2(n[0], n[1]));
        GTE_SET_DATA(1, (u32)n[2] & 0xFFFFu);
        GTE_SET_DATA(6, k_face_rgb[k_cube_t[t][3]]);
        GTE_NCDS();
        GTE_GET_DATA(22, rgb);
        {
            const u32 tri[] = {0x20000000u | (rgb & 0xFFFFFFu), s0, s1, s2};
            otz = otz < 2 ? 2 : otz > OT_LEN - 2 ? OT_LEN - 2 : otz;
            add(otz, tri, 4);
        }
        drawn++;
    }
    return drawn;
}

/* ---- the controller port: one poll of pad 1 ---- */
static int joy_wait(u32 bit_stat)
{
    int i;
    for (i = 0; i < 20000; ++i)
        if (bit_stat ? (JOY_STAT & 2u) : (I_STAT & 0x80u)) return 1;
    return 0;
}

/* Returns the active-low button word, 0xFFFF when no pad answered. */
static u32 pad_read(void)
{
    static const u8 cmd[5] = {0x01, 0x42, 0x00, 0x00, 0x00};
    u8 reply[5];
    u32 i, got = 0;
    JOY_CTRL = 0x1003u;
    for (i = 0; i < 5; ++i) {
        I_STAT = ~0x80u;
        JOY_DATA = cmd[i];
        if (!joy_wait(1)) break;
        reply[i] = JOY_DATA;
        got = i + 1;
        if (i < 4 && !joy_wait(0)) break;
        JOY_CTRL = 0x1013u;
    }
    JOY_CTRL = 0;
    I_STAT = ~0x80u;
    if (got < 5 || reply[1] == 0xFF) return 0xFFFFu;
    return (u32)reply[3] | ((u32)reply[4] << 8);
}

/* ---- sound: a square tone in ADPCM, looping until keyed off ---- */
static u8 s_tone[16 * 8];

static void spu_wait_idle(void)
{
    int i;
    for (i = 0; i < 100000 && (SPU_STAT & 0x0400u); ++i) {
    }
}

static void sound_init(void)
{
    u32 b, i;
    for (b = 0; b < 8; ++b) {
        u8* blk = &s_tone[16 * b];
        blk[0] = 0x02; /* shift 2, no filter */
        blk[1] = b == 0 ? 0x04 : b == 7 ? 0x03 : 0x00; /* loop start; loop end + repeat */
        for (i = 2; i < 16; ++i) blk[i] = (i & 4) ? 0x77 : 0x88; /* +7 / -8, eight-sample halves */
    }
    SPU_CTRL = 0x8000u; /* on, muted, no transfer */
    spu_wait_idle();
    SPU_XFER_CTRL = 0x0004u;
    /* manual write: 32 halfwords through the FIFO at a time */
    SPU_XFER_ADDR = TONE_ADDR / 8;
    for (b = 0; b < sizeof s_tone; b += 64) {
        for (i = 0; i < 64; i += 2) SPU_XFER_DATA = (u16)(s_tone[b + i] | (s_tone[b + i + 1] << 8));
        SPU_CTRL = 0x8010u;
        spu_wait_idle();
        SPU_CTRL = 0x8000u;
    }
    SPU_CTRL = 0xC000u; /* on, unmuted */
    SPU_MAIN_L = 0x3FFF;
    SPU_MAIN_R = 0x3FFF;
    IO16(SPU_VOICE0 + 0x0) = 0x1800; /* volume left, right */
    IO16(SPU_VOICE0 + 0x2) = 0x1800;
    IO16(SPU_VOICE0 + 0x4) = 0x0800; /* pitch: half the sample rate */
    IO16(SPU_VOICE0 + 0x6) = TONE_ADDR / 8;
    IO16(SPU_VOICE0 + 0x8) = 0x00FF; /* fast attack, full sustain */
    IO16(SPU_VOICE0 + 0xA) = 0x0008; /* short release */
}

static void sound_key_on(void)
{
    SPU_KON = 1;
    DEMO_STATE->key_ons++;
    DEMO_STATE->tone_left = TONE_FRAMES;
}

/* ---- display ---- */
static void display_init(void)
{
    GP1 = 0x00000000u; /* reset */
    GP1 = 0x08000001u; /* 320 x 240, NTSC, 15-bit */
    GP1 = 0x06C60260u; /* horizontal range */
    GP1 = 0x07040010u; /* vertical range: lines 16-256 */
    GP1 = 0x05000000u | (240u << 10); /* show buffer 1 first */
    GP1 = 0x04000002u; /* DMA to GP0 */
    GP1 = 0x03000000u; /* display on */
    DPCR |= 0x8u << 8; /* channel 2 on */
}

static void frame_build(u32 f)
{
    const s32 top = back ? 240 : 0;
    char line[32];
    ot_clear();
    {
        const u32 env[] = {0xE100050Au, /* texture page at 640, 15-bit, draw to display */
                           0xE3000000u | ((u32)top << 10), 0xE4000000u | 319u | ((u32)(top + 239) << 10),
                           0xE5000000u | ((u32)top << 11), 0xE6000000u};
        const u32 clear[] = {0x02301808u, xy(0, top), xy(320, 240)};
        add(OT_LEN - 1, clear, 3);
        add(OT_LEN - 1, env, 5); /* hung last, so sent first */
    }
    {
        const s32 dx = (isin(f * 2) * 60) >> 12;
        const u32 tri[] = {0x300000FFu, xy(70 + dx, 40), 0x0000FF00u, xy(170 + dx, 70),
                           0x00FF0000u, xy(90 + dx, 190)};
        add(OT_LEN - 2, tri, 6);
    }
    cube_setup(f * 3, f * 2);
    DEMO_STATE->faces_drawn = draw_cube();
    {
        const u32 spr[] = {0x64808080u, xy(DEMO_STATE->sprite_x, DEMO_STATE->sprite_y), 0x00000000u,
                           xy(32, 32)};
        add(1, spr, 4);
    }
    draw_text(8, 8, "KELVANITE DEMO", 0x00C0C0C0u);
    line[0] = 'F'; line[1] = 'R'; line[2] = 'A'; line[3] = 'M'; line[4] = 'E'; line[5] = ' ';
    dec(line + 6, DEMO_STATE->rc_frames, 5);
    draw_text(8, 224, line, 0x0080FFFFu);
}

static void frame_send(void)
{
    while (D2_CHCR & 0x01000000u) {
    }
    gpu_wait_ready();
    D2_MADR = ((u32)&ot[OT_LEN - 1]) & END;
    D2_BCR = 0;
    D2_CHCR = 0x01000401u; /* linked list, from RAM, start */
}

/* Root counter 1 counts lines; frames are its count over the lines of a
   frame, read just after each VBlank and rounded. */
static u32 s_lines, s_last_t1;

static void counter_init(void)
{
    T1_MODE = 0x0100u; /* clock: horizontal blank, free running */
    s_last_t1 = T1_COUNT & 0xFFFFu;
}

static void counter_step(void)
{
    const u32 now = T1_COUNT & 0xFFFFu;
    s_lines += (now - s_last_t1) & 0xFFFFu;
    s_last_t1 = now;
    DEMO_STATE->rc_frames = (s_lines + LINES_PER_FRAME / 2) / LINES_PER_FRAME;
}

static void input_step(void)
{
    const u32 pad = pad_read();
    const u32 pressed = ~pad & 0xFFFFu;
    const u32 was = ~DEMO_STATE->pad & 0xFFFFu;
    DEMO_STATE->pad = pad;
    if (pressed & DEMO_PAD_LEFT && DEMO_STATE->sprite_x > 0) DEMO_STATE->sprite_x -= 2;
    if (pressed & DEMO_PAD_RIGHT && DEMO_STATE->sprite_x < 320 - 32) DEMO_STATE->sprite_x += 2;
    if (pressed & DEMO_PAD_UP && DEMO_STATE->sprite_y > 0) DEMO_STATE->sprite_y -= 2;
    if (pressed & DEMO_PAD_DOWN && DEMO_STATE->sprite_y < 240 - 32) DEMO_STATE->sprite_y += 2;
    if (pressed & ~was & DEMO_PAD_CROSS) sound_key_on();
    if (DEMO_STATE->tone_left && --DEMO_STATE->tone_left == 0) SPU_KOFF = 1;
}

int main(void)
{
    u32 vblank;
    DEMO_STATE->magic = DEMO_MAGIC;
    DEMO_STATE->sprite_x = 144;
    DEMO_STATE->sprite_y = 168;
    DEMO_STATE->pad = 0xFFFFu;
    k_puts("kelvanite demo: running");
    display_init();
    gte_init();
    font_upload();
    sprite_upload();
    JOY_MODE = 0x000D;
    JOY_BAUD = 0x0088;
    counter_init();
    sound_init();
    sound_key_on();

    vblank = k_open_event(0xF2000003u, 2, 0x2000, 0);
    k_enable_event(vblank);
    for (;;) {
        frame_build(DEMO_STATE->frames);
        frame_send();
        k_wait_event(vblank);
        counter_step();
        /* show what was drawn, draw into the other buffer */
        GP1 = 0x05000000u | (back ? (240u << 10) : 0u);
        back ^= 1;
        DEMO_STATE->frames++;
        input_step();
    }
    return 0;
}
