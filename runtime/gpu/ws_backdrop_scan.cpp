// Recognises in guest code the add-immediates that give the first and last
// backdrop column: column = camera x / 80, computed as the high word of a
// multiplication by 0x66666667 shifted right by 5, with the camera x a
// halfword loaded from the scratchpad. Proves the data flow backwards over
// a window of words, following one branch into a block that a jump skips.
#include "gpu/ws_engine.h"

namespace {

// The words stay the caller's and are only read. Positions are word indices, so a branch offset
// can be added to them directly.
struct Window {
    const uint32_t* w;
    int n;
};

uint32_t op(uint32_t w) { return w >> 26; }
uint32_t rs(uint32_t w) { return (w >> 21) & 31; }
uint32_t rt(uint32_t w) { return (w >> 16) & 31; }
uint32_t rd(uint32_t w) { return (w >> 11) & 31; }
uint32_t sa(uint32_t w) { return (w >> 6) & 31; }
uint32_t fn(uint32_t w) { return w & 63; }
int32_t simm(uint32_t w) { return (int16_t)(uint16_t)w; }

// The general register an instruction writes, or -1.
int written(uint32_t w) {
    const uint32_t o = op(w);
    if (o == 0) {
        const uint32_t f = fn(w);
        // These write no general register: JR, SYSCALL, BREAK, the multiplications and divisions,
        // MTHI and MTLO.
        if (f == 8 || f == 12 || f == 13 || (f >= 0x18 && f <= 0x1B) || f == 0x11 || f == 0x13) return -1;
        return (int)rd(w);
    }
    if (o >= 8 && o <= 15) return (int)rt(w);
    if (o >= 0x20 && o <= 0x26) return (int)rt(w);
    // The moves from a coprocessor, MFC and CFC, write rt; the other coprocessor operations leave
    // the general registers alone.
    if ((o & 0x3C) == 0x10 && (rs(w) == 0 || rs(w) == 2)) return (int)rt(w);
    if (o == 3) return 31;
    return -1;
}

bool is_branch(uint32_t w) { const uint32_t o = op(w); return o == 1 || (o >= 4 && o <= 7); }

// The index before i on the path into i: i - 1, or the delay slot of the
// one branch that targets i when a jump skips it; -1 when none or several.
int prev_index(const Window& win, int i, int first) {
    // A jump at i - 2 has its delay slot at i - 1, so control does not fall through into i and a
    // branch must lead there.
    if (i - 2 >= first && op(win.w[i - 2]) == 2) {
        int found = -1;
        // A branch offset counts from the delay slot: a branch at 10 with offset 5 targets 16. Two
        // branches to the same place leave the path ambiguous, so the search gives up.
        for (int b = 0; b < win.n; ++b)
            if (is_branch(win.w[b]) && b + 1 + simm(win.w[b]) == i) {
                if (found >= 0) return -1;
                found = b;
            }
        // The delay slot must lie before i. Each step therefore moves backwards, which is what
        // makes the loop in last_writer end.
        return found >= 0 && found + 1 < i && found + 1 >= first ? found + 1 : -1;
    }
    return i - 1;
}

// The instruction before index that writes reg, or -1 (also through a
// call that may clobber it).
int last_writer(const Window& win, int index, int first, uint32_t reg) {
    int i = prev_index(win, index, first);
    while (i >= first) {
        const uint32_t w = win.w[i];
        // By the calling convention a function preserves s0 to s7, registers 16 to 23, so the
        // search may pass a call for those. For another register the value is unknown after it.
        if (op(w) == 3 && !(reg >= 16 && reg <= 23)) return -1;
        if (op(w) != 3 && written(w) == (int)reg) return i;
        i = prev_index(win, i, first);
    }
    return -1;
}

// Evaluates a register by following its writers backwards. LUI 0x6666 followed by ORI 0x6667 gives
// 0x66666667; depth limits how many instructions may take part.
bool constant(const Window& win, int index, int first, uint32_t reg, int depth, uint32_t* out) {
    if (reg == 0) {
        *out = 0;
        return true;
    }
    if (depth <= 0) return false;
    const int i = last_writer(win, index, first, reg);
    if (i < 0) return false;
    const uint32_t w = win.w[i];
    uint32_t base;
    switch (op(w)) {
    case 15: *out = (w & 0xFFFFu) << 16; return true;
    case 9:
        if (!constant(win, i, first, rs(w), depth - 1, &base)) return false;
        *out = base + (uint32_t)simm(w);
        return true;
    case 13:
        if (!constant(win, i, first, rs(w), depth - 1, &base)) return false;
        *out = base | (w & 0xFFFFu);
        return true;
    case 0:
        if ((fn(w) == 0x21 || fn(w) == 0x25) && (rs(w) == 0 || rt(w) == 0))
            return constant(win, i, first, rs(w) == 0 ? rt(w) : rs(w), depth - 1, out);
        return false;
    default: return false;
    }
}

// Accepts a register whose value leads back to the camera halfword through additions, moves and
// subtractions. The added terms are not examined, so an offset camera x passes too; budget bounds
// the recursion.
bool camera(const Window& win, int index, int first, uint32_t reg, int budget) {
    if (budget <= 0 || reg == 0) return false;
    const int i = last_writer(win, index, first, reg);
    if (i < 0) return false;
    const uint32_t w = win.w[i];
    const uint32_t o = op(w);
    if (o == 0x21 || o == 0x25) {
        uint32_t base;
        return constant(win, i, first, rs(w), 3, &base) && base + (uint32_t)simm(w) == 0x1F800176u;
    }
    if (o == 8 || o == 9) return camera(win, i, first, rs(w), budget - 1);
    if (o == 0 && (fn(w) == 0x21 || fn(w) == 0x25))
        return camera(win, i, first, rs(w), budget - 1) || camera(win, i, first, rt(w), budget - 1);
    // Only the first operand is followed, because subtracting the camera x would reverse its sign.
    if (o == 0 && fn(w) == 0x23) return camera(win, i, first, rs(w), budget - 1);
    return false;
}

struct Found {
    uint32_t address;
    int32_t kind, magnitude;
};

// SLL c,c,16; BGEZ c over 3; ADDIU; ADDU; the same ADDIU again.
bool normalisation_at(const Window& win, int k, uint32_t c) {
    if (k + 4 >= win.n) return false;
    const uint32_t* w = win.w + k;
    // The branch at k + 1 lands on k + 5, just past the sequence. That is why the caller can step
    // over exactly five words.
    return op(w[0]) == 0 && fn(w[0]) == 0 && sa(w[0]) == 16 && rd(w[0]) == c && rt(w[0]) == c && op(w[1]) == 1 &&
           rt(w[1]) == 1 && rs(w[1]) == c && simm(w[1]) == 3 && op(w[2]) == 9 && op(w[3]) == 0 && fn(w[3]) == 0x21 &&
           w[4] == w[2];
}

// The two add-immediates after the SRA at s that defines c.
void record_pair(const Window& win, int s, uint32_t c, uint32_t base, Found* found, int* nfound) {
    // Collects two add-immediates that read the column into different registers, within eight
    // words of the shift. It records both or neither.
    int idx[2], got = 0;
    int end = s + 1 + 8;
    for (int k = s + 1; k < end && k < win.n && got < 2; ++k) {
        const uint32_t w = win.w[k];
        // Beyond a jump only its delay slot still runs, so the search stops after that word.
        if (op(w) == 2 && k + 2 < end) end = k + 2;
        if ((op(w) == 8 || op(w) == 9) && rs(w) == c && rt(w) != c && (got == 0 || rt(w) != rt(win.w[idx[0]]))) {
            idx[got++] = k;
            if (normalisation_at(win, k + 1, rt(w))) {
                // The skipped words do not use up the search distance, so the end moves by the
                // same five.
                k += 5;
                end += 5;
            }
            continue;
        }
        if (op(w) == 0 && (fn(w) == 0x21 || fn(w) == 0x25) && ((rs(w) == c && rt(w) == 0) || (rt(w) == c && rs(w) == 0))) {
            // A plain move hands the column to another register, and the search goes on with that
            // one.
            c = rd(w);
            continue;
        }
        if (written(w) == (int)c) return;
    }
    if (got < 2) return;
    const int32_t i1 = simm(win.w[idx[0]]), i2 = simm(win.w[idx[1]]);
    const int32_t d = i2 - i1;
    if (d == 0) return;
    const int32_t mag = d < 0 ? -d : d;
    for (int j = 0; j < 2; ++j) {
        const uint32_t address = base + 4u * (uint32_t)idx[j];
        const int32_t imm = j == 0 ? i1 : i2, other = j == 0 ? i2 : i1;
        bool known = false;
        // Several multiplications can lead to the same pair, so known addresses are skipped. The
        // limit of 32 is the size of the caller's array.
        for (int f = 0; f < *nfound; ++f) known |= found[f].address == address;
        if (known || *nfound >= 32) continue;
        // The smaller immediate gets kind 1, the first column, and the larger one kind 2.
        // Immediates -1 and 5 give kinds 1 and 2, both with magnitude 6.
        found[(*nfound)++] = Found{address, imm < other ? 1 : 2, mag};
    }
}

}  // namespace

