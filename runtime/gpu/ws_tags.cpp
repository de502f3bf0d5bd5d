// Primitive tag tables: slot choice (probe window, stale victims), the
// tagging calls with their argument bounds, ageing, and the lookups GP0
// execution makes for the packet it runs. The tables whose readers sit in
// GP0 execution (screen masks, reveal clears, feedback rectangles, roles)
// are gpu_ws_state.h's; the rest are this unit's record.
#include "gpu/ws_tags.h"

#include <math.h>
#include <string.h>

#include "core/diag_sink.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/ws_internal.h"
#include "psx_memory.h"

namespace ws {

namespace {

// Lookups give up at this source address, since the current packet then has no memory location to
// form a key from.
constexpr uint32_t kNoSource = 0xFFFFFFFFu;
// Stores and lookups must use the same window. A lookup with a shorter one would miss tags placed
// near its end.
constexpr int kProbe = 8;

// The all-zero state means empty for every table here: a cleared valid flag or a zero key marks a
// free slot. tags_reset relies on this when it clears the record with memset.
struct Tags {
    WsScreenTag screen[WS_TAG_ENTRIES];
    WsPacketTagEx hud[WS_TAG_ENTRIES];
    WsPacketTagEx background[WS_TAG_ENTRIES];
    WsPacketTagEx radial[WS_TAG_ENTRIES];
    WsPacketTagEx repeat[256];
    WsTagStats hud_stats, background_stats;
    int32_t background_used;
    uint32_t background_frame;
    // the latest store into the screen table and whether there was one, and
    // whether the HUD table ever had one: lookups skip an idle table
    uint32_t screen_stamp;
    uint8_t screen_any, hud_any;
};
Tags s_tags;

uint32_t now() { return (uint32_t)s_frame_count; }
// The age is unsigned, so a tag stored in frame 100 is live through frame 102 and stale from 103.
// A stamp ahead of the counter wraps to a huge age and counts as stale.
bool live(uint32_t stamp) { return now() - stamp <= 2; }

// Slot rule shared by every table: the first free or same-key slot of the
// window, else the last stale one of slots 1..n-1, else home.
template <class Free, class Key, class Stamp>
uint32_t choose_slot(uint32_t key, uint32_t entries, int probe, Free is_free, Key key_of, Stamp stamp_of) {
    // Dropping the two low bits spreads word-aligned keys over neighbouring slots. The table size
    // must be a power of two for the mask to work: key 0x1008 in 256 entries gives 0x402 & 0xFF,
    // slot 2.
    const uint32_t home = (key >> 2) & (entries - 1);
    for (int i = 0; i < probe; ++i) {
        const uint32_t s = (home + (uint32_t)i) & (entries - 1);
        if (is_free(s) || key_of(s) == key) return s;
    }
    // Searches from the far end and leaves out the home slot. When nothing else is stale, home is
    // overwritten even if its tag is still live, so a crowded window loses a tag instead of
    // refusing the new one.
    for (int i = probe - 1; i >= 1; --i) {
        const uint32_t s = (home + (uint32_t)i) & (entries - 1);
        if (!live(stamp_of(s))) return s;
    }
    return home;
}

// The packet starts one word after the node. 0xFFFFFFFC is aligned but adding 4 would wrap to
// address 0, so it is refused as well.
bool node_ok(uint32_t node) { return (node & 3) == 0 && node != 0xFFFFFFFCu; }

// Compares by cross-multiplication, without division: 16:9 gives 48 > 36 and passes, while 4:3
// gives 12 > 12 and does not.
bool native_wide_wider() { return ws_mode == 2 && (int64_t)ws_cfg_num * 3 > (int64_t)ws_cfg_den * 4; }

int8_t side_of(int32_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Twelve words is also the longest command that ws_hud_command_words accepts, so a successful read
// fits the array.
struct Packet {
    uint32_t words[12];
    int count = 0;
    uint32_t cmd() const { return words[0] >> 24; }
};

// Takes the address of the list node and reads the command behind its header word. It also demands
// a nonzero key, so callers may store under the key of node + 4 without testing it again.
bool read_packet(uint32_t node, Packet* p) {
    if (!node_ok(node)) return false;
    p->count = ws_hud_command_words(node + 4, p->words);
    return p->count > 0 && psx_gpu_packet_key(node + 4) != 0;
}

template <size_t N>
WsPacketTagEx* store_packet(WsPacketTagEx (&table)[N], uint32_t key, const Packet& p) {
    const uint32_t s = choose_slot(
        key, N, kProbe, [&](uint32_t i) { return !table[i].valid; }, [&](uint32_t i) { return table[i].key; },
        [&](uint32_t i) { return table[i].stamp; });
    WsPacketTagEx& e = table[s];
    // Clears the slot before filling it, so that a value, scale or projected flag from the
    // previous owner cannot leak into the new tag. Callers set their own field through the
    // returned pointer.
    e = WsPacketTagEx{};
    e.key = key;
    e.stamp = now();
    e.valid = 1;
    e.words = p.count;
    // The hash ties the tag to the packet's contents. If the game reuses the memory for another
    // primitive within the live frames, the lookup sees different words and rejects the tag.
    e.hash = gpu_ws_packet_hash(p.words, p.count);
    return &e;
}

// The tables GP0 execution reads, in their own records.
void store_plain(WsPacketTag* table, uint32_t key, const Packet& p) {
    const uint32_t s = choose_slot(
        key, WS_TAG_ENTRIES, kProbe, [&](uint32_t i) { return !table[i].valid; },
        [&](uint32_t i) { return table[i].key; }, [&](uint32_t i) { return table[i].frame; });
    table[s] = WsPacketTag{key, now(), 1, (uint8_t)p.count, gpu_ws_packet_hash(p.words, p.count)};
}

// Leaves match_words at 0, so an entry used as returned matches by address alone, as ws_sprite_tag
// wants. tag_screen_packet adds the length and hash to make the match strict.
WsScreenTag* store_screen(uint32_t key) {
    WsScreenTag* t = s_tags.screen;
    const uint32_t s = choose_slot(
        key, WS_TAG_ENTRIES, kProbe, [&](uint32_t i) { return t[i].key == 0; }, [&](uint32_t i) { return t[i].key; },
        [&](uint32_t i) { return t[i].stamp; });
    t[s] = WsScreenTag{};
    t[s].key = key;
    t[s].stamp = now();
    s_tags.screen_stamp = now();
    s_tags.screen_any = 1;
    return &t[s];
}

WsScreenTag* tag_screen_packet(uint32_t node, int32_t anchor, int32_t period, int32_t tile_w) {
    Packet p;
    if (ws_mode == 0 || !read_packet(node, &p)) return nullptr;
    // Screen tags are keyed by the node itself, while the packet tables use node + 4. That is why
    // their lookups subtract 4 from the command's address.
    const uint32_t key = psx_gpu_packet_key(node);
    if (!key) return nullptr;
    WsScreenTag* e = store_screen(key);
    e->anchor_x = anchor;
    e->period = period;
    e->tile_w = tile_w;
    e->match_words = 1;
    e->words = p.count;
    e->hash = gpu_ws_packet_hash(p.words, p.count);
    return e;
}

void tag_hud(uint32_t node, int32_t side, uint8_t projected) {
    WsTagStats& st = s_tags.hud_stats;
    ++st.tag_calls;
    Packet p;
    // Some widening must be in effect, either a native-wide picture wider than 4:3 or a horizontal
    // squash. Otherwise the call is counted as rejected and nothing is stored.
    if (!(native_wide_wider() || ws_xnum != ws_xden) || !read_packet(node, &p)) {
        ++st.tag_rejected;
        return;
    }
    WsPacketTagEx* e = store_packet(s_tags.hud, psx_gpu_packet_key(node + 4), p);
    s_tags.hud_any = 1;
    e->value = side_of(side);
    e->projected = projected;
    st.last_tag_frame = now();
}

// One entry holds both the world flag and the HUD side of a primitive, and each call sets one of
// them. The packet is not read, so a role depends only on the address and its age.
void tag_role(uint32_t node, bool hud, int32_t value) {
    const uint32_t key = psx_gpu_packet_key(node);
    if (!key) return;
    WsPrimitiveRole* t = ws_primitive_roles;
    const uint32_t s = choose_slot(
        key, WS_ROLE_ENTRIES, 4, [&](uint32_t i) { return t[i].key == 0; }, [&](uint32_t i) { return t[i].key; },
        [&](uint32_t i) { return t[i].frame; });
    WsPrimitiveRole& e = t[s];
    // The other half of the entry survives only within the same frame. Tagging a node as world and
    // then as HUD in frame 50 keeps both; a HUD call in frame 51 first clears the world flag.
    const bool keep_other = e.key == key && e.frame == now();
    if (!keep_other) {
        e.wide = 0;
        e.hud_side = 0;
    }
    e.key = key;
    e.frame = now();
    if (hud)
        e.hud_side = side_of(value);
    else
        e.wide = value ? 1 : 0;
}

// The current packet against a packet-keyed table: the first valid slot of
// the key, then its age, then its words.
template <size_t N>
const WsPacketTagEx* match_packet(const WsPacketTagEx (&table)[N], WsTagStats* st) {
    const gpu::GpuFifo& f = gpu::fifo;
    const uint32_t P = f.gp0_cmd_source_addr;
    // Twelve words is the longest packet a tag can describe, so longer ones cannot match and are
    // not hashed.
    if (P == kNoSource || f.gp0_words_needed < 1 || f.gp0_words_needed > 12 || (P & 3)) return nullptr;
    // The address must lie in main RAM or in memory registered for GPU DMA.
    if ((P & 0x1FFFFFFFu) >= g_psx_ram_size && !psx_mod_gpu_dma_memory_contains(P, 4)) return nullptr;
    const uint32_t key = psx_gpu_packet_key(P);
    const uint32_t home = (key >> 2) & (N - 1);
    for (int i = 0; i < kProbe; ++i) {
        const WsPacketTagEx& e = table[(home + (uint32_t)i) & (N - 1)];
        if (!e.valid || e.key != key) continue;
        // The first slot holding the key settles the search, so a stale or changed entry ends it
        // without trying the remaining slots.
        if (!live(e.stamp)) {
            if (st) ++st->stale;
            return nullptr;
        }
        // Compares the words now in the FIFO with the hash taken from memory when the tag was
        // made. A packet edited after tagging therefore loses its tag, so tagging has to come
        // after the packet is finished.
        if (e.words == f.gp0_words_needed && e.hash == gpu_ws_packet_hash(f.gp0_cmd_buf, f.gp0_words_needed)) {
            if (st) {
                ++st->hit;
                st->last_hit_frame = now();
            }
            return &e;
        }
        if (st) ++st->guard_mismatch;
        return nullptr;
    }
    return nullptr;
}

bool word_match(const WsScreenTag& e) {
    const gpu::GpuFifo& f = gpu::fifo;
    return e.words == f.gp0_words_needed && e.hash == gpu_ws_packet_hash(f.gp0_cmd_buf, f.gp0_words_needed);
}

// Nothing stored in the last 3 frames: no live entry. (A latest store
// ahead of the counter proves nothing about the older entries.)
bool screen_quiet() {
    const uint32_t age = now() - s_tags.screen_stamp;
    // With the latest store in frame 100, the table is quiet from frame 103. If the counter was
    // set back to 50, the signed age is -50 and the table is still searched.
    return !s_tags.screen_any || (age > 2 && (int32_t)age > 0);
}

const WsScreenTag* screen_match() {
    if (screen_quiet()) return nullptr;
    const uint32_t P = gpu::fifo.gp0_cmd_source_addr;
    // Tries the node's key first and then the command's own address, because an address-only tag
    // may have been stored under either.
    const uint32_t keys[2] = {psx_gpu_packet_key(P - 4), psx_gpu_packet_key(P)};
    for (int k = 0; k < 2; ++k) {
        const uint32_t key = keys[k];
        if (!key) continue;
        const uint32_t home = (key >> 2) & (WS_TAG_ENTRIES - 1);
        for (int i = 0; i < kProbe; ++i) {
            const WsScreenTag& e = s_tags.screen[(home + (uint32_t)i) & (WS_TAG_ENTRIES - 1)];
            if (e.key != key || !live(e.stamp)) continue;
            // An address-only entry matches at once. An entry with recorded words counts only
            // under the node's key and in mode 1, and its words must agree.
            if (!e.match_words || (k == 0 && ws_mode == 1 && word_match(e))) return &e;
        }
    }
    return nullptr;
}

bool scene_43() { return native_scene() || gpu_ws_present_native_43(); }

}  // namespace

void tags_reset() {
    memset(&s_tags, 0, sizeof s_tags);
    // These tables are shared with GP0 execution, but their stamps come from the same counter, so
    // they must be cleared together with the private ones.
    memset(ws_primitive_roles, 0, sizeof ws_primitive_roles);
    memset(ws_screen_mask_tags, 0, sizeof ws_screen_mask_tags);
    memset(ws_reveal_clear_tags, 0, sizeof ws_reveal_clear_tags);
    memset(ws_feedback_rect_tags, 0, sizeof ws_feedback_rect_tags);
}

}  // namespace ws

using namespace ws;

extern "C" {

// Copies one drawing command out of guest memory and returns its length in words, or 0 if it can't
// be tagged. The caller's array must hold 12 words.
int ws_hud_command_words(uint32_t address, uint32_t* words) {
    const uint32_t m = address & 0x1FFFFFFFu;
    // Checks the first word alone, since the length is not known until that word has been read.
    // The test below covers the full command.
    if (m > g_psx_ram_size - 4 && !psx_mod_gpu_dma_memory_contains(address, 4)) return 0;
    const uint32_t first = psx_read_word(address);
    const uint32_t cmd = first >> 24;
    if (cmd < 0x20 || cmd > 0x7F) return 0;
    const int n = gpu::gp0_command_word_count(cmd);
    if (n < 1 || n > 12) return 0;
    if (m > g_psx_ram_size - 4u * (uint32_t)n && !psx_mod_gpu_dma_memory_contains(address, 4u * (uint32_t)n)) return 0;
    words[0] = first;
    for (int i = 1; i < n; ++i) words[i] = psx_read_word(address + 4u * (uint32_t)i);
    return n;
}

void gpu_ws_tag_screen_prim(uint32_t node, int32_t anchor_x) { tag_screen_packet(node, anchor_x, 0, 0); }

void gpu_ws_tag_tiled_strip(uint32_t node, int32_t anchor_x, int32_t period, int32_t tile_w) {
    // The period may not be smaller than the tile, so that repeated tiles cannot overlap.
    if (tile_w < 1 || tile_w > 256 || period < tile_w || period > 4096) return;
    tag_screen_packet(node, anchor_x, period, tile_w);
}

void gpu_ws_tag_stretched_prim(uint32_t node, int32_t lo, int32_t hi, int32_t lo_anchor, int32_t hi_anchor) {
    // An empty or reversed span is refused before anything is stored, so no tag is left without a
    // usable range.
    if (lo >= hi) return;
    WsScreenTag* e = tag_screen_packet(node, lo_anchor, 0, 0);
    if (!e) return;
    e->span_lo = lo;
    e->span_hi = hi;
    e->lo_anchor = lo_anchor;
    e->hi_anchor = hi_anchor;
}

void gpu_ws_tag_hud_prim(uint32_t node, int32_t side) { tag_hud(node, side, 0); }
void gpu_ws_tag_hud_prim_projected(uint32_t node, int32_t side) { tag_hud(node, side, 1); }

void gpu_ws_tag_background_prim(uint32_t node) {
    WsTagStats& st = s_tags.background_stats;
    ++st.tag_calls;
    Packet p;
    bool ok = native_wide_wider() && read_packet(node, &p);
    if (ok) {
        const uint32_t c = p.cmd();
        // Accepts polygons with the semi-transparency bit clear and the opaque textured rectangles
        // of variable size. 0x2C passes, while 0x2E has bit 1 set and is rejected.
        ok = (c >= 0x20 && c <= 0x3F && !(c & 2)) || c == 0x64 || c == 0x65;
    }
    if (!ok) {
        ++st.tag_rejected;
        return;
    }
    store_packet(s_tags.background, psx_gpu_packet_key(node + 4), p);
    s_tags.background_used = 1;
    s_tags.background_frame = st.last_tag_frame = now();
}

void gpu_ws_tag_black_reveal_rect(uint32_t node) {
    Packet p;
    if (!native_wide_wider() || !read_packet(node, &p) || (p.cmd() != 0x64 && p.cmd() != 0x65)) return;
    store_plain(ws_reveal_clear_tags, psx_gpu_packet_key(node + 4), p);
}

void gpu_ws_tag_repeat_rect(uint32_t node, int32_t period) {
    Packet p;
    if (!native_wide_wider() || period < 1 || period > 4096 || !read_packet(node, &p)) return;
    if (p.cmd() != 0x64 && p.cmd() != 0x65) return;
    const uint32_t size = p.words[3];
    const int32_t w = (int32_t)(size & 0xFFFF), h = (int32_t)(size >> 16);
    const int32_t u = (int32_t)(p.words[2] & 0xFF);
    // The texture columns must stay inside one 256-texel page: u = 192 with w = 64 just fits, and
    // u = 193 does not.
    if (w < 1 || w > 256 || u + w > 256 || h < 1 || h > 511) return;
    store_packet(s_tags.repeat, psx_gpu_packet_key(node + 4), p)->value = period;
}

void gpu_ws_tag_feedback_rect(uint32_t node) {
    Packet p;
    // Takes the semi-transparent forms 0x66 and 0x67 too, unlike the reveal and repeat rectangles.
    if (!native_wide_wider() || !read_packet(node, &p) || p.cmd() < 0x64 || p.cmd() > 0x67) return;
    const uint32_t key = psx_gpu_packet_key(node + 4);
    WsFeedbackTag* t = ws_feedback_rect_tags;
    const uint32_t s = choose_slot(
        key, WS_FEEDBACK_ENTRIES, kProbe, [&](uint32_t i) { return !t[i].valid; },
        [&](uint32_t i) { return t[i].address; }, [&](uint32_t i) { return t[i].frame; });
    t[s] = WsFeedbackTag{key, now(), 1, 1, (uint8_t)p.count, gpu_ws_packet_hash(p.words, p.count)};
}

void gpu_ws_tag_screen_mask_quad(uint32_t node) {
    Packet p;
    if (!native_wide_wider() || !read_packet(node, &p) || p.count != 5) return;
    // These are the flat untextured quads, opaque and semi-transparent, whose command is one
    // colour word and four vertices.
    if (p.cmd() != 0x28 && p.cmd() != 0x2A) return;
    store_plain(ws_screen_mask_tags, psx_gpu_packet_key(node + 4), p);
}

void gpu_ws_tag_radial_screen_mask_quad(uint32_t node, float scale) {
    Packet p;
    // The finite test keeps NaN out, which would slip through both range comparisons.
    if (!native_wide_wider() || !isfinite(scale) || scale < 1.0f || scale > 64.0f || !read_packet(node, &p)) return;
    const uint32_t c = p.cmd();
    // Allows flat quads of 5 words and shaded quads of 8, both untextured.
    if (!((p.count == 5 && (c == 0x28 || c == 0x2A)) || (p.count == 8 && (c == 0x38 || c == 0x3A)))) return;
    store_packet(s_tags.radial, psx_gpu_packet_key(node + 4), p)->scale = scale;
}

void gpu_ws_tag_hud_primitive(uint32_t node, int32_t side) { tag_role(node, true, side); }
void gpu_ws_tag_world_primitive(uint32_t node, int32_t world) { tag_role(node, false, world); }

void ws_sprite_tag(CPUState* cpu, uint32_t a0) {
    if (ws_mode == 0 || g_cfg.anchor_addr == 0) return;
    const uint32_t key = psx_gpu_packet_key(a0);
    if (!key) return;
    const uint32_t word = cpu && cpu->read_word ? cpu->read_word(g_cfg.anchor_addr & ~3u) : 0;
    // Picks a signed halfword out of the aligned word: with bit 1 of the address set the shift is
    // 16 and the upper half is used, otherwise the lower.
    const int16_t anchor = (int16_t)(word >> (8 * (g_cfg.anchor_addr & 2)));
    WsScreenTag* e = store_screen(key);
    e->anchor_x = anchor;
    // Renews the tag stamp, which lets ws_game_mode report a game scene for this frame and the
    // next two when no earlier test decides.
    ws_note_tag_applied();
}

int psx_ws_prim_is_tagged(void) {
    if (ws_mode == 0 || gpu::fifo.gp0_cmd_source_addr == kNoSource) return 0;
    return screen_match() ? 1 : 0;
}

int ws_tagged_anchor(int32_t* anchor) {
    if (ws_xnum == ws_xden) return 0;
    if (ws_mode != 0 && scene_43()) return 0;
    if (gpu::fifo.gp0_cmd_source_addr == kNoSource) return 0;
    int32_t side = 0, projected = 0;
    // An explicit HUD tag takes precedence over a screen anchor, so a packet that carries both is
    // not treated as tagged here.
    if (ws_explicit_hud_anchor_ex(&side, &projected) && !gpu_ws_present_native_43()) return 0;
    const WsScreenTag* e = screen_match();
    if (!e) return 0;
    if (anchor) *anchor = e->anchor_x;
    return 1;
}

// The strict lookup, for mode 1 with a squash in effect. It considers only entries that recorded
// their words, so the address-only tags from ws_sprite_tag are not returned.
const WsScreenTag* ws_screen_tag(void) {
    const uint32_t P = gpu::fifo.gp0_cmd_source_addr;
    if (ws_mode != 1 || ws_xnum == ws_xden || screen_quiet() || scene_43() || P == kNoSource) return nullptr;
    const uint32_t key = psx_gpu_packet_key(P - 4);
    if (!key) return nullptr;
    const uint32_t home = (key >> 2) & (WS_TAG_ENTRIES - 1);
    for (int i = 0; i < kProbe; ++i) {
        const WsScreenTag& e = s_tags.screen[(home + (uint32_t)i) & (WS_TAG_ENTRIES - 1)];
        if (e.key == key && e.match_words && live(e.stamp) && word_match(e)) return &e;
    }
    return nullptr;
}

int ws_explicit_hud_anchor_ex(int32_t* side, int32_t* projected) {
    if (!s_tags.hud_any) return 0;  // nothing to match, nothing to count
    const WsPacketTagEx* e = match_packet(s_tags.hud, &s_tags.hud_stats);
    if (!e) return 0;
    if (side) *side = e->value;
    if (projected) *projected = e->projected;
    return 1;
}

const WsPacketTagEx* ws_background_tag(void) { return match_packet(s_tags.background, &s_tags.background_stats); }
const WsPacketTagEx* ws_repeat_rect_tag(void) { return match_packet(s_tags.repeat, nullptr); }
const WsPacketTagEx* ws_radial_mask_tag(void) { return match_packet(s_tags.radial, nullptr); }

void gpu_ws_get_tag_stats(WsTagStats* hud, WsTagStats* background) {
    if (hud) *hud = s_tags.hud_stats;
    if (background) *background = s_tags.background_stats;
}

// Roles keep no counters, so both results are zeros.
void gpu_ws_get_role_stats(WsTagStats* hud, WsTagStats* world) {
    if (hud) *hud = WsTagStats{};
    if (world) *world = WsTagStats{};
}

int gpu_ws_background_tags_used(void) { return s_tags.background_used; }
uint32_t gpu_ws_background_tag_frame(void) { return s_tags.background_frame; }

const WsPrimitiveRole* ws_current_role(void) {
    const uint32_t P = gpu::fifo.gp0_cmd_source_addr;
    if (P == kNoSource) return nullptr;
    const uint32_t key = psx_gpu_packet_key(P - 4);
    if (!key) return nullptr;
    // The window of 4 must match the one tag_role stores with.
    for (uint32_t k = 0; k < 4; ++k) {
        const WsPrimitiveRole& e = ws_primitive_roles[((key >> 2) + k) & (WS_ROLE_ENTRIES - 1)];
        // The first slot with the key decides. A stale role gives null, and the packet's words are
        // not compared.
        if (e.key == key) return live(e.frame) ? &e : nullptr;
    }
    return nullptr;
}

}  // extern "C"
