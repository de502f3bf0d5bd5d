// Angle sites and the aspect cone: half-angle constants widened where the
// game loads them, and the cone re-decision of objects the game rejects,
// with its guard band, hysteresis, per-object memory and the limits on the
// game's object queues; the counters the debug record shows.
#include "core/diag_sink.h"
#include "gpu/ws_internal.h"
#include "psx_memory.h"

namespace ws {

namespace {

constexpr int kSites = 256;
// Indices into the eight counters kept per site and in total. The debug functions copy eight as
// well, so a new outcome needs all of those arrays and loops enlarged.
enum { C_CALLS, C_IDENTITY, C_VANILLA, C_VISIBLE, C_GUARD, C_HYST, C_OUTSIDE, C_QUEUE };

struct AngleSite { uint32_t address, word; };
// One hooked instruction. The *_reg fields are register numbers to read the object and its
// position from, and threshold is the cosine of the half-angle times 1024, so 724 is about 45
// degrees. A zero queue_guard skips the queue check for this site.
struct ConeSite {
    uint32_t address, word;
    int32_t threshold;
    uint32_t object_reg, x_reg, z_reg, y_reg;
    int32_t queue_guard;
    uint64_t counters[8];
};
// What was last decided for one object at one site. object 0 marks a free slot, and kept says the
// object was accepted, which is what entitles it to hysteresis.
struct ConeEntry {
    uint32_t pc, object, frame;
    uint8_t kept;
};

// Everything the cone and angle hooks share. The setters fill the tables, the site functions look
// instructions up in them, and the result function updates memory, counters and highwater. latched
// is set once a call runs with a positive margin, meaning memory may hold entries.
struct Cone {
    AngleSite angles[kSites]; int32_t angle_n;
    uint64_t angle_calls, angle_identity;
    uint32_t angle_max_vanilla, angle_max_widened;
    ConeSite sites[kSites]; int32_t n;
    uint32_t forward_addr, forward_offsets[3] = {0, 2, 4}, type_offset;
    int32_t hysteresis, reserve;
    uint32_t queue_addr[3], queue_cap[3], queue_mask[3];
    ConeEntry memory[512];
    int32_t latched;
    uint64_t counters[8];
    uint32_t highwater[3];
};
Cone s_cone;

int32_t sext16(uint32_t v) { return (int32_t)(int16_t)(uint16_t)v; }
uint32_t frame_now() { return (uint32_t)s_frame_count; }
// Fetches the aligned word and picks the half: an address ending in 2 takes the upper 16 bits.
uint32_t read_half(uint32_t address) {
    const uint32_t w = psx_read_word(address & ~3u);
    return (address & 2u) ? w >> 16 : w & 0xFFFFu;
}

void count(ConeSite& s, int k) {
    ++s_cone.counters[k];
    ++s.counters[k];
}

void clear_memory() {
    for (ConeEntry& e : s_cone.memory) e = ConeEntry{};
}

// Finds or creates the record for a site and object by probing eight neighbouring slots of a
// 512-entry hash table. The reference stays good until a later call recycles the slot, so it
// should not be held across calls.
ConeEntry& entry(uint32_t pc, uint32_t object) {
    const uint32_t f = frame_now();
    const uint32_t u = ((object >> 2) * 0x9E3779B1u) ^ ((pc >> 2) * 0x85EBCA77u);
    ConeEntry* oldest = nullptr;
    // Looks for a match through the whole window before claiming anything; stopping at the first
    // free or stale slot could create a second record for an object stored further on.
    for (uint32_t k = 0; k < 8; ++k) {
        ConeEntry& e = s_cone.memory[(u + k) & 0x1FFu];
        if (e.pc == pc && e.object == object && e.object != 0) {
            e.frame = f;
            return e;
        }
    }
    for (uint32_t k = 0; k < 8; ++k) {
        ConeEntry& e = s_cone.memory[(u + k) & 0x1FFu];
        // A slot untouched for more than 120 frames is reusable. The unsigned difference stays
        // right when the frame number wraps.
        if (e.object == 0 || f - e.frame > 120) {
            e = ConeEntry{pc, object, f, 0};
            return e;
        }
        // With no reusable slot, the longest unused entry is replaced. Its object then starts
        // again with kept 0 and loses its hysteresis.
        if (!oldest || e.frame < oldest->frame) oldest = &e;
    }
    *oldest = ConeEntry{pc, object, f, 0};
    return *oldest;
}

// Step 11: the object's queue has room beyond the reserve.
bool queue_admits(uint32_t object) {
    if (object == 0) return false;
    // Reads one byte through an aligned word: for an address ending in 3 the shift is 24.
    const uint32_t type = psx_read_word((object + s_cone.type_offset) & ~3u) >> (8 * ((object + s_cone.type_offset) & 3u)) & 0xFFu;
    // The masks have 32 bits, so a higher type belongs to no listed queue and is not limited.
    if (type > 31) return true;
    const uint32_t bit = 1u << type;
    for (int q = 0; q < 3; ++q) {
        // The first queue whose mask holds the type decides; later ones are not consulted.
        if (!(s_cone.queue_mask[q] & bit)) continue;
        const uint32_t cap = s_cone.queue_cap[q];
        if (cap == 0 || s_cone.queue_addr[q] == 0) return true;
        // Also keeps the subtraction below from wrapping. With capacity 64 and reserve 8, an
        // object is admitted while the count is under 56.
        if ((uint32_t)s_cone.reserve >= cap) return false;
        return read_half(s_cone.queue_addr[q]) < cap - (uint32_t)s_cone.reserve;
    }
    return true;
}

// Returns the game's own convention, 0 for accepted and 1 for rejected. A full queue also clears
// kept, so the object cannot come back through hysteresis and must first re-enter the widened
// cone.
uint32_t keep_or_queue(ConeSite& s, ConeEntry& e, bool queued, uint32_t object, int keep_counter) {
    if (queued && !queue_admits(object)) {
        count(s, C_QUEUE);
        e.kept = 0;
        return 1;
    }
    count(s, keep_counter);
    e.kept = 1;
    return 0;
}

}  // namespace

void cone_reset() { s_cone = Cone{}; }

void cone_debug(GpuWsDebug* r) {
    for (int k = 0; k < 8; ++k) r->cone[k] = s_cone.counters[k];
    for (int q = 0; q < 3; ++q) r->cone_highwater[q] = s_cone.highwater[q];
    r->angle_calls = s_cone.angle_calls;
    r->angle_43_identity = s_cone.angle_identity;
    r->angle_max_vanilla = s_cone.angle_max_vanilla;
    r->angle_max_widened = s_cone.angle_max_widened;
}

}  // namespace ws

