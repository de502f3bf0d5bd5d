// Fill rate of the software back end at 1x: flat, Gouraud, textured and
// shaded-textured triangles and sprites, in pixels per second and as a
// multiple of the console's fill rate. Each case draws squares of the
// given side as two triangles (or one sprite) so the pixel count is exact:
// side 8 is two triangles of 32 pixels each, side 32 two of 512.
//
// The sw_ cases call the back end directly. The gp0_ cases send the same
// squares as the game does, packet words one by one through gpu_write_gp0,
// so the command path in front of the back end is counted too: those are
// the figures that compare with the console, whose rate includes its own
// command processing. The gp0_block_ cases send each packet as one run of
// words from a guest address (gpu_write_gp0_words), the way DMA hands the
// GPU a linked-list node or a block: that is how a game feeds its
// polygons on the console. The gp0_ll_ cases lay 32 squares' packets out
// in guest RAM as one linked list, a node per packet and an empty node at
// the end, and start GPU DMA on it through the bus, as a game submits its
// ordering table: the CPU waits while the list is walked, and the clock's
// device services, the walk and the hand-over of each node come on top of
// the packets' cost. That is the console-like path of a game's polygons.
//
// The console's rate is taken as one pixel per system clock, 33.8688
// million pixels per second (the CPU clock; the GPU runs at 11/7 of it).
// That is the upper end of what the console's GPU fills for the kinds
// measured here, so the multiple is a lower bound.
//
//   bench_sw_fill                 every case, timed
//   bench_sw_fill NAME ...        the named cases, timed
//   bench_sw_fill --words ...     any of these with GPU DMA word by word
//   bench_sw_fill --mod-arena ... any of these with mod texture-packet
//                                 memory in place (lines end _mod)
//   bench_sw_fill --draws N NAME  N draws of one case, untimed, for
//                                 callgrind (bench/sw_fill_callgrind.sh);
//                                 prints the pixels and primitives drawn
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/dma.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_vram.h"
#include "gpu/sw_renderer.h"
#include "gpu/ws_engine.h"
#include "gpu/ws_nw.h"
#include "host/startup/psx_runtime.h"
#include "mods/mod_texture_banks.h"
#include "psx_memory.h"

