/* A rotating cube for the precision layer: each call turns the cube one
   step, projects its twelve triangles with RTPT, culls them with NCLIP and
   writes every front face three ways into a result table: the screen
   words stored with SWC2, the same words moved with MFC2 and stored with
   SW, and the first word moved 8 pixels right with ADDIU. */
typedef unsigned int u32;
typedef short s16;
typedef int s32;

#define SET_DATA(reg, v) __asm__ volatile("mtc2 %0, $" #reg "\n\tnop" : : "r"(v))
#define SET_CTRL(reg, v) __asm__ volatile("ctc2 %0, $" #reg "\n\tnop" : : "r"(v))
#define GET_DATA(reg, out) __asm__ volatile("mfc2 %0, $" #reg "\n\tnop" : "=r"(out))
#define STORE_DATA(reg, p) __asm__ volatile("swc2 $" #reg ", 0(%0)" : : "r"(p) : "memory")
#define RTPT() __asm__ volatile("nop\n\tnop\n\tc2 0x0280030")
#define NCLIP() __asm__ volatile("nop\n\tnop\n\tc2 0x1400006")

/* one row per triangle: 3 SWC2 words, 3 SW words, the shifted word, 1 when
   drawn; at fixed addresses the host reads, the step kept between calls */
#define ROW 8
#define TABLE ((volatile u32*)0x80100000u)
#define STEP (*(volatile u32*)0x80100400u)

static const s16 k_v[8][3] = {
    {-64, -64, -64}, {64, -64, -64}, {64, 64, -64}, {-64, 64, -64},
    {-64, -64, 64},  {64, -64, 64},  {64, 64, 64},  {-64, 64, 64},
};
static const unsigned char k_t[12][3] = {
    {0, 1, 2}, {0, 2, 3}, {5, 4, 7}, {5, 7, 6}, {4, 0, 3}, {4, 3, 7},
    {1, 5, 6}, {1, 6, 2}, {4, 5, 1}, {4, 1, 0}, {3, 2, 6}, {3, 6, 7},
};
/* sin and cos of 16 steps of a turn, 4.12 fixed point */
static const s16 k_sin[16] = {0, 1567, 2896, 3784, 4096, 3784, 2896, 1567,
                              0, -1567, -2896, -3784, -4096, -3784, -2896, -1567};

static u32 pack2(s32 lo, s32 hi) { return ((u32)hi << 16) | ((u32)lo & 0xFFFFu); }

/* rotation about Y by step a and about X by step b: R = Rx(b) Ry(a) */
static void set_rotation(u32 a, u32 b)
{
    const s32 sa = k_sin[a & 15], ca = k_sin[(a + 4) & 15];
    const s32 sb = k_sin[b & 15], cb = k_sin[(b + 4) & 15];
    const s32 r11 = ca, r12 = 0, r13 = sa;
    const s32 r21 = (sb * sa) >> 12, r22 = cb, r23 = (-sb * ca) >> 12;
    const s32 r31 = (-cb * sa) >> 12, r32 = sb, r33 = (cb * ca) >> 12;
    SET_CTRL(0, pack2(r11, r12));
    SET_CTRL(1, pack2(r13, r21));
    SET_CTRL(2, pack2(r22, r23));
    SET_CTRL(3, pack2(r31, r32));
    SET_CTRL(4, (u32)r33 & 0xFFFFu);
}

int main(void)
{
    u32 t;
    int drawn = 0;
    SET_CTRL(5, 0);
    SET_CTRL(6, 0);
    SET_CTRL(7, 0x300);
    SET_CTRL(24, 160u << 16);
    SET_CTRL(25, 120u << 16);
    SET_CTRL(26, 0x180);
    set_rotation(STEP, STEP * 3u + 1u);
    STEP = STEP + 1u;
    for (t = 0; t < 12; ++t) {
        const s16* v0 = k_v[k_t[t][0]];
        const s16* v1 = k_v[k_t[t][1]];
        const s16* v2 = k_v[k_t[t][2]];
        volatile u32* row = &TABLE[t * ROW];
        s32 clip;
        u32 s0, s1, s2;
        SET_DATA(0, pack2(v0[0], v0[1]));
        SET_DATA(1, (u32)v0[2] & 0xFFFFu);
        SET_DATA(2, pack2(v1[0], v1[1]));
        SET_DATA(3, (u32)v1[2] & 0xFFFFu);
        SET_DATA(4, pack2(v2[0], v2[1]));
        SET_DATA(5, (u32)v2[2] & 0xFFFFu);
        RTPT();
        NCLIP();
        GET_DATA(24, clip);
        row[7] = clip > 0;
        if (clip <= 0) continue;
        STORE_DATA(12, &row[0]);
        STORE_DATA(13, &row[1]);
        STORE_DATA(14, &row[2]);
        GET_DATA(12, s0);
        GET_DATA(13, s1);
        GET_DATA(14, s2);
        row[3] = s0;
        row[4] = s1;
        row[5] = s2;
        row[6] = s0 + 8;
        drawn++;
    }
    return drawn;
}
