// Reverb at half the output rate: same-side and cross reflections, four
// combs and two all-pass stages, all delay lines in the sound-RAM work area
// from the work-area start register to the end of RAM. Every word access
// runs the interrupt check first.
#include "devices/spu/spu_internal.h"

namespace spu {

namespace {

enum : uint32_t {
    dAPF1 = 0x1C0 / 2, dAPF2, vIIR, vCOMB1, vCOMB2, vCOMB3, vCOMB4, vWALL, vAPF1, vAPF2,
    mLSAME, mRSAME, mLCOMB1, mRCOMB1, mLCOMB2, mRCOMB2, dLSAME, dRSAME, mLDIFF, mRDIFF,
    mLCOMB3, mRCOMB3, mLCOMB4, mRCOMB4, dLDIFF, dRDIFF, mLAPF1, mRAPF1, mLAPF2, mRAPF2,
    vLIN, vRIN,
};

int32_t vol(uint32_t r) { return (int16_t)g.regs[r]; }

// x·y of the reverb: (x × y) >> 15, arithmetic
int32_t mul(int64_t x, int32_t y) { return (int32_t)((x * y) >> 15); }

// The work area of the step in progress: its start, and its start taken
// from the current position (registers do not change within a step).
struct Area {
    int32_t base, size, cur;
};
Area s_area;

uint32_t addr_of(uint32_t r, int32_t extra)
{
    const int32_t base = s_area.base, size = s_area.size;
    int32_t off = (int32_t)g.regs[r] * 8 + s_area.cur + extra;
    // the offset is nearly always inside the area: the remainder only for
    // the rest
    if ((uint32_t)off >= (uint32_t)size) {
        off %= size;
        if (off < 0) off += size;
    }
    return (uint32_t)(base + off) & 0x7FFFEu;
}

int32_t rd(uint32_t r, int32_t extra = 0)
{
    const uint32_t a = addr_of(r, extra);
    irq_check(a, 2);
    return (int16_t)ram_get16(a);
}

void wr(bool enable, uint32_t r, int64_t value)
{
    if (!enable) return;
    const uint32_t a = addr_of(r, 0);
    irq_check(a, 2);
    ram_put16(a, (uint16_t)(int16_t)clamp16_64(value));
}

// target <- a + ((x + in - a) · reflection), a = [target - 2]
void reflect(bool we, uint32_t target, int32_t src_scaled, int32_t in, int32_t a)
{
    wr(we, target, a + mul((int64_t)src_scaled + in - a, vol(vIIR)));
}

// the current position one word on, folded back to the area's start
void advance()
{
    const uint32_t base = (uint32_t)g.regs[R_REV_BASE] * 8u;
    g.rev_cur = (g.rev_cur + 2u) & 0x7FFFEu;
    if (g.rev_cur < base) g.rev_cur = base;
}

}  // namespace

void reverb_step(int16_t in_left, int16_t in_right, bool we)
{
    // unheard and writing nothing: only the reads' interrupt check would
    // show, and the position still moves
    if (!we && g.regs[R_REV_OUT_L] == 0 && g.regs[R_REV_OUT_R] == 0 && (!(g.regs[R_CTRL] & 0x40u) || g.irq_flag)) {
        g.rev_out_l = g.rev_out_r = 0;
        advance();
        return;
    }
    s_area.base = (int32_t)g.regs[R_REV_BASE] * 8;
    s_area.size = (int32_t)SPU_RAM_BYTES - s_area.base;
    s_area.cur = (int32_t)g.rev_cur - s_area.base;
    const int32_t wall = vol(vWALL);
    const int32_t lin = mul(in_left, vol(vLIN)), rin = mul(in_right, vol(vRIN));

    int32_t a = rd(mLSAME, -2);
    int32_t src = rd(dLSAME);
    reflect(we, mLSAME, mul(src, wall), lin, a);
    a = rd(mRSAME, -2);
    src = rd(dRSAME);
    reflect(we, mRSAME, mul(src, wall), rin, a);
    a = rd(mLDIFF, -2);
    src = rd(dRDIFF);
    reflect(we, mLDIFF, mul(src, wall), lin, a);
    a = rd(mRDIFF, -2);
    src = rd(dLDIFF);
    reflect(we, mRDIFF, mul(src, wall), rin, a);

    int64_t comb_l = 0, comb_r = 0;
    comb_l += mul(rd(mLCOMB1), vol(vCOMB1));
    comb_l += mul(rd(mLCOMB2), vol(vCOMB2));
    comb_l += mul(rd(mLCOMB3), vol(vCOMB3));
    comb_l += mul(rd(mLCOMB4), vol(vCOMB4));
    comb_r += mul(rd(mRCOMB1), vol(vCOMB1));
    comb_r += mul(rd(mRCOMB2), vol(vCOMB2));
    comb_r += mul(rd(mRCOMB3), vol(vCOMB3));
    comb_r += mul(rd(mRCOMB4), vol(vCOMB4));

    // all-pass: t = in - v·[m - d]; [m] <- t; out = [m - d] + clamp(t)·v
    auto all_pass = [we](uint32_t m, int32_t d, int32_t v, int64_t in) -> int64_t {
        const int64_t t = in - mul(rd(m, -d), v);
        wr(we, m, t);
        return (int64_t)rd(m, -d) + mul(clamp16_64(t), v);
    };
    const int32_t d1 = (int32_t)g.regs[dAPF1] * 8, d2 = (int32_t)g.regs[dAPF2] * 8;
    int64_t lout = all_pass(mLAPF1, d1, vol(vAPF1), comb_l);
    int64_t rout = all_pass(mRAPF1, d1, vol(vAPF1), comb_r);
    lout = all_pass(mLAPF2, d2, vol(vAPF2), lout);
    rout = all_pass(mRAPF2, d2, vol(vAPF2), rout);

    g.rev_out_l = mul(clamp16_64(lout), vol(R_REV_OUT_L));
    g.rev_out_r = mul(clamp16_64(rout), vol(R_REV_OUT_R));

    advance();
}

}  // namespace spu