namespace {

constexpr double kConsolePixelsPerSecond = 33868800.0;

struct Case {
    std::string name;
    long pixels;                      // per draw
    int primitives;                   // per draw: two triangles or one sprite
    std::function<void()> before;     // state for the case
    std::function<void(int)> draw;    // one draw of `pixels` pixels
    std::function<void()> after;
};

// Textures right of the drawn area (x 0..639): a 4-bit page at x 640 with its
// CLUT at (704, 300), a 15-bit page at x 768.
void make_textures() {
    for (int y = 0; y < 256; ++y)
        for (int x = 640; x < 1024; ++x) vram[y * 1024 + x] = (uint16_t)(0x1234 + x * 7 + y * 13);
    for (int i = 0; i < 16; ++i) vram[300 * 1024 + 704 + i] = (uint16_t)(0x0421 * (i + 1));
}

constexpr int kPage4 = 10;                 // x 640, 4-bit
constexpr int kPage15 = 12 | (2 << 7);     // x 768, 15-bit
constexpr int kSpots = 1024;

// Packet words of one triangle, sent as the guest sends them.
void gp0_words(std::initializer_list<uint32_t> words) {
    for (const uint32_t w : words) gpu_write_gp0(w);
}

// Packets recorded in place of being sent (laying out the linked lists).
std::vector<std::vector<uint32_t>>* g_capture;
void gp0_capture(std::initializer_list<uint32_t> words) { g_capture->emplace_back(words); }

// The same words as one run from a guest address, as DMA delivers a
// linked-list node or a block.
constexpr uint32_t kBlockSource = 0x00100000u;
void gp0_block(std::initializer_list<uint32_t> words) {
    gpu_write_gp0_words(words.begin(), (uint32_t)words.size(), kBlockSource);
}

// Lists of kListSquares squares, list j of squares j * kListSquares on, one
// node per packet, at RAM addresses of their own.
constexpr int kListSquares = 32, kLists = kSpots / kListSquares;
constexpr uint32_t kListBase = 0x00100000u, kListStride = 0x2000u;
uint32_t list_address(int j) { return kListBase + kListStride * (uint32_t)(j & (kLists - 1)); }

// --widescreen: X-squash at 16:9 with the UI prepass live; each list then
// starts with an empty node, so that the prepass captures its packets.
bool g_widescreen = false;
bool g_mod_arena = false;

void lay_out_lists(const std::function<void(int)>& draw) {
    std::vector<std::vector<uint32_t>> packets;
    g_capture = &packets;
    for (int j = 0; j < kLists; ++j) {
        packets.clear();
        for (int i = 0; i < kListSquares; ++i) draw(j * kListSquares + i);
        uint32_t a = list_address(j);
        if (g_widescreen) {
            psx_host_write_word(a, a + 4);
            a += 4;
        }
        for (size_t p = 0; p < packets.size(); ++p) {
            const uint32_t n = (uint32_t)packets[p].size();
            const uint32_t next = a + 4 * (n + 1);
            psx_host_write_word(a, (n << 24) | next);
            for (uint32_t k = 0; k < n; ++k) psx_host_write_word(a + 4 + 4 * k, packets[p][k]);
            a = next;
        }
        // an empty node ends the list, as a cleared ordering table's last entry
        psx_host_write_word(a, 0x00FFFFFFu);
    }
    g_capture = nullptr;
}

// GPU DMA in linked-list mode from the list's address, through the bus.
void start_list(int i) {
    psx_write_word(0x1F8010A0u, list_address(i));
    psx_write_word(0x1F8010A4u, 0);
    psx_write_word(0x1F8010A8u, 0x01000401u);
}

uint32_t gp0_xy(int x, int y) { return ((uint32_t)y << 16) | ((uint32_t)x & 0xFFFF); }

// The same squares through the GP0 port: two triangle packets per square.
void add_gp0_cases(std::vector<Case>& cases) {
    auto none = [] {};
    for (int size : {32, 8}) {
        const long area = (long)size * size;
        auto spots = std::make_shared<std::vector<uint32_t>>(2 * kSpots);
        for (int i = 0; i < kSpots; ++i) {
            const int x = (i * 37) % (640 - size), y = ((i + 5) * 37) % (640 - size) % (512 - size);
            (*spots)[2 * i] = gp0_xy(x, y);
            (*spots)[2 * i + 1] = gp0_xy(x + size, y + size);
        }
        // top-left and bottom-right corners; the other two mix their halves
        auto tl = [spots](int i) { return (*spots)[2 * (i & (kSpots - 1))]; };
        auto br = [spots](int i) { return (*spots)[2 * (i & (kSpots - 1)) + 1]; };
        auto tr = [=](int i) { return (tl(i) & 0xFFFF0000u) | (br(i) & 0xFFFFu); };
        auto bl = [=](int i) { return (br(i) & 0xFFFF0000u) | (tl(i) & 0xFFFFu); };
        const uint32_t t = (uint32_t)size;
        const std::string n = "_" + std::to_string(size);
        // 4-bit page at x 640 with its CLUT at (704, 300), as the sw_ cases
        const uint32_t clut = ((300u << 6) | (704u / 16)) << 16, page = (uint32_t)kPage4 << 16;
        // the triangles word by word, then as runs
        auto triangles = [&](const std::string& p, auto send) {
            cases.push_back({p + "flat_triangle" + n, area, 2, none, [=](int i) {
                                 send({0x20001234u, tl(i), tr(i), bl(i)});
                                 send({0x20001234u, tr(i), bl(i), br(i)});
                             }, none});
            cases.push_back({p + "gouraud_triangle" + n, area, 2, none, [=](int i) {
                                 send({0x300000FFu, tl(i), 0x0000FF00u, tr(i), 0x00FF0000u, bl(i)});
                                 send({0x3000FF00u, tr(i), 0x00FF0000u, bl(i), 0x00FFFFFFu, br(i)});
                             }, none});
            cases.push_back({p + "textured_triangle_4bit" + n, area, 2, none, [=](int i) {
                                 send({0x24808080u, tl(i), clut, tr(i), page | t, bl(i), t << 8});
                                 send({0x24808080u, tr(i), clut | t, bl(i), page | (t << 8), br(i), t | (t << 8)});
                             }, none});
            cases.push_back({p + "shaded_textured_triangle_4bit" + n, area, 2, none, [=](int i) {
                                 send({0x34808080u, tl(i), clut, 0x4080C0u, tr(i), page | t, 0xC08040u, bl(i), t << 8});
                                 send({0x344080C0u, tr(i), clut | t, 0xC08040u, bl(i), page | (t << 8), 0x808080u,
                                       br(i), t | (t << 8)});
                             }, none});
        };
        triangles("gp0_", [](std::initializer_list<uint32_t> w) { gp0_words(w); });
        triangles("gp0_block_", [](std::initializer_list<uint32_t> w) { gp0_block(w); });
        // the same squares as linked lists, laid out by recording the packets
        triangles("gp0_ll_", [](std::initializer_list<uint32_t> w) { gp0_capture(w); });
        for (size_t k = cases.size() - 4; k < cases.size(); ++k) {
            const auto record = cases[k].draw;
            cases[k].before = [record] { lay_out_lists(record); };
            cases[k].draw = start_list;
            cases[k].pixels *= kListSquares;
            cases[k].primitives *= kListSquares;
        }
        // a sprite of the current page, set once for the case
        cases.push_back({"gp0_sprite_4bit" + n, area, 1, [] { gpu_write_gp0(0xE1000000u | kPage4); }, [=](int i) {
                             gp0_words({0x64808080u, tl(i), clut, t << 16 | t});
                         }, [] { gpu_write_gp0(0xE1000000u); }});
    }
}

std::vector<Case> make_cases() {
    std::vector<Case> cases;
    auto none = [] {};
    for (int size : {256, 32, 8}) {
        const long area = (long)size * size;
        // Positions from a table: the harness must not spend divisions of
        // its own on every draw.
        auto spots = std::make_shared<std::vector<int>>(2 * kSpots);
        for (int i = 0; i < kSpots; ++i) {
            (*spots)[2 * i] = (i * 37) % (640 - size);
            (*spots)[2 * i + 1] = ((i + 5) * 37) % (640 - size) % (512 - size);
        }
        auto px = [spots](int i) { return (*spots)[2 * (i & (kSpots - 1))]; };
        auto py = [spots](int i) { return (*spots)[2 * (i & (kSpots - 1)) + 1]; };
        const int t = size < 256 ? size : 255;
        const std::string n = "_" + std::to_string(size);

        auto flat = [=](int i) {
            const int x = px(i), y = py(i);
            sw_draw_flat_triangle(x, y, x + size, y, x, y + size, 0x1234);
            sw_draw_flat_triangle(x + size, y, x, y + size, x + size, y + size, 0x1234);
        };
        cases.push_back({"sw_flat_triangle" + n, area, 2, none, flat, none});
        cases.push_back({"sw_flat_triangle_semi" + n, area, 2, [] { sw_set_semi_transparency(1, 0); }, flat,
                         [] { sw_set_semi_transparency(0, 0); }});
        cases.push_back({"sw_gouraud_triangle" + n, area, 2, none, [=](int i) {
                             const int x = px(i), y = py(i);
                             sw_draw_gouraud_triangle(x, y, 0x0000FF, x + size, y, 0x00FF00, x, y + size,
                                                      0xFF0000);
                             sw_draw_gouraud_triangle(x + size, y, 0x00FF00, x, y + size, 0xFF0000,
                                                      x + size, y + size, 0xFFFFFF);
                         }, none});
        // Texels of the 4-bit page through its CLUT, or of the 15-bit page.
        struct Texture {
            const char* name;
            int clut_x, clut_y, page;
        };
        for (const Texture tex : {Texture{"4bit", 704, 300, kPage4}, Texture{"15bit", 0, 0, kPage15}}) {
            const std::string tn = std::string("_") + tex.name + n;
            cases.push_back({"sw_textured_triangle" + tn, area, 2, none, [=](int i) {
                                 const int x = px(i), y = py(i);
                                 sw_draw_textured_triangle(x, y, 0, 0, x + size, y, t, 0, x, y + size, 0, t,
                                                           tex.clut_x, tex.clut_y, tex.page);
                                 sw_draw_textured_triangle(x + size, y, t, 0, x, y + size, 0, t, x + size,
                                                           y + size, t, t, tex.clut_x, tex.clut_y, tex.page);
                             }, none});
            cases.push_back({"sw_shaded_textured_triangle" + tn, area, 2, none, [=](int i) {
                                 const int x = px(i), y = py(i);
                                 sw_draw_shaded_textured_triangle(x, y, 0, 0, 0x808080, x + size, y, t, 0,
                                                                  0x4080C0, x, y + size, 0, t, 0xC08040,
                                                                  tex.clut_x, tex.clut_y, tex.page, 0);
                                 sw_draw_shaded_textured_triangle(x + size, y, t, 0, 0x4080C0, x, y + size,
                                                                  0, t, 0xC08040, x + size, y + size, t, t,
                                                                  0x808080, tex.clut_x, tex.clut_y, tex.page, 0);
                             }, none});
            cases.push_back({"sw_sprite" + tn, area, 1, none, [=](int i) {
                                 sw_draw_textured_rect(px(i), py(i), size, size, 0, 0, tex.clut_x, tex.clut_y,
                                                       tex.page);
                             }, none});
        }
    }
    add_gp0_cases(cases);
    return cases;
}

// The best of five runs of about 0.08 s each: other work on the machine
// only ever slows a run down.
double pixels_per_second(const Case& c) {
    using clock = std::chrono::steady_clock;
    double best = 0.0;
    int i = 0;
    c.before();
    for (int run = 0; run < 5; ++run) {
        long pixels = 0;
        const auto start = clock::now();
        double elapsed = 0.0;
        do {
            for (int k = 0; k < 64; ++k) {
                c.draw(i++);
                pixels += c.pixels;
            }
            elapsed = std::chrono::duration<double>(clock::now() - start).count();
        } while (elapsed < 0.08);
        if ((double)pixels / elapsed > best) best = (double)pixels / elapsed;
    }
    c.after();
    return best;
}

}  // namespace

