// Precision-layer and geometry-coprocessor commands: the PGXP switches and
// counters, geometry and texture correction, the precision shadows, the
// store, triangle and word-miss rings, the coprocessor registers and the
// exact-NCLIP statistics. The coprocessor's history rings are not kept, so
// their dumps answer empty.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "core/diag_sink.h"
#include "devices/gte/gte_nclip.h"
#include "devices/gte/gte_precision.h"
#include "devices/pgxp/pgxp.h"
#include "diagnostics/debug_cmd_render.h"
#include "diagnostics/debug_member_text.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_server.h"
#if !defined(_WIN32)
#include "gpu/gl_pgxp.h"
#include "gpu/gl_rt.h"
#endif
#include "gpu/gpu_core.h"
#include "gpu/ws_nw.h"
#include "psx_cpu_state.h"

namespace {

// The PGXP switches as "pgxp" and "geom_correction" report them.
void add_pgxp_switches(DebugReply &r)
{
    // No comma or brace comes before the first member, so the caller must place it: handle_pgxp
    // adds a comma first, while handle_geom_correction calls this straight after opening its
    // "pgxp" object.
    r.add("\"enabled\":%u,\"cpu_mode\":%u,\"tolerance\":%.3f,\"position_fallback\":%d,\"preserve_projection\":%d,"
          "\"culling\":%d",
          pgxp_enabled(), pgxp_cpu_mode(), double(pgxp_tolerance()), pgxp_position_fallback(),
          pgxp_preserve_projection(), pgxp_culling());
}

// A triangle record's body as the GPU layer fills it: frame, packet
// address, opcode, pass flag, then three vertices of {index, packet word,
// screen x, y, precise x, y (16.16), source, depth}, little-endian.
struct TriVertex {
    // The record holds the index in a single byte; it is widened here so that the reply can print
    // it as a plain unsigned number.
    uint32_t index, word;
    // The screen pair is signed 16-bit in the record and sign-extended here. The precise pair
    // keeps its 16 fraction bits, so x = 10.5 is held as 688128.
    int32_t sx, sy, px, py;
    uint32_t source, z;
};
struct TriBody {
    uint32_t frame, addr, op, pass;
    TriVertex v[3];
};
// Turns the packed bytes into plain integers so that the ring dump can filter and print without
// knowing offsets. Bytes are copied in host order, which relies on a little-endian host.
TriBody decode_tri(const PGXPTriangleRecord &rec)
{
    const uint8_t *b = rec.body;
    // The copy through memcpy is needed because the fields are unaligned: the first vertex's
    // packet word begins at byte 11, where a direct 32-bit load would break the alignment rules.
    auto u32 = [&](int at) {
        uint32_t v;
        memcpy(&v, b + at, 4);
        return v;
    };
    // Sign-extends on return, so the bytes FE FF become -2 and vertices left of or above the
    // origin keep their negative coordinates.
    auto i16 = [&](int at) {
        int16_t v;
        memcpy(&v, b + at, 2);
        return int32_t(v);
    };
    TriBody t{};
    t.frame = u32(0);
    t.addr = u32(4);
    t.op = b[8];
    t.pass = b[9];
    for (int k = 0; k < 3; k++) {
        // A 10-byte header is followed by packed 20-byte vertices, which therefore start at bytes
        // 10, 30 and 50; the decoder reads up to byte 69. A change to the record's layout must be
        // matched in this stride and in the offsets below.
        const int at = 10 + k * 20;
        TriVertex &v = t.v[k];
        v.index = b[at];
        v.word = u32(at + 1);
        v.sx = i16(at + 5);
        v.sy = i16(at + 7);
        v.px = int32_t(u32(at + 9));
        v.py = int32_t(u32(at + 13));
        v.source = b[at + 17];
        // Depth is unsigned, so it does not go through i16: 0xF000 has to stay 61440 and not turn
        // into -4096.
        uint16_t z;
        memcpy(&z, b + at + 18, 2);
        v.z = z;
    }
    return t;
}

// The empty history dumps share their reply buffer check.
bool empty_dump_begin(DebugReply &r, int id, int count)
{
    // The requested count affects nothing but this size: 64 entries ask for 64 * 160 + 256 = 10496
    // bytes, although the list that follows is empty.
    return r.begin(id, size_t(count) * 160u + 256u);
}

}  // namespace

