// Geometry coprocessor working copy: every register unpacked to its natural
// width, and the command functions that run on it. The dispatcher builds one
// from the CPUState banks for each command and writes it back in canonical
// form afterwards, so the commands never touch the banks themselves.
#pragma once
#include <stdint.h>

#include "psx_cpu_state.h"

namespace KelvaniteV4::GTE {

struct GTEState {
    int16_t v[9];     // VX0 VY0 VZ0, VX1 VY1 VZ1, VX2 VY2 VZ2
    uint32_t sxy[4];  // SXY0 SXY1 SXY2 SXYP (SX low half, SY high half)
    uint16_t sz[4];   // SZ0..SZ3
    uint32_t rgbc;    // R, G, B, CODE bytes
    uint32_t rgb[3];  // colour FIFO RGB0..RGB2
    uint32_t res1;
    int16_t rt[9];    // rotation matrix, row-major
    int32_t tr[3];
    int16_t llm[9];   // light matrix
    int32_t bk[3];    // background colour
    int16_t lcm[9];   // light colour matrix
    int32_t fc[3];    // far colour
    int32_t ofx, ofy; // screen offset, 16.16
    uint16_t h;       // projection plane distance (unsigned for the commands)
    int16_t dqa;
    int32_t dqb;
    int16_t zsf3, zsf4;
    int16_t ir[4];    // IR0..IR3
    int32_t mac[4];   // MAC0..MAC3
    uint16_t otz;
    uint32_t lzcs, lzcr;
    uint32_t flag;    // bits 12..31
};

// Command word fields.
inline int gte_shift(uint32_t w) { return (w & (1u << 19)) ? 12 : 0; }
inline bool gte_lm(uint32_t w) { return (w & (1u << 10)) != 0; }

// Banks <-> working copy. Unpacking takes 16-bit registers from the low
// halves, SXYP from SXY2, LZCR from LZCS and FLAG without bits 0..11.
void gte_unpack(const CPUState* cpu, GTEState& s);
// Writes both banks in canonical form (IRGB/ORGB and LZCR derived).
void gte_pack(const GTEState& s, CPUState* cpu);
// The same after a command, which changes data registers and FLAG only:
// the rest of the control bank is just brought into canonical form.
void gte_pack_results(const GTEState& s, CPUState* cpu);

// Register moves on a working copy, by register number (0..31); a write of
// ORGB or LZCR is ignored here, an index above 31 reads 0 / writes nothing.
uint32_t gte_mfc2(const GTEState& s, uint32_t reg);
void gte_mtc2(GTEState& s, uint32_t reg, uint32_t value);
uint32_t gte_cfc2(const GTEState& s, uint32_t reg);
void gte_ctc2(GTEState& s, uint32_t reg, uint32_t value);

// Lighting steps shared by the colour commands (FLAG is not cleared).
void light_transform(GTEState& s, uint32_t w, const int16_t* vertex);
void light_color(GTEState& s, uint32_t w);
void color_multiply(GTEState& s, uint32_t w);
void depth_cue_from_mac(GTEState& s, uint32_t w, int64_t m1, int64_t m2, int64_t m3);
void push_rgb_from_mac(GTEState& s, uint32_t w);

// Single-vertex bodies of the triple commands (FLAG is not cleared).
void gte_ncs_internal(GTEState& s, uint32_t w, const int16_t* vertex);
void gte_nccs_internal(GTEState& s, uint32_t w, const int16_t* vertex);
void gte_ncds_internal(GTEState& s, uint32_t w, const int16_t* vertex);
// One vertex of the perspective transform; last = the vertex that also
// computes the depth cue.
void gte_rtps_internal(GTEState& s, const int16_t* vertex, bool last, uint32_t w);

// Commands: each clears FLAG first and sets the summary bit last.
void gte_rtps(GTEState& s, uint32_t w);
void gte_rtpt(GTEState& s, uint32_t w);
void gte_nclip(GTEState& s, uint32_t w);
void gte_op(GTEState& s, uint32_t w);
void gte_dpcs(GTEState& s, uint32_t w);
void gte_intpl(GTEState& s, uint32_t w);
void gte_mvmva(GTEState& s, uint32_t w);
void gte_ncds(GTEState& s, uint32_t w);
void gte_cdp(GTEState& s, uint32_t w);
void gte_ncdt(GTEState& s, uint32_t w);
void gte_nccs(GTEState& s, uint32_t w);
void gte_cc(GTEState& s, uint32_t w);
void gte_ncs(GTEState& s, uint32_t w);
void gte_nct(GTEState& s, uint32_t w);
void gte_sqr(GTEState& s, uint32_t w);
void gte_dpcl(GTEState& s, uint32_t w);
void gte_dpct(GTEState& s, uint32_t w);
void gte_avsz3(GTEState& s, uint32_t w);
void gte_avsz4(GTEState& s, uint32_t w);
void gte_gpf(GTEState& s, uint32_t w);
void gte_gpl(GTEState& s, uint32_t w);
void gte_ncct(GTEState& s, uint32_t w);

// A precise NCLIP area (16.16 coordinates squared) in native units, rounded,
// with its sign and a magnitude of 1..0x7FFFFFFF.
int32_t gte_nclip_precise_mac0(int64_t area);

// The console's reciprocal table (257 entries) and the projection divide:
// H / SZ3 in 16.16, 0x1FFFF with FLAG bit 17 when H >= 2 * SZ3.
const uint8_t* gte_unr_table();
uint32_t gte_divide(GTEState& s, uint32_t h, uint32_t sz3);

}  // namespace KelvaniteV4::GTE