// Not inlined: callgrind counts only inside it (--toggle-collect).
extern "C" __attribute__((noinline)) long bench_run_case(const Case* c, int draws) {
    for (int i = 0; i < draws; ++i) c->draw(i);
    return c->pixels * draws;
}

int main(int argc, char** argv) {
    // --words first: GPU DMA word by word, one walk step per service (the
    // reference the gp0_ll_ cases compare with)
    const bool words = argc > 1 && strcmp(argv[1], "--words") == 0;
    if (words) {
        --argc;
        ++argv;
    }
    g_widescreen = argc > 1 && strcmp(argv[1], "--widescreen") == 0;
    if (g_widescreen) {
        --argc;
        ++argv;
    }
    // --native-wide: 16:9 native-wide with the HUD corner rule and the
    // backdrop stretch on: every primitive meets the per-primitive
    // corrections and the backdrop classification
    const bool native_wide = argc > 1 && strcmp(argv[1], "--native-wide") == 0;
    if (native_wide) {
        --argc;
        ++argv;
    }
    // --mod-arena: a mod holds texture-packet memory and a bank, so the GPU
    // asks about every shaded textured triangle; the squares lie outside
    // that memory and are drawn as without it
    g_mod_arena = argc > 1 && strcmp(argv[1], "--mod-arena") == 0;
    if (g_mod_arena) {
        --argc;
        ++argv;
    }
    // every device in place, as the program has them, for the gp0_ cases
    psx_runtime_install();
    gpu_init();
    gp0_words({0xE3000000u, 0xE4000000u | 639u | (511u << 10), 0xE5000000u});
    psx_write_word(0x1F8010F0u, 0x07654321u | 0x800u);  // GPU DMA on
    dma_gpu_set_runs(words ? 0 : 1);
    sw_renderer_init(vram);
    sw_renderer_set_scale(1);
    make_textures();
    sw_set_draw_area(0, 0, 639, 511);
    if (g_widescreen) {
        gpu_ws_configure(16, 9, 0, 0, 1);
        gpu_ws_set_auto_ui_squash(1);
        gpu_ws_set_full_2d(1);
    }
    if (native_wide) {
        gpu_ws_configure(16, 9, 0, 0, 2);
        gpu_ws_set_full_2d(1);
        gpu_ws_set_nw_hud_corners(1);
        gpu_ws_set_nw_backdrop(1);
    }
    if (g_mod_arena) {
        static const uint16_t texels[16] = {};
        if (!psx_mod_alloc_texture_packet_memory(4096, 16) || !psx_mod_define_texture_bank(7, 4, 4, texels)) {
            fprintf(stderr, "bench_sw_fill: no texture-packet memory\n");
            return 1;
        }
    }
    const std::vector<Case> cases = make_cases();

    if (argc == 4 && strcmp(argv[1], "--draws") == 0) {
        const int draws = atoi(argv[2]);
        for (const Case& c : cases) {
            if (c.name != argv[3]) continue;
            c.before();
            const long pixels = bench_run_case(&c, draws);
            c.after();
            printf("%ld %ld\n", pixels, (long)c.primitives * draws);
            return 0;
        }
        fprintf(stderr, "bench_sw_fill: no case named \"%s\"\n", argv[3]);
        return 1;
    }
    if (argc == 2 && strcmp(argv[1], "--list") == 0) {
        for (const Case& c : cases) printf("%s\n", c.name.c_str());
        return 0;
    }
    if (argc > 1 && argv[1][0] == '-') {
        fprintf(stderr, "usage: bench_sw_fill [--words] [--widescreen] [--native-wide] [--mod-arena] [--list | --draws N CASE | CASE ...]\n");
        return 2;
    }
    for (int k = 1; k < argc; ++k) {
        bool known = false;
        for (const Case& c : cases) known |= c.name == argv[k];
        if (!known) {
            fprintf(stderr, "bench_sw_fill: no case named \"%s\"\n", argv[k]);
            return 1;
        }
    }
    for (const Case& c : cases) {
        bool wanted = argc == 1;
        for (int k = 1; k < argc; ++k) wanted |= c.name == argv[k];
        if (!wanted) continue;
        const double rate = pixels_per_second(c);
        const std::string name = c.name + (g_widescreen ? "_ws" : "") + (g_mod_arena ? "_mod" : "");
        printf("%s %.4g pixels/s\n", name.c_str(), rate);
        printf("%s_vs_console %.2f x\n", name.c_str(), rate / kConsolePixelsPerSecond);
    }
    return 0;
}