extern "C" {

// Applies the switches named in the request, then reports the state. Since the setters run before
// the values are read, the reply shows the new settings, and a request without members is a pure
// query.
void handle_pgxp(int id, const char *request)
{
    const int geometry = json_get_int(request, "geometry", -1);
    const int texture = json_get_int(request, "texture", -1);
    // Geometry goes first, and the texture setting is then applied in the same branch, taking the
    // current value if the request has none. A request with texture alone leaves geometry
    // correction untouched.
    if (geometry >= 0) {
        gte_geometry_correction_set(geometry != 0);
        // set again even when unchanged: it decides whether PGXP stays on
        gpu_texture_correction_set(texture >= 0 ? texture != 0 : gpu_texture_correction_enabled());
    } else if (texture >= 0) {
        gpu_texture_correction_set(texture != 0);
    }
    // For these switches -1 stands for an absent member: 0 turns the switch off, a positive number
    // turns it on, and a negative one leaves it as it is.
    const int cpu_mode = json_get_int(request, "cpu_mode", -1);
    if (cpu_mode >= 0) pgxp_set_cpu_mode(cpu_mode != 0);
    const int fallback = json_get_int(request, "position_fallback", -1);
    if (fallback >= 0) pgxp_set_position_fallback(fallback != 0);
    const int preserve = json_get_int(request, "preserve_projection", -1);
    if (preserve >= 0) pgxp_set_preserve_projection(preserve != 0);
    const int culling = json_get_int(request, "culling", -1);
    if (culling >= 0) pgxp_set_culling(culling != 0);
    double tolerance = 0;
    if (debug_member_decimal(request, "tolerance", &tolerance)) pgxp_set_tolerance(float(tolerance));

    // The zeros here are what a Windows build reports, since the block that fills these counters
    // is not compiled there.
    uint64_t tris = 0, clears = 0, seam = 0, reasons[5] = {};
    int depth_buffer = 0;
#if !defined(_WIN32) // the cross build has no GL renderer
    gl_renderer_pgxp_render_stats(&tris, &clears, &seam);
    gl_renderer_pgxp_depth_clear_reasons(reasons);
    depth_buffer = g_glpx.depth_on;
#endif
    DebugReply r;
    if (!r.begin(id, 1024)) return;
    r.add(",");
    add_pgxp_switches(r);
    r.add(",\"suppress\":%u,\"active\":%d,\"depth_buffer\":%d,\"depth_tris\":%llu,\"depth_clears\":%llu,"
          "\"seam_tris\":%llu,\"depth_clear_reasons\":{\"config\":%llu,\"area\":%llu,\"fill\":%llu,"
          "\"threshold\":%llu,\"present\":%llu}",
          pgxp_test_suppress_depth(), pgxp_active(), depth_buffer, (unsigned long long)tris,
          (unsigned long long)clears, (unsigned long long)seam, (unsigned long long)reasons[0],
          (unsigned long long)reasons[1], (unsigned long long)reasons[2], (unsigned long long)reasons[3],
          (unsigned long long)reasons[4]);
    r.send();
}

// Read-only: gathers the texture, geometry and PGXP counters first and then prints them as one
// object with "pgxp" nested inside and "word" nested inside that.
void handle_geom_correction(int id, const char *)
{
    uint64_t considered = 0, applied = 0, off = 0, no_source = 0, no_depth = 0;
    gpu_texture_correction_stats(&considered, &applied, &off, &no_source, &no_depth);
    uint32_t lookups = 0, hits = 0, stale = 0, ambiguous = 0;
    gte_geometry_correction_stats(&lookups, &hits, &stale, &ambiguous);
    PGXPStats s{};
    pgxp_get_stats(&s);
    DebugReply r;
    if (!r.begin(id, 4096)) return;
    r.add(",\"geometry_correction\":%d,\"texture_correction\":%d,\"geometry_vertex_hits\":%u,"
          "\"perspective_triangles\":%u,\"texcorr\":{\"attempts\":%llu,\"armed\":%llu,\"no_correction\":%llu,"
          "\"no_source\":%llu,\"no_depth\":%llu},\"lookups\":%u,\"miss_unrecorded\":%u,\"miss_ambiguous\":%u,"
          "\"pgxp\":{",
          gte_geometry_correction_enabled() ? 1 : 0, gpu_texture_correction_enabled() ? 1 : 0,
          gte_geometry_correction_hits(), uint32_t(gpu_texture_correction_hits()), (unsigned long long)considered,
          (unsigned long long)applied, (unsigned long long)off, (unsigned long long)no_source,
          (unsigned long long)no_depth, lookups, stale, ambiguous);
    add_pgxp_switches(r);
    // Values and names are paired by position, so a new counter has to go in at the same index in
    // both arrays.
    const uint64_t v[] = {s.lookups,       s.dataflow_hit,  s.fallback_hit,  s.native,          s.value_mismatch,
                          s.trunc_reject,  s.tolerance_reject, s.depth_only, s.w_valid,         s.produced,
                          s.swc2_stores,   s.ppp_produced,  s.ppp_window_fallback, s.tri_precise, s.tri_mixed,
                          s.tri_native,    s.rect_bypass,   s.rect_partial,  s.nclip_precise,   s.nclip_disagree,
                          s.nclip_corrected};
    static const char *const names[] = {"lookups",       "dataflow_hit", "fallback_hit",  "native",
                                        "value_mismatch", "trunc_reject", "tolerance_reject", "depth_only",
                                        "w_valid",       "produced",     "swc2_stores",   "ppp_produced",
                                        "ppp_window_fallback", "tri_precise", "tri_mixed", "tri_native",
                                        "rect_bypass",   "rect_partial", "nclip_precise", "nclip_disagree",
                                        "nclip_corrected"};
    // Catches a missing or extra entry at build time, but not two entries in a different order;
    // that would print a count under the wrong name.
    static_assert(sizeof v / sizeof v[0] == sizeof names / sizeof names[0], "counter names");
    for (size_t i = 0; i < sizeof v / sizeof v[0]; i++) r.add(",\"%s\":%llu", names[i], (unsigned long long)v[i]);
    // The two closing braces at the end of this format close "word" and then "pgxp", which was
    // opened in the first add.
    r.add(",\"word\":{\"lookups\":%llu,\"hit\":%llu,\"untracked\":%llu,\"mismatch\":%llu,\"partial\":%llu,"
          "\"no_z\":%llu}}",
          (unsigned long long)s.word_lookups, (unsigned long long)s.word_hit, (unsigned long long)s.word_untracked,
          (unsigned long long)s.word_mismatch, (unsigned long long)s.word_partial, (unsigned long long)s.word_no_z);
    r.send();
}

// Lists consecutive shadow slots from a start key. In the register spaces the key comes from
// "index"; otherwise it is a memory address from "addr", which starts as 0.
void handle_pgxp_shadow(int id, const char *request)
{
    char space[16] = "";
    json_get_str(request, "space", space, sizeof space);
    // Any text other than "gpr" or "gte", including none, selects memory.
    const int kind = !strcmp(space, "gpr") ? 1 : !strcmp(space, "gte") ? 2 : 0;
    uint32_t key = 0;
    if (kind) key = uint32_t(json_get_int(request, "index", 0));
    else debug_member_addr(request, "addr", &key);
    const int count = debug_clamp(json_get_int(request, "count", 1), 1, 256);
    DebugReply r;
    if (!r.begin(id, 28800)) return;
    r.add(",\"slots\":[");
    // The size test ends the list early, leaving room within the 28800 bytes for one more slot and
    // the closing bracket. A reply can thus hold fewer slots than were asked for.
    for (int n = 0; n < count && r.size() <= 28671; n++) {
        int32_t live = 0, tag = 0, flags = 0, x = 0, y = 0;
        int16_t z = 0;
        // The first key the shadow refuses ends the list; later keys are not tried.
        if (!pgxp_debug_shadow(kind, key, &live, &tag, &flags, &x, &y, &z)) break;
        // Depth passes through uint16_t so that a stored -1 prints as 65535; widening the signed
        // value directly would give 4294967295. The flags are likewise cut to their low 16 bits.
        r.add("%s{\"key\":\"0x%08X\",\"live\":%d,\"value\":\"0x%08X\",\"flags\":%u,\"x16\":%d,\"y16\":%d,\"z\":%u}",
              n ? "," : "", key, live, uint32_t(tag), uint32_t(flags) & 0xFFFFu, x, y, uint32_t(uint16_t(z)));
        // Registers advance by one and memory by one word: from 0x80010000 a count of 3 gives
        // 0x80010000, 0x80010004 and 0x80010008.
        key += kind ? 1u : 4u;
    }
    r.add("]");
    r.send();
}

// Picks the newest matching stores and prints them oldest first. The filters combine, so a store
// has to pass the address range, the pc and the frame where these are given.
void handle_pgxp_store_ring(int id, const char *request)
{
    const PGXPStoreRecord *ring = nullptr;
    uint32_t capacity = 0;
    const uint64_t total = pgxp_store_ring(&ring, &capacity);
    // This check must come before the walk below, which takes sequence numbers modulo the capacity
    // and reads through the pointer.
    if (!ring || !capacity) {
        debug_server_send_error(id, "pgxp store ring not allocated (engine never armed)");
        return;
    }
    // The address range is half-open: addr_lo itself matches and addr_hi does not. For the word at
    // 0x80010000 alone, send 0x80010000 and 0x80010004.
    uint32_t lo = 0, hi = 0xFFFFFFFFu, pc = 0;
    debug_member_addr(request, "addr_lo", &lo);
    debug_member_addr(request, "addr_hi", &hi);
    // Whether "pc" was given is kept apart from its value, so a request for pc 0 still filters.
    const bool by_pc = debug_member_addr(request, "pc", &pc);
    const int frame = json_get_int(request, "frame", -1);
    const int count = debug_clamp(json_get_int(request, "count", 1024), 1, 65536);
    DebugReply r;
    if (!r.begin(id, size_t(count) * 200u + 256u)) return;
    // Before the ring has wrapped, just the first total slots hold records, so the walk must not
    // go further back than that.
    const uint64_t held = total < capacity ? total : capacity;
    std::vector<uint64_t> picked;
    // Walks backwards from the newest record, so the count limit drops the oldest matches. With
    // total 10 and capacity 4 it visits sequences 9, 8, 7 and 6, in slots 1, 0, 3 and 2.
    for (uint64_t k = 0; k < held && picked.size() < size_t(count); k++) {
        const uint64_t s = total - 1 - k;
        const PGXPStoreRecord &e = ring[s % capacity];
        if (e.address < lo || e.address >= hi) continue;
        if (by_pc && e.pc != pc) continue;
        if (frame >= 0 && e.frame != uint32_t(frame)) continue;
        picked.push_back(s);
    }
    r.add(",\"total\":%llu,\"count\":%u,\"stores\":[", (unsigned long long)total, unsigned(picked.size()));
    // Going through the picks backwards restores time order. The first one printed is the last one
    // picked, which is why the comma test compares with picked.size().
    for (size_t i = picked.size(); i-- > 0;) {
        const PGXPStoreRecord &e = ring[picked[i] % capacity];
        r.add("%s{\"seq\":%llu,\"f\":%u,\"pc\":\"0x%08X\",\"a\":\"0x%08X\",\"v\":\"0x%08X\",\"op\":\"0x%02X\","
              "\"reg\":%u,\"src_live\":%u,\"src_flags\":%u,\"dst_flags\":%u,\"x16\":%d,\"y16\":%d}",
              i + 1 == picked.size() ? "" : ",", (unsigned long long)e.sequence, e.frame, e.pc, e.address, e.value,
              e.op, e.reg, e.src_live, e.src_flags, e.dst_flags, e.x, e.y);
    }
    r.add("]");
    r.send();
}

// Works like the store ring dump, but a ring that is not allocated gives an empty list instead of
// an error.
void handle_pgxp_tri_ring(int id, const char *request)
{
    const PGXPTriangleRecord *ring = nullptr;
    uint32_t capacity = 0;
    const uint64_t total = pgxp_tri_ring(&ring, &capacity);
    const int frame = json_get_int(request, "frame", -1);
    const int pass = json_get_int(request, "pass", -1);
    // The presence of "x0" alone turns the rectangle filter on; the other three edges fall back to
    // their defaults, and without "x0" they are ignored.
    const bool rect = debug_member_present(request, "x0");
    const int x0 = json_get_int(request, "x0", -2048), y0 = json_get_int(request, "y0", -2048);
    const int x1 = json_get_int(request, "x1", 2047), y1 = json_get_int(request, "y1", 2047);
    const int count = debug_clamp(json_get_int(request, "count", 4096), 1, 16384);
    DebugReply r;
    if (!r.begin(id, size_t(count) * 400u + 256u)) return;
    // With no ring or a zero capacity this is 0, so the loop below neither reads the pointer nor
    // divides by zero.
    const uint64_t held = ring && capacity ? (total < capacity ? total : capacity) : 0;
    std::vector<uint64_t> picked;
    for (uint64_t k = 0; k < held && picked.size() < size_t(count); k++) {
        const uint64_t s = total - 1 - k;
        const TriBody t = decode_tri(ring[s % capacity]);
        if (frame >= 0 && t.frame != uint32_t(frame)) continue;
        // The record keeps the pass in one byte, so the requested number is cut to a byte before
        // the comparison. A negative request means no filter.
        if (pass >= 0 && t.pass != (uint32_t(pass) & 0xFFu)) continue;
        if (rect) {
            bool inside = false;
            // The test looks at corners, with all four edges inclusive: one vertex inside the
            // rectangle is enough to keep the triangle.
            for (const TriVertex &v : t.v) inside |= v.sx >= x0 && v.sx <= x1 && v.sy >= y0 && v.sy <= y1;
            if (!inside) continue;
        }
        picked.push_back(s);
    }
    r.add(",\"total\":%llu,\"count\":%u,\"tris\":[", (unsigned long long)total, unsigned(picked.size()));
    for (size_t i = picked.size(); i-- > 0;) {
        const PGXPTriangleRecord &rec = ring[picked[i] % capacity];
        const TriBody t = decode_tri(rec);
        r.add("%s{\"seq\":%llu,\"f\":%u,\"a\":\"0x%08X\",\"op\":\"0x%02X\",\"pass\":%u,\"v\":[",
              i + 1 == picked.size() ? "" : ",", (unsigned long long)rec.sequence, t.frame, t.addr, t.op, t.pass);
        for (int k = 0; k < 3; k++) {
            const TriVertex &v = t.v[k];
            r.add("%s[%u,\"0x%08X\",%d,%d,%d,%d,%u,%u]", k ? "," : "", v.index, v.word, v.sx, v.sy, v.px, v.py,
                  v.source, v.z);
        }
        r.add("]}");
    }
    r.add("]");
    r.send();
}

// Prints the newest misses in time order without any filter. A count of zero or less still gets a
// reply, with the total and an empty list.
void handle_pgxp_miss_ring(int id, const char *request)
{
    const PGXPWordMiss *ring = nullptr;
    uint32_t capacity = 0;
    const uint64_t total = pgxp_word_miss_ring(&ring, &capacity);
    const int count = json_get_int(request, "count", 256);
    // The limits below bring n down to what the ring can hold and what was recorded. They also
    // keep total - n from wrapping: with total 1000 and n 256 the loop runs from 744 to 999.
    uint64_t n = count < 0 ? 0 : uint64_t(count);
    if (!ring) n = 0;
    if (n > capacity) n = capacity;
    if (n > total) n = total;
    DebugReply r;
    if (!r.begin(id, size_t(n) * 160u + 256u)) return;
    r.add(",\"total\":%llu,\"entries\":[", (unsigned long long)total);
    // Indexed by the record's reason code, 1 to 4. Code 0 and codes above 4 print as "?", so an
    // unexpected value cannot index past the table.
    static const char *const reasons[] = {"?", "untracked", "mismatch", "partial", "no_z"};
    for (uint64_t s = total - n; s < total; s++) {
        const PGXPWordMiss &e = ring[s % capacity];
        r.add("%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"packet\":\"0x%08X\",\"shadow\":\"0x%08X\",\"flags\":%u,"
              "\"live\":%u,\"reason\":\"%s\"}",
              s == total - n ? "" : ",", (unsigned long long)e.sequence, e.addr, e.packet, e.shadow, e.flags, e.live,
              reasons[e.reason <= 4 ? e.reason : 0]);
    }
    r.add("]");
    r.send();
}

// Prints the 32 control and 32 data registers straight from the CPU state, in that order, and
// answers with an error while no CPU is attached.
void handle_gte_state(int id, const char *)
{
    const CPUState *cpu = debug_cpu_ptr;
    if (!cpu) {
        debug_server_send_error(id, "no cpu");
        return;
    }
    char buf[1024];
    size_t pos = 0;
    DebugReply r;
    if (!r.begin(id, 1024)) return;
    r.add(",\"gte_exec\":%u,\"gte_ctrl\":", gte_get_exec_count());
    append_word_array(buf, sizeof buf, &pos, cpu->gte_ctrl, 32);
    r.text.append(buf, pos);
    // The buffer is used twice; without this reset the second append would send the control words
    // again in front of the data words.
    pos = 0;
    r.add(",\"gte_data\":");
    append_word_array(buf, sizeof buf, &pos, cpu->gte_data, 32);
    r.text.append(buf, pos);
    r.send();
}

// The list is empty but the total is the live counter, so a client can still see whether the
// number moves between two requests.
void handle_gte_ring_dump(int id, const char *request)
{
    const int count = debug_clamp(json_get_int(request, "count", 64), 1, 4096);
    DebugReply r;
    if (!empty_dump_begin(r, id, count)) return;
    r.add(",\"total\":%u,\"emitted\":0,\"entries\":[]", gte_rtp_ring_total());
    r.send();
}

void handle_gte_intpl_dump(int id, const char *request)
{
    const int count = debug_clamp(json_get_int(request, "count", 64), 1, 512);
    // The offset selects nothing here; it is raised to at least 0 and echoed back.
    int offset = json_get_int(request, "offset", 0);
    if (offset < 0) offset = 0;
    DebugReply r;
    if (!empty_dump_begin(r, id, count)) return;
    r.add(",\"total\":0,\"emitted\":0,\"offset\":%d,\"entries\":[]", offset);
    r.send();
}

void handle_gte_frame_stats(int id, const char *request)
{
    const int frames = debug_clamp(json_get_int(request, "frames", 120), 1, 512);
    DebugReply r;
    if (!empty_dump_begin(r, id, frames)) return;
    r.add(",\"emitted\":0,\"frames\":[]");
    r.send();
}

void handle_gte_latch_dump(int id, const char *request)
{
    const int count = debug_clamp(json_get_int(request, "count", 64), 1, 256);
    DebugReply r;
    if (!empty_dump_begin(r, id, count)) return;
    r.add(",\"latch_total\":%u,\"emitted\":0,\"entries\":[]", gte_latch_total());
    r.send();
}

// Reads the counters and both tables first, then applies "reset" and "exact". A single request can
// therefore collect the results of one run and start the next.
void handle_nclip_stats(int id, const char *request)
{
    const int reset = json_get_int(request, "reset", 0);
    const int exact = json_get_int(request, "exact", -1);
    uint64_t hits = 0, fallbacks = 0, disagreements = 0;
    gte_nclip_precise_stats(&hits, &fallbacks, &disagreements);
    // Both tables are read into fixed arrays of 256 rows, and the same limit is passed to the
    // calls that fill them.
    GteNclipFuncRow funcs[256];
    GteNclipSiteRow sites[256];
    const int nf = gte_nclip_func_stats(funcs, 256);
    const int ns = gte_nclip_site_stats(sites, 256);
    DebugReply r;
    if (!r.begin(id, 64u * 1024u, "alloc failed")) return;
    r.add(",\"enabled\":%d,\"exact\":%d,\"hits\":%llu,\"fallbacks\":%llu,\"disagreements\":%llu,\"funcs\":[",
          gpu_ws_precise_nclip_enabled() ? 1 : 0, gte_nclip_exact_enabled() ? 1 : 0, (unsigned long long)hits,
          (unsigned long long)fallbacks, (unsigned long long)disagreements);
    // Rows are arrays, so clients depend on the column order. Site rows below have the same shape,
    // but their third and fourth columns are the changed and unresolved counts.
    for (int i = 0; i < nf; i++)
        r.add("%s[\"0x%08X\",%u,%u,%u,%u]", i ? "," : "", funcs[i].key, funcs[i].total, funcs[i].disagreements,
              funcs[i].saturated, funcs[i].frame);
    r.add("],\"sites\":[");
    for (int i = 0; i < ns; i++)
        r.add("%s[\"0x%08X\",%u,%u,%u,%u]", i ? "," : "", sites[i].site, sites[i].total, sites[i].changed,
              sites[i].unresolved, sites[i].frame);
    r.add("]");
    // the reply shows the values before these changes
    if (reset) gte_nclip_stats_reset();
    // Leaving "exact" out, or sending a negative number, keeps the present mode.
    if (exact >= 0) gte_nclip_exact_set_enabled(exact != 0);
    r.send();
}

}  // extern "C"
