// Canonical form of the coprocessor's register banks: normalising them,
// unpacking them into the working copy and writing it back, and the
// register moves on a working copy.
#include "devices/gte/gte.h"
#include "devices/gte/gte_internal.h"
#include "devices/gte/gte_precision.h"
#include "devices/gte/gte_state.h"

namespace KelvaniteV4::GTE {

namespace {

// Converts between the register banks in CPUState, which hold one 32-bit word per register, and
// GTEState, which holds each value at its natural width. Unpacking ignores the upper halves of
// 16-bit registers and the words that merely mirror others; packing rebuilds both, so every
// write-back yields the same canonical form. The register moves apply the same rules to a single
// register of a working copy. A change to one register's form therefore has to be made in
// canonicalising, packing and the moves alike.
constexpr uint32_t pair(int16_t lo, int16_t hi) { return (uint16_t)lo | (uint32_t)(uint16_t)hi << 16; }
inline int16_t lo16(uint32_t v) { return (int16_t)(v & 0xFFFFu); }
inline int16_t hi16(uint32_t v) { return (int16_t)(v >> 16); }

// A 3x3 matrix from four pair words and one 16-bit word.
void unpack_matrix(const uint32_t* c, int16_t* m) {
    for (int i = 0; i < 4; ++i) {
        m[2 * i] = lo16(c[i]);
        m[2 * i + 1] = hi16(c[i]);
    }
    m[8] = lo16(c[4]);
}

void pack_matrix(const int16_t* m, uint32_t* c) {
    for (int i = 0; i < 4; ++i) c[i] = pair(m[2 * i], m[2 * i + 1]);
    // The ninth element has a word to itself, stored sign-extended; the other eight share words in
    // pairs and need no extension.
    c[4] = sext16((uint16_t)m[8]);
}

// Data registers held zero-extended: OTZ and SZ0 to SZ3.
constexpr int kUnsigned[] = {7, 16, 17, 18, 19};
// Data registers held sign-extended: VZ0 to VZ2 and IR0 to IR3.
constexpr int kSigned[] = {1, 3, 5, 8, 9, 10, 11};
// The last element of each matrix, then H, DQA, ZSF3 and ZSF4. H is in the list although the
// commands use it unsigned.
constexpr int kSignedCtrl[] = {4, 12, 20, 26, 27, 29, 30};

// Shared by gte_pack and gte_pack_results. Registers 15, 28, 29 and 31 are derived here from SXY2,
// IR1 to IR3 and LZCS, so s.sxy[3] and s.lzcr do not reach the bank.
void pack_data(const GTEState& s, uint32_t* d) {
    for (int i = 0; i < 3; ++i) {
        d[2 * i] = pair(s.v[3 * i], s.v[3 * i + 1]);
        d[2 * i + 1] = sext16((uint16_t)s.v[3 * i + 2]);
    }
    d[6] = s.rgbc;
    d[7] = s.otz;
    for (int i = 0; i < 4; ++i) d[8 + i] = (uint32_t)(int32_t)s.ir[i];
    d[12] = s.sxy[0];
    d[13] = s.sxy[1];
    d[14] = d[15] = s.sxy[2];
    for (int i = 0; i < 4; ++i) d[16 + i] = s.sz[i];
    for (int i = 0; i < 3; ++i) d[20 + i] = s.rgb[i];
    d[23] = s.res1;
    for (int i = 0; i < 4; ++i) d[24 + i] = (uint32_t)s.mac[i];
    d[28] = d[29] = pack_colour(s.ir[1], s.ir[2], s.ir[3]);
    d[30] = s.lzcs;
    d[31] = leading_count(s.lzcs);
}

}  // namespace

// Works in place on the banks without a working copy. The extension loops must run before the
// colour is packed, since that reads IR1 to IR3 from words 9 to 11. FLAG in control word 31 is
// left as it is.
void gte_cpu_canonicalize_backing(CPUState* cpu) {
    uint32_t* d = cpu->gte_data;
    uint32_t* c = cpu->gte_ctrl;
    for (int r : kUnsigned) d[r] = zext16(d[r]);
    for (int r : kSigned) d[r] = sext16(d[r]);
    d[15] = d[14];
    d[28] = d[29] = pack_colour((int32_t)d[9], (int32_t)d[10], (int32_t)d[11]);
    d[31] = leading_count(d[30]);
    for (int r : kSignedCtrl) c[r] = sext16(c[r]);
}

void gte_unpack(const CPUState* cpu, GTEState& s) {
    const uint32_t* d = cpu->gte_data;
    const uint32_t* c = cpu->gte_ctrl;
    for (int i = 0; i < 3; ++i) {
        s.v[3 * i] = lo16(d[2 * i]);
        s.v[3 * i + 1] = hi16(d[2 * i]);
        s.v[3 * i + 2] = lo16(d[2 * i + 1]);
    }
    s.rgbc = d[6];
    s.otz = (uint16_t)d[7];
    for (int i = 0; i < 4; ++i) s.ir[i] = lo16(d[8 + i]);
    s.sxy[0] = d[12];
    s.sxy[1] = d[13];
    // SXYP is taken from SXY2; whatever word 15 holds is ignored.
    s.sxy[2] = s.sxy[3] = d[14];
    for (int i = 0; i < 4; ++i) s.sz[i] = (uint16_t)d[16 + i];
    for (int i = 0; i < 3; ++i) s.rgb[i] = d[20 + i];
    s.res1 = d[23];
    for (int i = 0; i < 4; ++i) s.mac[i] = (int32_t)d[24 + i];
    s.lzcs = d[30];
    s.lzcr = leading_count(d[30]);

    unpack_matrix(&c[0], s.rt);
    unpack_matrix(&c[8], s.llm);
    unpack_matrix(&c[16], s.lcm);
    for (int i = 0; i < 3; ++i) {
        s.tr[i] = (int32_t)c[5 + i];
        s.bk[i] = (int32_t)c[13 + i];
        s.fc[i] = (int32_t)c[21 + i];
    }
    s.ofx = (int32_t)c[24];
    s.ofy = (int32_t)c[25];
    s.h = (uint16_t)c[26];
    s.dqa = lo16(c[27]);
    s.dqb = (int32_t)c[28];
    s.zsf3 = lo16(c[29]);
    s.zsf4 = lo16(c[30]);
    // The mask drops bit 31 as well as bits 0 to 11.
    s.flag = c[31] & 0x7FFFF000u;
}

// Writes every control register from s, so this is the one to use after gte_ctc2 has changed a
// working copy.
void gte_pack(const GTEState& s, CPUState* cpu) {
    pack_data(s, cpu->gte_data);
    uint32_t* c = cpu->gte_ctrl;
    pack_matrix(s.rt, &c[0]);
    pack_matrix(s.llm, &c[8]);
    pack_matrix(s.lcm, &c[16]);
    for (int i = 0; i < 3; ++i) {
        c[5 + i] = (uint32_t)s.tr[i];
        c[13 + i] = (uint32_t)s.bk[i];
        c[21 + i] = (uint32_t)s.fc[i];
    }
    c[24] = (uint32_t)s.ofx;
    c[25] = (uint32_t)s.ofy;
    // Stored sign-extended: an H of 0x8000 becomes 0xFFFF8000 in the bank, and gte_unpack gets
    // 0x8000 back from the low half.
    c[26] = sext16(s.h);
    c[27] = sext16((uint16_t)s.dqa);
    c[28] = (uint32_t)s.dqb;
    c[29] = sext16((uint16_t)s.zsf3);
    c[30] = sext16((uint16_t)s.zsf4);
    c[31] = flag_canonical(s.flag);
}

void gte_pack_results(const GTEState& s, CPUState* cpu) {
    pack_data(s, cpu->gte_data);
    uint32_t* c = cpu->gte_ctrl;
    // Extends the words already in the bank and takes none from s; a control register other than
    // FLAG that was changed in s would be lost here.
    for (int r : kSignedCtrl) c[r] = sext16(c[r]);
    c[31] = flag_canonical(s.flag);
}

uint32_t gte_mfc2(const GTEState& s, uint32_t reg) {
    if (reg > 31) return 0;
    switch (reg) {
    // reg / 2 is the vertex number: register 4 reads v[6] and v[7], and register 5 below reads
    // v[8].
    case 0: case 2: case 4: return pair(s.v[3 * (reg / 2)], s.v[3 * (reg / 2) + 1]);
    case 1: case 3: case 5: return sext16((uint16_t)s.v[3 * (reg / 2) + 2]);
    case 6: return s.rgbc;
    case 7: return s.otz;
    case 8: case 9: case 10: case 11: return (uint32_t)(int32_t)s.ir[reg - 8];
    case 12: case 13: case 14: return s.sxy[reg - 12];
    case 15: return s.sxy[2];
    case 16: case 17: case 18: case 19: return s.sz[reg - 16];
    case 20: case 21: case 22: return s.rgb[reg - 20];
    case 23: return s.res1;
    // Computed from IR1 to IR3 on each read, so it follows every change of IR.
    case 28: case 29: return pack_colour(s.ir[1], s.ir[2], s.ir[3]);
    case 30: return s.lzcs;
    case 31: return leading_count(s.lzcs);
    // What remains is 24 to 27, MAC0 to MAC3.
    default: return (uint32_t)s.mac[reg - 24];
    }
}

void gte_mtc2(GTEState& s, uint32_t reg, uint32_t value) {
    if (reg > 31) return;
    switch (reg) {
    case 0: case 2: case 4:
        s.v[3 * (reg / 2)] = lo16(value);
        s.v[3 * (reg / 2) + 1] = hi16(value);
        break;
    case 1: case 3: case 5: s.v[3 * (reg / 2) + 2] = lo16(value); break;
    case 6: s.rgbc = value; break;
    case 7: s.otz = (uint16_t)value; break;
    case 8: case 9: case 10: case 11: s.ir[reg - 8] = lo16(value); break;
    case 12: case 13: s.sxy[reg - 12] = value; break;
    // The mirror s.sxy[3] is written along with SXY2 to keep the two equal.
    case 14: s.sxy[2] = s.sxy[3] = value; break;
    case 15:
        // A write to SXYP pushes the queue: SXY0 is dropped and the others move down. The moves
        // must go from oldest to newest, or one value would be copied over the rest.
        s.sxy[0] = s.sxy[1];
        s.sxy[1] = s.sxy[2];
        s.sxy[2] = s.sxy[3] = value;
        break;
    case 16: case 17: case 18: case 19: s.sz[reg - 16] = (uint16_t)value; break;
    case 20: case 21: case 22: s.rgb[reg - 20] = value; break;
    case 23: s.res1 = value; break;
    case 28:
        // Each 5-bit field is expanded to a multiple of 0x80: 0x1F becomes 0xF80. IR0 keeps its
        // value, and the written word itself is not stored.
        s.ir[1] = (int16_t)((value & 0x1Fu) << 7);
        s.ir[2] = (int16_t)(((value >> 5) & 0x1Fu) << 7);
        s.ir[3] = (int16_t)(((value >> 10) & 0x1Fu) << 7);
        break;
    case 29: case 31: break;
    case 30: s.lzcs = value; s.lzcr = leading_count(value); break;
    default: s.mac[reg - 24] = (int32_t)value; break;
    }
}

namespace {

// Control registers 0..23 are three groups of a matrix (five words) and a
// vector (three words): RT/TR, LLM/BK, LCM/FC.
template <class S>
auto group_matrix(S& s, uint32_t group) -> decltype(&s.rt[0]) {
    return group == 0 ? s.rt : group == 1 ? s.llm : s.lcm;
}
// S is deduced as const in gte_cfc2 and as mutable in gte_ctc2, and the decltype return type
// follows it, so one selector serves both reading and writing.
template <class S>
auto group_vector(S& s, uint32_t group) -> decltype(&s.tr[0]) {
    return group == 0 ? s.tr : group == 1 ? s.bk : s.fc;
}

}  // namespace

uint32_t gte_cfc2(const GTEState& s, uint32_t reg) {
    if (reg > 31) return 0;
    if (reg < 24) {
        // g picks the group and k the word in it: register 12 is g 1, k 4, the last element of
        // LLM; register 13 is g 1, k 5, the first of BK.
        const uint32_t g = reg / 8, k = reg % 8;
        const int16_t* mx = group_matrix(s, g);
        if (k < 4) return pair(mx[2 * k], mx[2 * k + 1]);
        if (k == 4) return sext16((uint16_t)mx[8]);
        return (uint32_t)group_vector(s, g)[k - 5];
    }
    switch (reg) {
    case 24: return (uint32_t)s.ofx;
    case 25: return (uint32_t)s.ofy;
    case 26: return sext16(s.h);
    case 27: return sext16((uint16_t)s.dqa);
    case 28: return (uint32_t)s.dqb;
    case 29: return sext16((uint16_t)s.zsf3);
    case 30: return sext16((uint16_t)s.zsf4);
    default: return flag_canonical(s.flag);
    }
}

void gte_ctc2(GTEState& s, uint32_t reg, uint32_t value) {
    if (reg > 31) return;
    if (reg < 24) {
        const uint32_t g = reg / 8, k = reg % 8;
        int16_t* mx = group_matrix(s, g);
        if (k < 4) {
            mx[2 * k] = lo16(value);
            mx[2 * k + 1] = hi16(value);
        } else if (k == 4) {
            // The upper half of the value is discarded; a read returns the low half sign-extended.
            mx[8] = lo16(value);
        } else {
            group_vector(s, g)[k - 5] = (int32_t)value;
        }
        return;
    }
    switch (reg) {
    case 24: s.ofx = (int32_t)value; break;
    case 25: s.ofy = (int32_t)value; break;
    case 26: s.h = (uint16_t)value; break;
    case 27: s.dqa = lo16(value); break;
    case 28: s.dqb = (int32_t)value; break;
    case 29: s.zsf3 = lo16(value); break;
    case 30: s.zsf4 = lo16(value); break;
    default: s.flag = flag_canonical(value); break;
    }
}

}  // namespace KelvaniteV4::GTE

using namespace KelvaniteV4::GTE;

// Besides rewriting the banks this invalidates the precision timeline, which
// gte_cpu_canonicalize_backing alone does not do.
extern "C" void gte_canonicalize_cpu_state(CPUState* cpu) {
    gte_cpu_canonicalize_backing(cpu);
    gte_precision_timeline_invalidate();
}