// For each MULT, constant and camera prove its operands, then the search runs forward over MFHI
// and the shift to record_pair. The result is the kind recorded for address, or 0 with a zero
// magnitude.
extern "C" int32_t psx_ws_backdrop_kind_at(const uint32_t* words, int n, uint32_t base, uint32_t address,
                                           int32_t* magnitude) {
    if (magnitude) *magnitude = 0;
    if (!words || n <= 0) return 0;
    const Window win{words, n};
    Found found[32];
    int nfound = 0;
    for (int m = 0; m < n; ++m) {
        const uint32_t w = words[m];
        if (op(w) != 0 || fn(w) != 0x18 || rs(w) == rt(w)) continue;
        const int first = m > 48 ? m - 48 : 0;
        bool proven = false;
        // The compiler or author may place the constant in either operand, so both orders are
        // tried.
        for (int order = 0; order < 2 && !proven; ++order) {
            const uint32_t k = order ? rt(w) : rs(w), other = order ? rs(w) : rt(w);
            uint32_t v = 0;
            proven = constant(win, m, first, k, 3, &v) && v == 0x66666667u && other != 0 &&
                     camera(win, m, first, other, 8);
        }
        if (!proven) continue;
        int hi = -1;
        for (int k = m + 1; k <= m + 16 && k < n; ++k) {
            const uint32_t x = words[k];
            if (hi < 0) {
                if (op(x) == 0 && fn(x) == 0x10) hi = k;
                continue;
            }
            const uint32_t r = rd(words[hi]);
            // The constant is about 0.4 times 2 to the 32nd: a camera x of 400 gives a high word
            // of 160, and shifting by 5 leaves 5, which is 400 / 80.
            if (op(x) == 0 && fn(x) == 3 && rt(x) == r && sa(x) == 5) {
                record_pair(win, k, rd(x), base, found, &nfound);
                break;
            }
            if (written(x) == (int)r) break;
        }
    }
    for (int f = 0; f < nfound; ++f)
        if (found[f].address == address) {
            if (magnitude) *magnitude = found[f].magnitude;
            return found[f].kind;
        }
    return 0;
}