using namespace ws;

extern "C" {

void gpu_ws_set_angle_sites(const uint32_t* addresses, const uint32_t* words, int n) {
    if (!addresses || n < 0) n = 0;
    if (n > kSites) n = kSites;
    // Dropping the top three address bits makes the mirrored segments compare equal: 0x80012340
    // and 0x00012340 are the same site.
    for (int i = 0; i < n; ++i) s_cone.angles[i] = {addresses[i] & 0x1FFFFFFFu, words ? words[i] : 0};
    s_cone.angle_n = n;
    register_sites(SITES_ANGLE, s_cone.angles, n, &AngleSite::address);
    s_cone.angle_calls = s_cone.angle_identity = 0;
    s_cone.angle_max_vanilla = s_cone.angle_max_widened = 0;
}

int32_t ws_angle_widen(int32_t a) { return psx_ws_widen_angle_q12(a, psx_ws_x_margin_320()); }

// Returns whether this is a listed site, and matches the instruction word as well as the address
// so that other code loaded at the same place is left alone. With out null it is a plain query and
// counts nothing.
int32_t psx_ws_angle_site(uint32_t pc, uint32_t word, uint32_t* out) {
    const uint32_t p = pc & 0x1FFFFFFFu;
    int i = 0;
    while (i < s_cone.angle_n && !(s_cone.angles[i].address == p && s_cone.angles[i].word == word)) ++i;
    if (i == s_cone.angle_n) return 0;
    if (!out) return 1;
    ++s_cone.angle_calls;
    // The angle is the signed 16-bit immediate in the low half of the instruction.
    const int32_t a = sext16(word), m = psx_ws_x_margin_320();
    if (m < 1) {
        ++s_cone.angle_identity;
        *out = (uint32_t)a;
        return 1;
    }
    // The tangent grows, not the angle: 512 steps (45 degrees) with a margin of 53 gives a tangent
    // of 213 / 160 and comes back as 604.
    const int32_t w = psx_ws_widen_angle_q12(a, m);
    if ((uint32_t)a > s_cone.angle_max_vanilla) s_cone.angle_max_vanilla = (uint32_t)a;
    if ((uint32_t)w > s_cone.angle_max_widened) s_cone.angle_max_widened = (uint32_t)w;
    *out = (uint32_t)w;
    return 1;
}

// Optional arrays may be null and then take defaults: register 0, threshold 0, queue guard on,
// forward halfwords at offsets 0, 2 and 4. A threshold of 0 lies outside the cone test's range, so
// such a site never re-admits an object.
void gpu_ws_set_aspect_cone(const uint32_t* addresses, const uint32_t* words, const int32_t* thresholds,
                            const uint32_t* object_regs, const uint32_t* x_regs, const uint32_t* z_regs,
                            const uint32_t* y_regs, const int32_t* queue_guards, int n, uint32_t forward_addr,
                            const uint32_t* forward_offsets, uint32_t object_type_offset, int hysteresis_pixels,
                            int queue_reserve, const uint32_t* queue_count_addrs, const uint32_t* queue_capacities,
                            const uint32_t* queue_type_masks) {
    Cone& c = s_cone;
    if (!addresses || n < 0) n = 0;
    if (n > kSites) n = kSites;
    // Clears the whole table, not just the first n, so per-site counters restart and nothing
    // remains of a longer earlier list.
    for (ConeSite& s : c.sites) s = ConeSite{};
    for (int i = 0; i < n; ++i) {
        ConeSite& s = c.sites[i];
        s.address = addresses[i] & 0x1FFFFFFFu;
        s.word = words ? words[i] : 0;
        s.threshold = thresholds ? thresholds[i] : 0;
        s.object_reg = object_regs ? object_regs[i] & 31u : 0;
        s.x_reg = x_regs ? x_regs[i] & 31u : 0;
        s.z_reg = z_regs ? z_regs[i] & 31u : 0;
        s.y_reg = y_regs ? y_regs[i] & 31u : 0;
        s.queue_guard = queue_guards ? queue_guards[i] : 1;
    }
    c.n = n;
    register_sites(SITES_CONE, c.sites, n, &ConeSite::address);
    c.forward_addr = forward_addr;
    for (int k = 0; k < 3; ++k) {
        c.forward_offsets[k] = forward_offsets ? forward_offsets[k] : (uint32_t)(2 * k);
        c.queue_addr[k] = queue_count_addrs ? queue_count_addrs[k] : 0;
        c.queue_cap[k] = queue_capacities ? queue_capacities[k] : 0;
        c.queue_mask[k] = queue_type_masks ? queue_type_masks[k] : 0;
        c.highwater[k] = 0;
    }
    c.type_offset = object_type_offset;
    c.hysteresis = hysteresis_pixels;
    c.reserve = queue_reserve;
    // Old entries were decided under the previous sites and thresholds and must not grant
    // hysteresis under the new ones.
    clear_memory();
    c.latched = 0;
    for (uint64_t& k : c.counters) k = 0;
}

// A word of 0 matches on the address alone. cpu is read just when out is given, so a query may
// pass null for both.
int32_t psx_ws_aspect_cone_site(CPUState* cpu, uint32_t pc, uint32_t word, uint32_t status, uint32_t* out) {
    if (s_cone.n == 0) return 0;
    const uint32_t p = pc & 0x1FFFFFFFu;
    int i = 0;
    while (i < s_cone.n && !(s_cone.sites[i].address == p && (word == 0 || s_cone.sites[i].word == word))) ++i;
    if (i == s_cone.n) return 0;
    if (out) {
        const ConeSite& s = s_cone.sites[i];
        const uint32_t* r = cpu->gpr;
        *out = (uint32_t)ws_aspect_cone_result(pc, status, r[s.object_reg], sext16(r[s.x_reg]),
                                                   sext16(r[s.z_reg]), sext16(r[s.y_reg]));
    }
    return 1;
}

// Re-decides the game's verdict, where status 0 means accepted. An accepted object stays accepted;
// a rejected one is tried against three cones of growing width: visible, guard band, and
// hysteresis for objects kept before. An unknown site or a margin below 1 returns status
// unchanged.
int32_t ws_aspect_cone_result(uint32_t pc, uint32_t status, uint32_t object, int32_t x, int32_t z, int32_t y) {
    Cone& c = s_cone;
    const uint32_t p = pc & 0x1FFFFFFFu;
    int i = 0;
    while (i < c.n && c.sites[i].address != p) ++i;
    if (i == c.n) return (int32_t)status;
    ConeSite& s = c.sites[i];
    count(s, C_CALLS);
    const int32_t m = psx_ws_x_margin_320();
    if (m < 1) {
        count(s, C_IDENTITY);
        // When the margin disappears, the memory is wiped once, so that decisions from the wide
        // picture do not carry over to the next time it widens. latched spares later calls the
        // 512-entry sweep.
        if (c.latched) {
            clear_memory();
            c.latched = 0;
        }
        return (int32_t)status;
    }
    c.latched = 1;
    for (int q = 0; q < 3; ++q)
        if (c.queue_addr[q]) {
            const uint32_t fill = read_half(c.queue_addr[q]);
            if (fill > c.highwater[q]) c.highwater[q] = fill;
        }
    // Taken before status is tested so that objects the game accepts are remembered too; one it
    // rejects on a later frame can then use hysteresis.
    ConeEntry& e = entry(p, object);
    if (status == 0) {
        count(s, C_VANILLA);
        e.kept = 1;
        return 0;
    }
    const int32_t fx = sext16(read_half(c.forward_addr + c.forward_offsets[0]));
    const int32_t fz = sext16(read_half(c.forward_addr + c.forward_offsets[1]));
    const int32_t fy = sext16(read_half(c.forward_addr + c.forward_offsets[2]));
    const int32_t g160 = normalise_160(g_cfg.cull_guard);
    // The margin without its guard band: 53 with a guard of 10 gives 43. A guard as large as the
    // margin gives 0, which is the game's unwidened cone.
    const int32_t v = g160 < m ? m - g160 : 0;
    // Inside this cone the object is kept without asking the queues; the limits apply to the guard
    // band and hysteresis.
    if (psx_ws_aspect_cone_contains(x, z, y, fx, fz, fy, s.threshold, v)) {
        count(s, C_VISIBLE);
        e.kept = 1;
        return 0;
    }
    if (psx_ws_aspect_cone_contains(x, z, y, fx, fz, fy, s.threshold, m))
        return (int32_t)keep_or_queue(s, e, s.queue_guard != 0, object, C_GUARD);
    if (!e.kept) {
        count(s, C_OUTSIDE);
        return 1;
    }
    const int32_t k = normalise_160(c.hysteresis);
    // Extends past the full margin, for instance 53 + 8 = 61, so an object moving along the edge
    // does not flicker.
    if (!psx_ws_aspect_cone_contains(x, z, y, fx, fz, fy, s.threshold, m + k)) {
        count(s, C_OUTSIDE);
        e.kept = 0;
        return 1;
    }
    return (int32_t)keep_or_queue(s, e, s.queue_guard != 0, object, C_HYST);
}

int gpu_ws_get_aspect_cone_site_debug(uint32_t pc, GpuWsConeSiteDebug* out) {
    const uint32_t p = pc & 0x1FFFFFFFu;
    for (int i = 0; i < s_cone.n; ++i)
        if (s_cone.sites[i].address == p) {
            if (!out) return 0;
            // Reported in the 0x80000000 segment, whichever segment pc was given in.
            out->address = p | 0x80000000u;
            for (int k = 0; k < 8; ++k) out->counters[k] = s_cone.sites[i].counters[k];
            return 1;
        }
    return 0;
}

}  // extern "C"
