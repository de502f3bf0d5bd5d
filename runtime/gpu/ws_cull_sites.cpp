// Cull site lists and records: the fifteen sorted address lists, the
// record lists matched by address and instruction word, the site
// evaluators the interpreter calls with them, and the native-wide
// normal-clip rescue.
#include <stdio.h>

#include <algorithm>

#include "devices/gte/gte_nclip.h"
#include "gpu/ws_internal.h"
#include "interp/ws_interp_hooks.h"
#include "psx_memory.h"

namespace ws {

namespace {

// Keeps the tables that tell which guest instructions get a widened cull test, and answers for
// them when they execute. Setters normalise the addresses, store them in s_sites and register them
// with the interpreter. Plain address lists answer yes or no by binary search; record lists also
// compare the instruction word and then compute the replacement result. Most evaluators read the
// margin at the time of the call, so the tables can stay registered while widening is off. The
// normal-clip lists replace a branch decision using the sign kept by the GTE code.
constexpr int kListCap = 256;
// Drops the top three address bits so that the cached and uncached views of one location compare
// equal: 0x80010000 and 0xA0010000 both become 0x00010000.
constexpr uint32_t kMask29 = 0x1FFFFFFFu;

// The first n entries are masked to 29 bits, ascending and unique, as the binary search needs.
struct AddressList {
    uint32_t a[kListCap];
    int32_t n;
};

// Each value is both the index into Sites::lists and the id passed to psx_ws_interp_sites_set. The
// assertion below checks only the number of lists, so a change of order would go unnoticed there.
enum ListId {
    L_SCREEN_X, L_BIAS, L_SLTI, L_RANGE, L_BIAS_LOWER, L_SLTI_LOWER, L_NEGSUB, L_VXRANGE, L_DEPTH, L_PLANE_NX,
    L_XCLIP_LOAD, L_BLTZ, L_BGEZ, L_BRANCH_KEEP, L_CLIP_EDGE, L_COUNT
};
static_assert((uint32_t)L_COUNT == (uint32_t)SITES_ADDRESS_LISTS, "one registration list per address list");

struct MaskedReject { uint32_t address, word, mask; };
struct PackedX { uint32_t address, word; };
struct Keep { uint32_t address, word; int32_t result; };
// A nonzero rt scales the second operand, zero the first; half is the half extent that
// ws_cull_scale divides by.
struct Scale { uint32_t address, word; int32_t rt, half; };
// One polygon's chain of AND folds over its packed vertices, plus the instruction that consumes
// the result. Only the first count entries of each array are filled, and count is 3 or 4.
struct SxyGroup {
    int32_t count;
    uint32_t fold_address[4], fold_word[4], reg[4];
    uint32_t consumer_address, consumer_word;
};
// A set previous flag makes the branch use the previous-sign query in place of the normal one.
struct Nclip { uint32_t address, word; uint8_t previous; };

struct Sites {
    AddressList lists[L_COUNT];
    int32_t clip_edge_width = 320;
    MaskedReject masked[kListCap]; int32_t masked_n;
    PackedX packed[kListCap]; int32_t packed_n;
    Keep keep[kListCap]; int32_t keep_n;
    Scale scale[kListCap]; int32_t scale_n;
    SxyGroup sxy[64];
    PackedX bound[64]; int32_t bound_n;
    Nclip nclip[kListCap]; int32_t nclip_n;
    PackedX nclip_zero[kListCap]; int32_t nclip_zero_n;
    uint64_t rescues;
};
Sites s_sites;

// Replaces a whole list and returns the number of unique entries. A null array or negative count
// empties it, also in the interpreter.
int32_t store(ListId id, const uint32_t* values, int count, const char* name, bool warn) {
    AddressList& l = s_sites.lists[id];
    l.n = 0;
    if (!values || count < 0) {
        psx_ws_interp_sites_set(id, nullptr, 0);
        return 0;
    }
    if (count > kListCap) {
        if (warn)
            fprintf(stderr,
                    "[widescreen] %s: %d sites exceed the interpreter cap of %d; sites past the cap stay vanilla in "
                    "interpreted code\n",
                    name, count, kListCap);
        // The cut comes before sorting, so the first 256 entries in the caller's order are kept,
        // not the 256 lowest addresses.
        count = kListCap;
    }
    for (int i = 0; i < count; ++i) l.a[i] = values[i] & kMask29;
    std::sort(l.a, l.a + count);
    // Duplicates, including aliases that became equal under the mask, collapse here; the
    // interpreter then receives the same sorted list.
    l.n = (int32_t)(std::unique(l.a, l.a + count) - l.a);
    psx_ws_interp_sites_set(id, l.a, (uint32_t)l.n);
    return l.n;
}

int32_t in(ListId id, uint32_t pc) {
    const AddressList& l = s_sites.lists[id];
    return l.n && std::binary_search(l.a, l.a + l.n, pc & kMask29) ? 1 : 0;
}

int clamp_count(int n, int cap) { return n < 0 ? 0 : n > cap ? cap : n; }
uint32_t at(const uint32_t* a, int i) { return a ? a[i] : 0; }
// Only pc is masked here, so the stored address must already be. Comparing the word as well keeps
// a record from applying when other code is loaded at the same address.
bool match(uint32_t address, uint32_t word, uint32_t pc, uint32_t w) { return address == (pc & kMask29) && word == w; }

// Accepts the four branches that compare one register with zero: opcode 1 with rt 0 or 1 (bltz,
// bgez), and opcodes 6 and 7 with rt 0 (blez, bgtz). The linking forms of opcode 1 are refused.
bool branch_word(uint32_t w) {
    const uint32_t op = w >> 26, rt = (w >> 16) & 31;
    return (op == 1 && rt <= 1) || ((op == 6 || op == 7) && rt == 0);
}

}  // namespace

// The group count lives outside s_sites, so it has to be cleared together with the groups it
// counts.
void cull_sites_reset() {
    s_sites = Sites{};
    g_psx_ws_sxy_cull_n = 0;
}

}  // namespace ws

