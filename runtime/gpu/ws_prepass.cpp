// The linked-list UI prepass: the walk over an ordering table in guest RAM
// before DMA draws it, the capture of 2D items with their ordering-table
// rank, the keep rules (top rank, backing panels, enclosed parts), density,
// grouping and vertical anchors, the shared split-screen elements, the
// checks of every node while the list runs, and the JSON report.
#include "gpu/ws_prepass.h"

#include <stdio.h>

#include <algorithm>

#include "core/diag_sink.h"
#include "core/dma_gpu_ll.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/ws_internal.h"
#include "psx_memory.h"

namespace ws {

namespace {

// Stands for "no slot yet" and "nothing kept". A walk starts with this rank, and packets met
// before the first empty node are neither ranked nor captured. Adding 1 in 16 bits wraps it to 0,
// so the first empty node opens rank 0. The node limit of 8192 keeps real ranks far below this
// value.
constexpr uint16_t kNoRank = 0xFFFF;
// Hash recorded for a node without words. The walk and ws_ui_validate_words must use the same
// value, or an unchanged empty node would be reported as stale.
constexpr uint64_t kEmptyHash = 0x44BD2BD473CCF799ull;

struct Node {
    uint32_t key, header, count;
    uint64_t hash;
};
struct RankDrop {
    int32_t x, y, w, h;
    uint16_t rank;
    uint8_t op;
};

// The one shared result, filled by ws_ui_prepass_list and read until the next list, a mismatch or
// a drop. nodes holds what the walk saw, for checking. items holds first every captured packet,
// then only the kept ones. An item_count of 0 means there is no result, and the validators then
// return at once.
struct Prepass {
    Node nodes[WS_UI_NODES_MAX];
    int32_t node_count;
    uint16_t order[WS_UI_NODES_MAX];
    // The node count and generation for which order was sorted. find_node sorts again when either
    // differs from the current state, so code that rewrites nodes must also advance gen.
    uint32_t order_gen, order_count;
    uint32_t gen;
    WsUiItem items[WS_UI_ITEMS_MAX];
    int32_t item_count;
    RankDrop drops[WS_UI_RANKDROP_MAX];
    int32_t drop_count;
    WsUiReject reject;
    // Counts per cause, with cause 1 at index 0. Unlike reject, these survive the start of a new
    // list and are cleared only by prepass_reset.
    uint32_t stale_why[5];
    uint32_t stale_addr;
    uint16_t rank;
    int32_t dense;
};
Prepass s_pp;

uint32_t read(uint32_t a) { return psx_read_word(psx_mod_gpu_dma_resolve_address(a)); }
// A node's words as the DMA walk reads them (from its resolved address).
void read_words(uint32_t node, uint32_t* out, uint32_t n) {
    if (n) gpu_ll_read_words(nullptr, node + 4, out, n);
}

// Copies packet keys and centred flags to the shared ws_ui_prepass array. Items past
// WS_UI_PREPASS_MAX stay in s_pp.items but are not published.
void publish() {
    const int32_t n = std::min<int32_t>(s_pp.item_count, WS_UI_PREPASS_MAX);
    for (int32_t i = 0; i < n; ++i) ws_ui_prepass[i] = WsUiPrepassItem{s_pp.items[i].src, s_pp.items[i].centred};
    ws_ui_prepass_count = n;
}

void clear_result() {
    s_pp.item_count = s_pp.node_count = 0;
    ws_ui_prepass_count = 0;
}

// Looks a node up by packet key through an index that is sorted on first use after a walk, so
// later checks cost a binary search. Equal keys sort by index, which makes the node visited first
// the one returned. Gives null when the walk never saw the key.
const Node* find_node(uint32_t key) {
    Prepass& p = s_pp;
    if (p.order_gen != p.gen || p.order_count != (uint32_t)p.node_count) {
        for (int32_t i = 0; i < p.node_count; ++i) p.order[i] = (uint16_t)i;
        std::sort(p.order, p.order + p.node_count, [&](uint16_t a, uint16_t b) {
            return p.nodes[a].key != p.nodes[b].key ? p.nodes[a].key < p.nodes[b].key : a < b;
        });
        p.order_gen = p.gen;
        p.order_count = (uint32_t)p.node_count;
    }
    const uint16_t* it = std::lower_bound(p.order, p.order + p.node_count, key,
                                          [&](uint16_t i, uint32_t k) { return p.nodes[i].key < k; });
    return it != p.order + p.node_count && p.nodes[*it].key == key ? &p.nodes[*it] : nullptr;
}

// The state of one walk.
struct Walk {
    int32_t area_left, area_right, disp_width, X0, W, Hv;
    uint16_t rank = kNoRank, top = kNoRank;
};

// Turns one packet into an item, or counts why it was refused. address is the packet's own word in
// guest RAM, and the key made from it identifies the item later. hash may be null, in which case
// the packet is hashed here.
void capture(Walk& k, const uint32_t* w, int count, uint32_t address, const uint64_t* hash) {
    Prepass& p = s_pp;
    WsUiReject& r = p.reject;
    if (p.item_count >= WS_UI_ITEMS_MAX) {
        ++r.cap;
        return;
    }
    const uint32_t cmd = w[0] >> 24;
    int32_t left, top, bw, bh;
    uint8_t loose = 0;
    int kind;  // 0 untextured polygon, 1 textured polygon, 2 rectangle
    if (cmd >= 0x60 && cmd <= 0x7F) {
        gpu::parse_vertex(w[1], &left, &top);
        kind = 2;
        // Bits 3 and 4 of the opcode choose the size: 0x68 gives 1x1, 0x70 gives 8x8, 0x78 gives
        // 16x16, and 0x60 or 0x64 carry their size in the packet.
        switch ((cmd >> 3) & 3) {
        case 1: bw = bh = 1; break;
        case 2: bw = bh = 8; break;
        case 3: bw = bh = 16; break;
        default:
            // A textured size is masked and an untextured one is clamped. A width of 0x400
            // therefore becomes 0 and is refused as degenerate when textured, but becomes 1023
            // when untextured.
            if (cmd & 4) {
                bw = (int32_t)(w[3] & 0x3FF);
                bh = (int32_t)((w[3] >> 16) & 0x1FF);
            } else {
                bw = std::min<int32_t>((int32_t)(w[2] & 0xFFFF), 1023);
                bh = std::min<int32_t>((int32_t)(w[2] >> 16), 511);
            }
            if (!bw || !bh) {
                ++r.degenerate;
                return;
            }
        }
    } else if (cmd >= 0x20 && cmd <= 0x3F) {
        const bool tex = cmd & 4, shaded = cmd & 0x10, quad = cmd & 8;
        // Words from one vertex to the next: the position, plus a texture word and a colour word
        // where present. Opcode 0x2C has a stride of 2 with positions in words 1, 3, 5 and 7; 0x3C
        // has a stride of 3 with positions in words 1, 4, 7 and 10.
        const int s = 1 + (tex ? 1 : 0) + (shaded ? 1 : 0);
        const int n = quad ? 4 : 3;
        int32_t xs[4], ys[4];
        for (int i = 0; i < n; ++i) gpu::parse_vertex(w[1 + i * s], &xs[i], &ys[i]);
        const int32_t minx = *std::min_element(xs, xs + n), maxx = *std::max_element(xs, xs + n);
        const int32_t miny = *std::min_element(ys, ys + n), maxy = *std::max_element(ys, ys + n);
        left = minx;
        top = miny;
        bw = maxx - minx;
        bh = maxy - miny;
        // Triangles and quads that are not upright boxes are captured as loose. They cannot make
        // anything else kept, and survive only when enclosed by firm items of the top rank or its
        // backing.
        if (!quad) {
            loose = 1;
        } else if (!ws_axis_aligned_quad(xs, ys)) {
            ++r.not_axis;
            loose = 1;
        }
        kind = tex ? 1 : 0;
    } else {
        ++r.opcode;
        return;
    }
    const int32_t W = k.W;
    // Refuses backdrops and large panes. With a 320x240 picture, that is anything reaching within
    // 5 pixels of both side edges, or anything wider than 160 and also taller than 60.
    if ((left <= k.X0 + W / 64 && left + bw >= k.X0 + W - W / 64) || (bw > W / 2 && bh > k.Hv / 4)) {
        ++r.too_big;
        return;
    }
    const int32_t mid = top + bh / 2;
    // The vertical middle falls into a 24-pixel band, stored in steps of 8. A middle of 50 gives
    // band 2 and the value 16. Middles above the picture share band 0.
    const uint32_t band = mid < 0 ? 0 : (((uint32_t)mid / 24) * 8) & 0xFF;
    uint32_t key;
    if (kind == 0) {
        key = mid < 0 ? 1 : band + 1;
    } else {
        const uint32_t clut = w[2] >> 16;
        uint32_t T = 0;
        // The texture page sits in the second vertex's texture word, which is word 4, or word 5
        // when shading adds a colour word per vertex. Its low nine bits move to bits 11 to 19,
        // clear of the band bits.
        if (kind == 1) T = (((cmd & 0x10) ? w[5] : w[4]) >> 16) * 2048u & 0xFF800u;
        const uint32_t kk = band ^ T ^ (clut * 0x9E3779B1u);
        // Mixes in the kind so that polygons and rectangles with the same texture and band get
        // different keys. A result of 0 is replaced by 1, so a family key is never 0.
        key = kk == (uint32_t)kind ? 1 : kk ^ (uint32_t)kind;
    }
    WsUiItem& it = p.items[p.item_count];
    it = WsUiItem{};
    it.key = key;
    // x is stored relative to the displayed picture, while y stays as drawn. The anchor later gets
    // X0 added back, so x and anchor are not in the same space.
    it.x = left - k.X0;
    it.w = bw;
    it.y = top;
    it.h = bh;
    it.root = (uint32_t)p.item_count;
    it.src = psx_gpu_packet_key(address);
    it.rank = k.rank;
    it.op = (uint8_t)cmd;
    // Set when the drawing area in force at this packet is at least as wide as the display, for
    // example 0 to 319 on a 320-pixel display. The split-screen test needs it on every member of a
    // group.
    it.full_area = k.area_right - k.area_left + 1 >= k.disp_width;
    it.loose = loose;
    it.words = count;
    it.hash = hash ? *hash : gpu_ws_packet_hash(w, count);
    ++p.item_count;
}

// The packets of a non-empty node.
// node_hash: the node's own hash, the same as a packet's that fills it.
void walk_packets(Walk& k, const uint32_t* w, uint32_t n, uint32_t node, uint64_t node_hash) {
    // Packets are stepped through by their word count. An unknown length, a packet running past
    // the node or an image upload (0xA0 to 0xBF) ends this node only, and the list walk goes on
    // with the next one.
    uint32_t i = 0;
    while (i < n) {
        const uint32_t cmd = w[i] >> 24;
        const int count = gpu::gp0_command_word_count(cmd);
        if (count < 1 || i + (uint32_t)count > n || (cmd >= 0xA0 && cmd <= 0xBF)) return;
        // The top rank counts every polygon, line or rectangle, even one that capture refuses. A
        // full-screen backdrop in the highest slot therefore leaves nothing to keep from the slots
        // below.
        if (cmd >= 0x20 && cmd <= 0x7F && k.rank != kNoRank) k.top = k.top == kNoRank ? k.rank : std::max(k.top, k.rank);
        if (k.rank != kNoRank) capture(k, w + i, count, node + 4 + 4 * i, i == 0 && (uint32_t)count == n ? &node_hash : nullptr);
        // Area changes are taken after the capture step and stay in the Walk, so they apply to
        // later packets, including those in following nodes.
        if (cmd == 0xE3) k.area_left = (int32_t)(w[i] & 0x3FF);
        if (cmd == 0xE4) k.area_right = (int32_t)(w[i] & 0x3FF);
        i += (uint32_t)count;
    }
}

bool boxes_overlap_x(const WsUiItem& a, const WsUiItem& b) { return a.x < b.x + b.w && b.x < a.x + a.w; }
// Vertical distance between two boxes, 0 when they touch or overlap.
int32_t vgap(const WsUiItem& a, const WsUiItem& b) {
    if (a.y + a.h < b.y) return b.y - (a.y + a.h);
    if (b.y + b.h < a.y) return a.y - (b.y + b.h);
    return 0;
}
bool encloses(const WsUiItem& o, const WsUiItem& i) {
    return o.x <= i.x && o.y <= i.y && o.x + o.w >= i.x + i.w && o.y + o.h >= i.y + i.h;
}
// Touching edges do not count: boxes spanning 0 to 10 and 10 to 20 do not overlap.
bool overlaps(const WsUiItem& a, const WsUiItem& b) {
    return boxes_overlap_x(a, b) && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Decides whether grouping treats the screen as crowded: at least 32 kept items and no GTE game
// mode. When both split halves were drawn within the last 8 age steps, a configured state word
// must also differ from all its listed values; a missing address or list means not dense.
bool dense_result(int32_t kept) {
    if (kept < 32 || g_cfg.gte_game_mode) return false;
    if (!ws_local_viewport_cfg) return true;
    if (g_cfg.viewport_native && gpu::disp.split_recent_left_age <= 8 && gpu::disp.split_recent_right_age <= 8) {
        if (!ws_local_viewport_state_addr) return false;
        const int32_t n = std::min<int32_t>(ws_local_viewport_state_value_count, 16);
        if (n <= 0) return false;
        const uint32_t word = psx_read_word(ws_local_viewport_state_addr);
        for (int32_t i = 0; i < n; ++i)
            if (ws_local_viewport_state_values[i] == word) return false;
        return true;
    }
    return true;
}

// Reduces the captured items to the kept ones, compacts them in list order, then groups and
// anchors them. Selection must come first, because roots are indices into the compacted array.
void keep_and_group(Walk& k) {
    Prepass& p = s_pp;
    const int32_t t = p.item_count;
    p.rank = k.top;
    uint16_t second = kNoRank;
    for (int32_t i = 0; i < t; ++i) {
        const WsUiItem& it = p.items[i];
        // Finds the highest rank below the top that holds a firm item. Only this one slot can
        // supply backing panels; slots further down are dropped whole.
        if (!it.loose && it.rank < k.top && (second == kNoRank || it.rank > second)) second = it.rank;
    }
    bool keep[WS_UI_ITEMS_MAX];
    for (int32_t i = 0; i < t; ++i) keep[i] = p.items[i].rank == k.top && !p.items[i].loose;
    if (second != kNoRank) {
        const int32_t T = k.Hv / 4;
        // Repeats until a pass adds nothing, since an item kept here can support another in the
        // same slot. Each repeat needs at least one new item, so the loop ends.
        for (bool more = true; more;) {
            more = false;
            for (int32_t i = 0; i < t; ++i) {
                const WsUiItem& c = p.items[i];
                if (c.rank != second || keep[i] || c.loose) continue;
                const uint8_t op = c.op;
                // Untextured quads and variable-size untextured rectangles count as panels. A
                // panel is kept at any size if it encloses a kept item. Everything else must be
                // small (at most 80x60 on a 320x240 picture), overlap a kept item horizontally and
                // lie less than 5 pixels from it vertically.
                const bool panel = (op >= 0x28 && op <= 0x2B) || (op >= 0x38 && op <= 0x3B) || (op >= 0x60 && op <= 0x63);
                const bool wide = c.w > k.W / 4, short_ = !wide && c.h <= T;
                bool take = false;
                for (int32_t j = 0; j < t && !take; ++j) {
                    if (!keep[j] || j == i) continue;
                    const WsUiItem& o = p.items[j];
                    const bool near = short_ && boxes_overlap_x(c, o) && vgap(c, o) < 5;
                    take = panel ? encloses(c, o) || near : near;
                }
                if (take) {
                    keep[i] = true;
                    more = true;
                    ++p.reject.backing_panels;
                }
            }
        }
    }
    bool any_kept = false;
    for (int32_t i = 0; i < t && !any_kept; ++i) any_kept = keep[i];
    for (int32_t i = 0; i < t && any_kept; ++i) {
        const WsUiItem& c = p.items[i];
        if (!c.loose || c.rank != k.top || keep[i]) continue;
        int32_t l = INT32_MAX, r = INT32_MIN, u = INT32_MAX, d = INT32_MIN;
        bool any = false;
        for (int32_t j = 0; j < t; ++j) {
            const WsUiItem& o = p.items[j];
            // Only firm kept items build the enclosing bounds, so the outcome for one loose part
            // does not depend on another. With kept boxes at 0 to 10 and 10 to 20, a triangle from
            // 5 to 15 overlaps both and fits their joint bounds.
            if (!keep[j] || o.loose || !overlaps(c, o)) continue;
            any = true;
            l = std::min(l, o.x), r = std::max(r, o.x + o.w), u = std::min(u, o.y), d = std::max(d, o.y + o.h);
        }
        if (any && c.x >= l && c.x + c.w <= r && c.y >= u && c.y + c.h <= d) {
            keep[i] = true;
            ++p.reject.enclosed_parts;
        }
    }
    int32_t kept = 0;
    // Compacts in place: kept never passes i, so no unread item is overwritten. Only the first
    // WS_UI_RANKDROP_MAX dropped items are recorded, while reject.rank counts them all.
    for (int32_t i = 0; i < t; ++i) {
        if (keep[i]) {
            p.items[kept++] = p.items[i];
        } else if (p.drop_count < WS_UI_RANKDROP_MAX) {
            const WsUiItem& c = p.items[i];
            p.drops[p.drop_count++] = RankDrop{c.x, c.y, c.w, c.h, c.rank, c.op};
        }
    }
    p.reject.rank = (uint32_t)(t - kept);
    p.item_count = kept;
    if (!kept) return;
    p.dense = dense_result(kept);
    static WsUiGroupItem g[WS_UI_ITEMS_MAX];
    for (int32_t i = 0; i < kept; ++i) {
        const WsUiItem& c = p.items[i];
        g[i] = WsUiGroupItem{c.key, c.x, c.w, c.y, c.h, 0, (uint32_t)i};
    }
    ws_ui_group_assign(g, kept, k.W, p.dense, g_cfg.auto_ui_in_place);
    for (int32_t i = 0; i < kept; ++i) {
        p.items[i].anchor = k.X0 + g[i].anchor;
        p.items[i].root = g[i].root;
    }
    // Vertical extent of each group, indexed by its root. This relies on ws_ui_group_assign
    // returning roots within 0 to kept - 1.
    static int32_t run_top[WS_UI_ITEMS_MAX], run_bottom[WS_UI_ITEMS_MAX];
    for (int32_t i = 0; i < kept; ++i) run_top[i] = INT32_MAX, run_bottom[i] = INT32_MIN;
    for (int32_t i = 0; i < kept; ++i) {
        const WsUiItem& c = p.items[i];
        run_top[c.root] = std::min(run_top[c.root], c.y);
        run_bottom[c.root] = std::max(run_bottom[c.root], c.y + c.h);
    }
    for (int32_t i = 0; i < kept; ++i) {
        const uint32_t r = p.items[i].root;
        // A group whose middle lies in the upper half is anchored at its top, otherwise at its
        // bottom. At height 240, a group from 10 to 40 gets 10 and one from 200 to 230 gets 230.
        p.items[i].vanchor = (run_top[r] + run_bottom[r]) / 2 < k.Hv / 2 ? run_top[r] : run_bottom[r];
    }
    // Overrides the horizontal anchor for elements shared by both split halves, so it must follow
    // the normal grouping. The whole group has to cross the middle, be at most half the width and
    // a quarter of the height, and use full-width drawing areas. At 320x240, a group from 120 to
    // 200 that is 40 high is centred at X0 + 160.
    if (ws_local_viewport_cfg && ws_mode != 2 && split_gate()) {
        const int32_t L = k.W, half = L / 2, Hq = k.Hv / 4;
        for (int32_t i = 0; i < kept; ++i) {
            int32_t l = L, r = 0, u = k.Hv, d = 0;
            bool full = true;
            for (int32_t j = 0; j < kept; ++j) {
                const WsUiItem& o = p.items[j];
                if (o.root != p.items[i].root) continue;
                l = std::min(l, o.x), r = std::max(r, o.x + o.w), u = std::min(u, o.y), d = std::max(d, o.y + o.h);
                full = full && o.full_area;
            }
            if (l < half && half < r && r - l <= half && d - u <= Hq && full) {
                p.items[i].centred = 1;
                p.items[i].anchor = k.X0 + half;
            }
        }
    }
}

}  // namespace

// Clears counts and statistics but carries the generation forward, so a node order sorted before
// the reset cannot pass as current. Old array contents remain and are hidden by the zero counts.
void prepass_reset() {
    const uint32_t gen = s_pp.gen + 1;
    s_pp.node_count = s_pp.item_count = s_pp.drop_count = 0;
    s_pp.reject = WsUiReject{};
    for (uint32_t& c : s_pp.stale_why) c = 0;
    s_pp.stale_addr = 0;
    s_pp.rank = kNoRank;
    s_pp.dense = 0;
    s_pp.gen = gen;
    ws_ui_prepass_count = 0;
}

}  // namespace ws

using namespace ws;

extern "C" {

// Each point must lie on the bounding box, and each distinct corner sets one of four bits; 15
// means all four were seen. A box of zero width or height sets at most two bits, so it is refused.
int ws_axis_aligned_quad(const int32_t* xs, const int32_t* ys) {
    const int32_t x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
    const int32_t y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
    int corners = 0;
    for (int i = 0; i < 4; ++i) {
        if ((xs[i] != x0 && xs[i] != x1) || (ys[i] != y0 && ys[i] != y1)) return 0;
        corners |= 1 << ((xs[i] == x1 ? 1 : 0) + (ys[i] == y1 ? 2 : 0));
    }
    return corners == 15;
}

// Discards the previous result before any early return, so a list that is not analysed cannot use
// old items. A list with no captured items leaves the rank at none.
void ws_ui_prepass_list(uint32_t start) {
    Prepass& p = s_pp;
    ++p.gen;
    p.item_count = p.node_count = p.drop_count = 0;
    p.dense = 0;
    p.reject = WsUiReject{};
    p.rank = kNoRank;
    ws_ui_prepass_count = 0;
    // The 4:3 test comes last because it may update its latch and hold while answering; it is not
    // a plain query.
    if (!g_cfg.auto_ui_squash || ws_xnum == ws_xden || gpu_ws_present_native_43()) return;
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    Walk k;
    k.area_left = gpu::draw_area_left;
    k.area_right = gpu::draw_area_right;
    k.disp_width = d.width;
    k.X0 = ws_disp_x();
    k.W = ws_disp_w();
    k.Hv = d.visible_height ? d.visible_height : 240;
    uint32_t node = psx_mod_gpu_dma_resolve_address(start);
    // The word count is the top byte of the header, so a node has at most 255 words.
    uint32_t words[255];
    for (;;) {
        const uint32_t header = read(node);
        // Too many nodes drops everything gathered so far, because the unrecorded rest could not
        // be checked. The limit also ends a list that loops back on itself.
        if (p.node_count >= WS_UI_NODES_MAX) {
            ++p.reject.cap;
            clear_result();
            ++p.gen;
            return;
        }
        const uint32_t n = header >> 24;
        read_words(node, words, n);
        const uint64_t h = n ? gpu_ws_packet_hash(words, (int)n) : kEmptyHash;
        p.nodes[p.node_count++] = Node{psx_gpu_packet_key(node), header, n, h};
        ++p.gen;
        // Empty nodes act as slot boundaries: each raises the rank by one, and packets that follow
        // belong to that rank until the next empty node.
        if (n == 0)
            k.rank = (uint16_t)(k.rank + 1);
        else
            walk_packets(k, words, n, node, h);
        if ((header & 0xFFFFFF) == 0xFFFFFF) break;
        node = psx_mod_gpu_dma_resolve_address(header & 0xFFFFFF);
    }
    if (p.item_count == 0) return;
    keep_and_group(k);
    publish();
}

// Counts the cause and withdraws the result. With item_count at 0 the later checks of the same
// list return early, so one mismatch is not counted again for each following node.
void ws_ui_invalidate(int cause, uint32_t key) {
    Prepass& p = s_pp;
    ++p.gen;
    ++p.reject.stale;
    if (cause >= 1 && cause <= 5) ++p.stale_why[cause - 1];
    p.stale_addr = key;
    clear_result();
    p.rank = kNoRank;
    p.dense = 0;
}

// Withdraws the result without counting it as stale. The reject counts and recorded drops stay
// available to the report.
void ws_ui_prepass_drop(void) {
    ++s_pp.gen;
    clear_result();
    s_pp.rank = kNoRank;
    s_pp.dense = 0;
}

// Reports cause 2 for a node the walk never visited and cause 3 for a changed header, which covers
// both its link and its word count.
void ws_ui_validate_header(uint32_t node, uint32_t header) {
    if (!s_pp.item_count) return;
    const uint32_t key = psx_gpu_packet_key(psx_mod_gpu_dma_resolve_address(node));
    const Node* n = find_node(key);
    if (!n) return ws_ui_invalidate(2, key);
    if (n->header != header) ws_ui_invalidate(3, key);
}

// Compares the count before the hash, so a different length is reported as cause 4 and changed
// contents of the same length as cause 5.
void ws_ui_validate_words(uint32_t node, const uint32_t* words, uint32_t count) {
    if (!s_pp.item_count) return;
    const uint32_t key = psx_gpu_packet_key(psx_mod_gpu_dma_resolve_address(node));
    const Node* n = find_node(key);
    if (!n) return ws_ui_invalidate(2, key);
    if (n->count != count) return ws_ui_invalidate(4, key);
    const uint64_t h = count ? gpu_ws_packet_hash(words, (int)count) : kEmptyHash;
    if (h != n->hash) ws_ui_invalidate(5, key);
}

// Reads the words again from guest RAM through the same reader as the walk, then compares them.
// The count is capped to the local buffer.
void ws_ui_validate_node(uint32_t node, uint32_t count) {
    if (!s_pp.item_count) return;
    const uint32_t at = psx_mod_gpu_dma_resolve_address(node);
    uint32_t words[255];
    const uint32_t c = count > 255 ? 255 : count;
    read_words(at, words, c);
    ws_ui_validate_words(node, words, c);
}

int ws_ui_result_valid(void) { return s_pp.item_count > 0; }

// Returns the internal array, not a copy. Entries past count are leftovers, and the next list
// overwrites the contents.
const WsUiItem* ws_ui_items(int32_t* count) {
    if (count) *count = s_pp.item_count;
    return s_pp.items;
}
int ws_ui_dense(void) { return s_pp.dense; }
uint32_t ws_ui_rank(void) { return s_pp.rank; }
const WsUiReject* ws_ui_rejects(void) { return &s_pp.reject; }
const uint32_t* ws_ui_stale_why(void) { return s_pp.stale_why; }

// Writes the members of a JSON object without the outer braces and returns the length without the
// terminator.
int psx_ws_ui_groups_json(char* buf, size_t size) {
    if (!buf || size == 0) return 0;
    const Prepass& p = s_pp;
    size_t at = 0;
    // Appends at most what fits. at never exceeds size - 1, so the remaining space computed in the
    // loops below cannot wrap below zero.
    auto put = [&](const char* fmt, auto... a) {
        if (at >= size) return;
        const int n = snprintf(buf + at, size - at, fmt, a...);
        if (n > 0) at = std::min(size - 1, at + (size_t)n);
    };
    const bool active = ws_xnum != ws_xden && (ws_mode == 0 || (!native_scene() && !gpu_ws_present_native_43()));
    const WsUiReject& r = p.reject;
    put("\"active\":%d,\"squash\":%d,\"dense\":%d,\"rank\":%d,\"disp_x\":%d,\"disp_w\":%d,\"join_gap\":%d,"
        "\"rejected\":{\"opcode\":%u,\"not_axis\":%u,\"degenerate\":%u,\"too_big\":%u,\"cap\":%u,\"rank\":%u,"
        "\"stale\":%u},\"stale_why\":[%u,%u,%u,%u,%u],\"stale_addr\":\"0x%08X\",\"backing_panels\":%u,"
        "\"enclosed_parts\":%u,\"n\":%u,",
        active ? 1 : 0, g_cfg.auto_ui_squash, p.dense, p.rank == kNoRank ? -1 : (int)p.rank, ws_disp_x(), ws_disp_w(),
        24, r.opcode, r.not_axis, r.degenerate, r.too_big, r.cap, r.rank, r.stale, p.stale_why[0], p.stale_why[1],
        p.stale_why[2], p.stale_why[3], p.stale_why[4], p.stale_addr, r.backing_panels, r.enclosed_parts,
        (unsigned)p.item_count);
    put("\"rank_dropped\":[");
    for (int32_t i = 0; i < p.drop_count && size - at >= 120; ++i) {
        const RankDrop& d = p.drops[i];
        put("%s{\"op\":\"%02x\",\"rank\":%u,\"x\":%d,\"w\":%d,\"y\":%d,\"h\":%d}", i ? "," : "", d.op, d.rank, d.x, d.w,
            d.y, d.h);
    }
    put("],\"items\":[");
    // Stops while there is still room for a whole entry, so a small buffer can list fewer items
    // than the "n" written earlier.
    for (int32_t i = 0; i < p.item_count && size - at >= 220; ++i) {
        const WsUiItem& c = p.items[i];
        const int32_t mid = c.y + c.h / 2;
        put("%s{\"i\":%u,\"op\":\"%02x\",\"key\":\"%08x\",\"root\":%u,\"x\":%d,\"w\":%d,\"y\":%d,\"h\":%d,\"band\":%u,"
            "\"family\":%u,\"anchor\":%d,\"src\":\"%08x\"}",
            i ? "," : "", (unsigned)i, c.op, c.key, c.root, c.x, c.w, c.y, c.h, mid < 0 ? 0u : ((unsigned)mid / 24) & 31,
            c.op < 0x60 ? 1u : 2u, c.anchor, c.src);
    }
    put("]");
    return (int)at;
}

}  // extern "C"