using namespace ws;

extern "C" {

void gpu_ws_set_cull_screen_x_sites(const uint32_t* a, int n) { store(L_SCREEN_X, a, n, "screen_x_sites", true); }
void gpu_ws_set_explicit_cull_sites(const uint32_t* bias, int nb, const uint32_t* slti, int ns, const uint32_t* range,
                                    int nr) {
    store(L_BIAS, bias, nb, "bias_sites", true);
    store(L_SLTI, slti, ns, "slti_sites", true);
    store(L_RANGE, range, nr, "range_sites", true);
}
void gpu_ws_set_bias_lower_cull_sites(const uint32_t* a, int n) { store(L_BIAS_LOWER, a, n, "bias_lower_sites", false); }
void gpu_ws_set_slti_lower_cull_sites(const uint32_t* a, int n) { store(L_SLTI_LOWER, a, n, "slti_lower_sites", true); }
void gpu_ws_set_negsub_cull_sites(const uint32_t* a, int n) { store(L_NEGSUB, a, n, "negsub_sites", true); }
void gpu_ws_set_vxrange_cull_sites(const uint32_t* a, int n) { store(L_VXRANGE, a, n, "vxrange_sites", true); }
void gpu_ws_set_depth_cull_sites(const uint32_t* a, int n) { store(L_DEPTH, a, n, "depth_sites", true); }
void gpu_ws_set_plane_nx_sites(const uint32_t* a, int n) { store(L_PLANE_NX, a, n, "plane_nx_sites", true); }
void gpu_ws_set_xclip_load_sites(const uint32_t* a, int n) { store(L_XCLIP_LOAD, a, n, "xclip_load_sites", true); }
void gpu_ws_set_branch_cull_sites(const uint32_t* bltz, int nl, const uint32_t* bgez, int ng, const uint32_t* keep,
                                  int nk) {
    store(L_BLTZ, bltz, nl, "bltz_sites", true);
    store(L_BGEZ, bgez, ng, "bgez_sites", true);
    store(L_BRANCH_KEEP, keep, nk, "branch_keep_sites", true);
}
void gpu_ws_set_clip_edge_x_load_sites(const uint32_t* a, int n, int width) {
    store(L_CLIP_EDGE, a, n, "clip_edge_x_load_sites", true);
    // A width of 0 selects the default of 320.
    s_sites.clip_edge_width = width == 0 ? 320 : width;
}
int32_t psx_ws_clip_edge_width(void) { return s_sites.clip_edge_width; }

int32_t psx_ws_is_cull_screen_x_site(uint32_t pc) { return in(L_SCREEN_X, pc); }
int32_t psx_ws_is_cull_bias_site(uint32_t pc) { return in(L_BIAS, pc); }
int32_t psx_ws_is_cull_slti_site(uint32_t pc) { return in(L_SLTI, pc); }
int32_t psx_ws_is_cull_range_site(uint32_t pc) { return in(L_RANGE, pc); }
int32_t psx_ws_is_cull_bias_lower_site(uint32_t pc) { return in(L_BIAS_LOWER, pc); }
int32_t psx_ws_is_cull_slti_lower_site(uint32_t pc) { return in(L_SLTI_LOWER, pc); }
int32_t psx_ws_is_cull_negsub_site(uint32_t pc) { return in(L_NEGSUB, pc); }
int32_t psx_ws_is_cull_vxrange_site(uint32_t pc) { return in(L_VXRANGE, pc); }
int32_t psx_ws_is_cull_depth_site(uint32_t pc) { return in(L_DEPTH, pc); }
int32_t psx_ws_is_cull_plane_nx_site(uint32_t pc) { return in(L_PLANE_NX, pc); }
int32_t psx_ws_is_cull_xclip_load_site(uint32_t pc) { return in(L_XCLIP_LOAD, pc); }
int32_t psx_ws_is_cull_bltz_site(uint32_t pc) { return in(L_BLTZ, pc); }
int32_t psx_ws_is_cull_bgez_site(uint32_t pc) { return in(L_BGEZ, pc); }
int32_t psx_ws_is_cull_branch_keep_site(uint32_t pc) { return in(L_BRANCH_KEEP, pc); }
int32_t psx_ws_is_cull_clip_edge_x_load_site(uint32_t pc) { return in(L_CLIP_EDGE, pc); }

void gpu_ws_set_masked_reject_sites(const uint32_t* addresses, const uint32_t* words, const uint32_t* masks, int n) {
    // Cleared before the size check, so a list that is too long leaves no masked sites at all,
    // whereas the other record setters cut theirs to the cap.
    s_sites.masked_n = 0;
    if (n > kListCap) {
        // start-up validates the list; only a mod can pass more
        fprintf(stderr, "kelvanite: invalid masked reject site count %d\n", n);
        return;
    }
    n = addresses ? clamp_count(n, kListCap) : 0;
    for (int i = 0; i < n; ++i) s_sites.masked[i] = {addresses[i] & kMask29, at(words, i), at(masks, i)};
    s_sites.masked_n = n;
    register_sites(SITES_MASKED, s_sites.masked, n, &MaskedReject::address);
}

void gpu_ws_set_packed_x_sites(const uint32_t* addresses, const uint32_t* words, int n) {
    n = addresses ? clamp_count(n, kListCap) : 0;
    // Without a words array the stored word is 0, so such a record matches only an instruction
    // word of 0.
    for (int i = 0; i < n; ++i) s_sites.packed[i] = {addresses[i] & kMask29, at(words, i)};
    s_sites.packed_n = n;
    register_sites(SITES_PACKED, s_sites.packed, n, &PackedX::address);
}

void gpu_ws_set_cull_keep_sites(const uint32_t* addresses, const uint32_t* words, const int32_t* results, int n) {
    n = addresses ? clamp_count(n, kListCap) : 0;
    // Results are reduced to 0 or 1, the values a set-on-less-than instruction can produce.
    for (int i = 0; i < n; ++i) s_sites.keep[i] = {addresses[i] & kMask29, at(words, i), results && results[i] ? 1 : 0};
    s_sites.keep_n = n;
    register_sites(SITES_KEEP, s_sites.keep, n, &Keep::address);
}

void gpu_ws_set_cull_scale_sites(const uint32_t* addresses, const uint32_t* words, const int32_t* operand_flags,
                                 const int32_t* half_extents, int n) {
    n = addresses ? clamp_count(n, kListCap) : 0;
    for (int i = 0; i < n; ++i)
        s_sites.scale[i] = {addresses[i] & kMask29, at(words, i), operand_flags && operand_flags[i] ? 1 : 0,
                            half_extents ? half_extents[i] : 0};
    s_sites.scale_n = n;
    register_sites(SITES_SCALE, s_sites.scale, n, &Scale::address);
}

// Input arrays hold four slots per group, even for triangles: vertex 2 of group 1 is at index 6.
// Groups whose kind is not 3 or 4 are skipped and the rest are packed together, so a stored index
// can differ from the input index.
void gpu_ws_set_sxy_cull_sites(const uint32_t* kinds, const uint32_t* fold_addresses, const uint32_t* fold_words,
                               const uint32_t* vertex_registers, const uint32_t* consumer_addresses,
                               const uint32_t* consumer_words, int n) {
    int32_t stored = 0;
    n = kinds && fold_addresses ? clamp_count(n, 64) : 0;
    for (int i = 0; i < n; ++i) {
        const int32_t count = (int32_t)kinds[i];
        if (count != 3 && count != 4) continue;
        SxyGroup& g = s_sites.sxy[stored++];
        g = SxyGroup{};
        g.count = count;
        for (int k = 0; k < count; ++k) {
            g.fold_address[k] = fold_addresses[4 * i + k] & kMask29;
            g.fold_word[k] = at(fold_words, 4 * i + k);
            g.reg[k] = at(vertex_registers, 4 * i + k) & 31u;
        }
        g.consumer_address = at(consumer_addresses, i) & kMask29;
        g.consumer_word = at(consumer_words, i);
    }
    g_psx_ws_sxy_cull_n = stored;
    // Room for 64 groups of four folds. Only the fold addresses are registered; the consumer is
    // checked later, when a fold executes.
    uint32_t folds[4 * 64], k = 0;
    for (int32_t i = 0; i < stored; ++i)
        for (int32_t f = 0; f < s_sites.sxy[i].count; ++f) folds[k++] = s_sites.sxy[i].fold_address[f];
    psx_ws_interp_sites_set(SITES_SXY, folds, k);
}

void gpu_ws_set_signed_x_bound_sites(const uint32_t* addresses, const uint32_t* words, int n) {
    n = addresses ? clamp_count(n, 64) : 0;
    for (int i = 0; i < n; ++i) s_sites.bound[i] = {addresses[i] & kMask29, at(words, i)};
    s_sites.bound_n = n;
    register_sites(SITES_BOUND, s_sites.bound, n, &PackedX::address);
}

// Mod input that breaks the rules is refused whole: the list stays as it was.
int psx_mod_set_native_wide_nclip_sites(const uint32_t* addresses, const uint32_t* words, int n) {
    if (n < 0 || n > kListCap || (n && (!addresses || !words))) return 0;
    // Every entry is checked before the first store, so a refusal leaves the old list intact. A
    // count of 0 passes and empties the list.
    for (int i = 0; i < n; ++i)
        if ((addresses[i] & 3u) || !branch_word(words[i])) return 0;
    // Storing resets every previous flag, so psx_mod_set_native_wide_nclip_previous_site has to be
    // called after this, once for each site that needs it.
    for (int i = 0; i < n; ++i) s_sites.nclip[i] = {addresses[i] & kMask29, words[i], 0};
    s_sites.nclip_n = n;
    s_sites.rescues = 0;
    register_sites(SITES_NCLIP, s_sites.nclip, n, &Nclip::address);
    return 1;
}

int psx_mod_set_native_wide_nclip_zero_sites(const uint32_t* addresses, const uint32_t* words, int n) {
    if (n < 0 || n > kListCap || (n && (!addresses || !words))) return 0;
    for (int i = 0; i < n; ++i) {
        const uint32_t w = words[i];
        // Only blez on a register other than register 0 is accepted, at a word-aligned address.
        if ((addresses[i] & 3u) || (w >> 26) != 6 || ((w >> 16) & 31) != 0 || ((w >> 21) & 31) == 0) return 0;
    }
    for (int i = 0; i < n; ++i) s_sites.nclip_zero[i] = {addresses[i] & kMask29, words[i]};
    s_sites.nclip_zero_n = n;
    register_sites(SITES_NCLIP_ZERO, s_sites.nclip_zero, n, &PackedX::address);
    return 1;
}

// Marks a site that is already in the normal-clip list; returns 0 if address and word match none.
int psx_mod_set_native_wide_nclip_previous_site(uint32_t address, uint32_t word) {
    for (int i = 0; i < s_sites.nclip_n; ++i)
        if (match(s_sites.nclip[i].address, s_sites.nclip[i].word, address, word)) {
            s_sites.nclip[i].previous = 1;
            return 1;
        }
    return 0;
}

uint64_t gpu_ws_native_wide_nclip_rescues(void) { return s_sites.rescues; }

// Narrows the reject test to the masked bits of v while a margin is active; otherwise, and for an
// unlisted site, the game's own decision stands.
int32_t psx_ws_masked_reject_site(uint32_t pc, uint32_t word, uint32_t v, int32_t taken) {
    if (ws_x_margin() <= 0) return taken;
    for (int i = 0; i < s_sites.masked_n; ++i)
        if (match(s_sites.masked[i].address, s_sites.masked[i].word, pc, word)) return (v & s_sites.masked[i].mask) != 0;
    return taken;
}

// The return value says whether the site is listed, not what the test gave. A listed site returns
// 1 even without a margin, with r passed through in *out.
int32_t psx_ws_cull_keep_site(uint32_t pc, uint32_t word, uint32_t r, uint32_t* out) {
    for (int i = 0; i < s_sites.keep_n; ++i)
        if (match(s_sites.keep[i].address, s_sites.keep[i].word, pc, word)) {
            if (out) *out = ws_x_margin() < 1 ? r : (uint32_t)s_sites.keep[i].result;
            return 1;
        }
    return 0;
}

int32_t psx_ws_cull_packed_x_site(uint32_t pc, uint32_t word, uint32_t a, uint32_t b, uint32_t* out) {
    int i = 0;
    while (i < s_sites.packed_n && !match(s_sites.packed[i].address, s_sites.packed[i].word, pc, word)) ++i;
    if (i == s_sites.packed_n) return 0;
    // A null out only asks whether the site is listed.
    if (!out) return 1;
    const int32_t m = ws_x_margin();
    // Applies only when both operands carry a coordinate in the upper halfword and nothing in the
    // lower; other operands get the plain unsigned compare below.
    if (m > 0 && (a & 0xFFFFu) == 0 && (b & 0xFFFFu) == 0) {
        // No unsigned value is below zero, so the answer stays 0 instead of being widened into a
        // band around zero.
        if (b == 0) {
            *out = 0;
            return 1;
        }
        // With the lower half clear, this admits widths up to 1024. For x = -40, width 320 and m =
        // 53 the test becomes 13 < 426, true, where the plain unsigned compare gives false.
        if (b <= 0x0400FFFFu) {
            const int64_t xs = (int16_t)(a >> 16), w = b >> 16;
            *out = (uint64_t)(xs + m) < (uint64_t)(w + 2 * (int64_t)m);
            return 1;
        }
    }
    *out = a < b;
    return 1;
}

int32_t psx_ws_cull_scale_site(uint32_t pc, uint32_t word, uint32_t a, uint32_t b, uint32_t* out) {
    int i = 0;
    while (i < s_sites.scale_n && !match(s_sites.scale[i].address, s_sites.scale[i].word, pc, word)) ++i;
    if (i == s_sites.scale_n) return 0;
    const Scale& s = s_sites.scale[i];
    // Without a positive margin ws_cull_scale returns its input, so the compare below then gives
    // the game's own result.
    if (s.rt) b = (uint32_t)ws_cull_scale((int32_t)b, s.half);
    else a = (uint32_t)ws_cull_scale((int32_t)a, s.half);
    // Function code 0x2A is slt, a signed compare; other words are compared unsigned, as sltu
    // does.
    if (out) *out = (word & 0x3Fu) == 0x2A ? (int32_t)a < (int32_t)b : a < b;
    return 1;
}

int32_t psx_ws_is_signed_x_bound_site(uint32_t pc, uint32_t word) {
    for (int i = 0; i < s_sites.bound_n; ++i)
        if (match(s_sites.bound[i].address, s_sites.bound[i].word, pc, word)) return 1;
    return 0;
}

uint32_t sxy_fold_word(uint32_t address) {
    const uint32_t p = address & kMask29;
    // Addresses beyond the 8 MB RAM window are not read. They give all ones, which fails the
    // comparison with any other expected word.
    return p > 0x7FFFFFu ? 0xFFFFFFFFu : ram_word(p);
}

// Returns the vertex register of the fold at pc, or 0 when no group applies. A group counts only
// if all its other folds and its consumer are still in memory as registered, so a partly
// overwritten sequence is left alone.
uint32_t psx_ws_sxy_cull_vertex_reg(uint32_t pc, uint32_t word, psx_ws_fold_reader read_word) {
    if (!read_word) read_word = sxy_fold_word;
    for (int gi = 0; gi < g_psx_ws_sxy_cull_n; ++gi) {
        const SxyGroup& g = s_sites.sxy[gi];
        int i = 0;
        while (i < g.count && !match(g.fold_address[i], g.fold_word[i], pc, word)) ++i;
        if (i == g.count) continue;
        bool ok = read_word(g.consumer_address) == g.consumer_word;
        for (int k = 0; ok && k < g.count; ++k)
            if (k != i && read_word(g.fold_address[k]) != g.fold_word[k]) ok = false;
        if (ok) return g.reg[i];
    }
    return 0;
}

// Decides a normal-clip branch again from the GTE's more precise sign. Without a margin, without
// precise clipping, or at an unlisted site, the game's decision is returned unchanged.
int32_t ws_nclip_branch(uint32_t pc, uint32_t word, uint32_t v, int32_t taken) {
    if (ws_x_margin() <= 0 || !g_cfg.precise_nclip) return taken;
    for (int i = 0; i < s_sites.nclip_zero_n; ++i)
        if (match(s_sites.nclip_zero[i].address, s_sites.nclip_zero[i].word, pc, word)) {
            // A value of exactly 0 would take the blez; if the precise result is positive the
            // branch is not taken, and the change is counted. The zero list is searched first, so
            // a site in both lists is settled here.
            if (v == 0 && gte_nclip_zero_positive(0, pc)) {
                ++s_sites.rescues;
                return 0;
            }
            return taken;
        }
    int i = 0;
    while (i < s_sites.nclip_n && !match(s_sites.nclip[i].address, s_sites.nclip[i].word, pc, word)) ++i;
    if (i == s_sites.nclip_n) return taken;
    int32_t sign = 0;
    const int known = s_sites.nclip[i].previous ? gte_nclip_native_wide_previous_sign((int32_t)v, &sign)
                                                : gte_nclip_native_wide_sign((int32_t)v, &sign);
    // Without a known sign for this value there is nothing better to go on, so the game's decision
    // stands.
    if (!known) return taken;
    const uint32_t op = word >> 26;
    int32_t r;
    // Replays the branch condition on the precise sign: blez, bgtz, or for opcode 1 bgez when bit
    // 16 is set and bltz when clear. If v is 0 but the sign is 1, blez changes from taken to not
    // taken.
    if (op == 6) r = sign < 1;
    else if (op == 7) r = sign >= 1;
    else r = (word >> 16) & 1u ? sign >= 0 : sign < 0;
    // Only changed decisions are counted, in either direction; taken is reduced to a truth value
    // first because r is 0 or 1.
    if (r != (taken != 0)) ++s_sites.rescues;
    return r;
}

}  // extern "C"
