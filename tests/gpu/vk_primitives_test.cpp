// Primitives on the Vulkan back end against the software back end, one GP0
// stream drawn by both: a corpus of untextured and textured primitives,
// each in a cell of its own over random VRAM (which is also their texture
// and CLUT source). At the native scale every pixel must match, edges,
// shading, blending and mask bits included; only the far end point of a
// line is left out (the software back end covers both end points, the
// GPU's line quad stops at them). The GPU's image is read alone
// (vk_test_support.h). Then the batching and freshness rules, counted.
#include <algorithm>
#include <array>

#include "gpu/vk_geo.h"
#include "gpu/vk_tex.h"
#include "gpu/vk_wide.h"
#include "vk_test_support.h"

namespace {

using namespace vktest;

// One cell of the corpus: where it draws, the pixels (in the cell) left
// out of the comparison.
struct Cell {
    std::string what;
    int x, y, w, h;
    std::vector<std::array<int, 2>> left_out;
};

uint32_t word_xy(int x, int y) { return xy(x, y); }
uint32_t uv(int u, int v, int hi) { return ((uint32_t)hi << 16) | ((uint32_t)(v & 255) << 8) | (uint32_t)(u & 255); }
uint32_t clut_word(int x, int y) { return (uint32_t)((x / 16) | (y << 6)); }
// Page bits of 0xE1 and of a polygon's page word: x / 64, y 256, semi mode, depth.
uint32_t tpage(int px, int py, int semi_mode, int depth) { return (uint32_t)(px / 64 | (py ? 16 : 0) | semi_mode << 5 | depth << 7); }

struct Corpus {
    Words s;
    std::vector<Cell> cells;
    int next = 0;

    // The next free 64 x 64 cell of the upper-left quarter.
    Cell& cell(const std::string& what)
    {
        const int i = next++;
        cells.push_back({what, (i % 8) * 64, (i / 8) * 64, 64, 64, {}});
        return cells.back();
    }
    void add(std::initializer_list<uint32_t> w) { s.insert(s.end(), w); }
    void mode(uint32_t page_bits, uint32_t flags = 0) { add({0xE1000000u | page_bits | flags}); }
    void mask(int set, int check) { add({0xE6000000u | (set ? 1u : 0u) | (check ? 2u : 0u)}); }
    void window(int mx, int my, int ox, int oy) { add({0xE2000000u | (uint32_t)(mx | my << 5 | ox << 10 | oy << 15)}); }
    void rect(Cell& c, uint32_t rgb, int x, int y, int w, int h, bool semi = false)
    {
        add({(semi ? 0x62000000u : 0x60000000u) | rgb, word_xy(c.x + x, c.y + y), word_xy(w, h)});
    }
    void tex_rect(Cell& c, uint32_t rgb, int x, int y, int w, int h, int u, int v, uint32_t clut, bool semi = false,
                  bool raw = false)
    {
        const uint32_t op = 0x64000000u | (semi ? 0x02000000u : 0) | (raw ? 0x01000000u : 0);
        add({op | rgb, word_xy(c.x + x, c.y + y), uv(u, v, (int)clut), word_xy(w, h)});
    }
    void flat_tri(Cell& c, uint32_t rgb, std::array<int, 6> p, bool semi = false)
    {
        add({(semi ? 0x22000000u : 0x20000000u) | rgb, word_xy(c.x + p[0], c.y + p[1]), word_xy(c.x + p[2], c.y + p[3]),
             word_xy(c.x + p[4], c.y + p[5])});
    }
    void gouraud_tri(Cell& c, std::array<uint32_t, 3> rgb, std::array<int, 6> p, bool semi = false)
    {
        add({(semi ? 0x32000000u : 0x30000000u) | rgb[0], word_xy(c.x + p[0], c.y + p[1]), rgb[1],
             word_xy(c.x + p[2], c.y + p[3]), rgb[2], word_xy(c.x + p[4], c.y + p[5])});
    }
    // A textured triangle (p: x, y, u, v per vertex), shaded when rgb has three colours.
    void tex_tri(Cell& c, std::vector<uint32_t> rgb, std::array<int, 12> p, uint32_t clut, uint32_t page,
                 bool semi = false, bool raw = false)
    {
        const bool shaded = rgb.size() == 3;
        uint32_t op = (shaded ? 0x34000000u : 0x24000000u) | (semi ? 0x02000000u : 0) | (raw ? 0x01000000u : 0);
        s.push_back(op | rgb[0]);
        for (int i = 0; i < 3; i++) {
            if (shaded && i) s.push_back(rgb[i]);
            s.push_back(word_xy(c.x + p[4 * i], c.y + p[4 * i + 1]));
            s.push_back(uv(p[4 * i + 2], p[4 * i + 3], i == 0 ? (int)clut : i == 1 ? (int)page : 0));
        }
    }
    void line(Cell& c, std::vector<uint32_t> rgb, std::array<int, 4> p)
    {
        const bool shaded = rgb.size() == 2;
        s.push_back((shaded ? 0x50000000u : 0x40000000u) | rgb[0]);
        s.push_back(word_xy(c.x + p[0], c.y + p[1]));
        if (shaded) s.push_back(rgb[1]);
        s.push_back(word_xy(c.x + p[2], c.y + p[3]));
        c.left_out.push_back({p[2], p[3]});
    }
    void area(int x1, int y1, int x2, int y2) { add({0xE3000000u | (uint32_t)(x1 | y1 << 10), 0xE4000000u | (uint32_t)(x2 | y2 << 10)}); }
};

// Mismatches of a cell.
std::string cell_faults(const Cell& c, const Vram& want, const Vram& got, int* count)
{
    std::string out;
    int n = 0;
    for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++) {
            const std::array<int, 2> at{x, y};
            if (std::find(c.left_out.begin(), c.left_out.end(), at) != c.left_out.end()) continue;
            const size_t i = (size_t)(c.y + y) * kW + c.x + x;
            const uint16_t a = want[i], b = got[i];
            if (a != b && n++ < 4) {
                char t[80];
                snprintf(t, sizeof t, " (%d,%d) want %04X got %04X", x, y, a, b);
                out += t;
            }
        }
    *count = n;
    return out;
}

// Texture sources in the lower half: a 15-bit page at (512, 256), an 8-bit
// one at (640, 256), a 4-bit one at (768, 256), a page that the stream
// draws into at (896, 256), CLUTs on rows 480 and 490; a few zero texels
// (transparent) in each.
constexpr int kP15 = 512, kP8 = 640, kP4 = 768, kPDrawn = 896, kPy = 256;
constexpr int kClut4X = 0, kClut4Y = 480, kClut8X = 256, kClut8Y = 490;

Words sources(uint32_t seed)
{
    Words s = background(seed);
    upload(s, kClut4X, kClut4Y, 16, 1, {0, 0x801F, 0x03E0, 0x7C00, 0x0000, 0x7FFF, 0x8421, 0x1234,
                                        0x9ABC, 0x0421, 0x6318, 0x7BDE, 0x8000, 0x2108, 0x4210, 0x5294});
    upload(s, kP15 + 4, kPy + 4, 4, 4, std::vector<uint16_t>(16, 0));
    upload(s, kP4 + 2, kPy + 2, 2, 2, std::vector<uint16_t>(4, 0)); // index 0 in every nibble
    upload(s, kClut8X + 7, kClut8Y, 1, 1, {0});
    return s;
}

Corpus corpus()
{
    Corpus k;
    k.add({0xE3000000u, 0xE4000000u | 1023u | 511u << 10, 0xE5000000u});
    const uint32_t p15 = tpage(kP15, kPy, 0, 2), p8 = tpage(kP8, kPy, 0, 1), p4 = tpage(kP4, kPy, 0, 0);
    const uint32_t c4 = clut_word(kClut4X, kClut4Y), c8 = clut_word(kClut8X, kClut8Y);
    // ---- untextured ----
    {
        Cell& c = k.cell("flat rectangles, opaque");
        k.rect(c, 0x3080F8, 3, 5, 40, 30);
        k.rect(c, 0x102030, 20, 20, 1, 1);
        k.rect(c, 0xF8F8F8, 50, 40, 13, 23);
    }
    for (int m = 0; m < 4; m++) {
        Cell& c = k.cell("flat rectangle, semi-transparency mode " + std::to_string(m));
        k.mode(tpage(0, 0, m, 0));
        k.rect(c, 0x9050C8, 4, 4, 56, 56, true);
    }
    {
        Cell& c = k.cell("flat triangles, opaque");
        k.flat_tri(c, 0x40C080, {2, 2, 60, 10, 20, 61});
        k.flat_tri(c, 0xF80808, {63, 63, 40, 30, 63, 20});
    }
    for (int m = 0; m < 4; m++) {
        Cell& c = k.cell("flat triangle, semi-transparency mode " + std::to_string(m));
        k.mode(tpage(0, 0, m, 0));
        k.flat_tri(c, 0x6048F0, {1, 1, 62, 30, 10, 62}, true);
    }
    {
        Cell& c = k.cell("shaded triangle and quad");
        k.gouraud_tri(c, {0xFF0000, 0x00FF00, 0x0000FF}, {1, 1, 62, 5, 5, 62});
        k.gouraud_tri(c, {0x102030, 0xF0E0D0, 0x808080}, {62, 62, 62, 20, 20, 62});
    }
    {
        Cell& c = k.cell("shaded triangle, semi-transparent");
        k.mode(tpage(0, 0, 1, 0));
        k.gouraud_tri(c, {0x808000, 0x008080, 0x800080}, {0, 0, 63, 0, 0, 63}, true);
    }
    {
        Cell& c = k.cell("mask set: every drawn pixel gets the bit");
        k.mask(1, 0);
        k.rect(c, 0x1F00FF, 0, 0, 32, 64);
        k.flat_tri(c, 0x00FF1F, {32, 0, 63, 0, 63, 63});
        k.mask(0, 0);
    }
    {
        Cell& c = k.cell("mask check: masked pixels keep their colour and bit");
        k.mask(0, 1);
        k.rect(c, 0x00F8F8, 0, 0, 64, 32);
        k.flat_tri(c, 0xF800F8, {0, 32, 63, 32, 0, 63});
        k.mask(0, 0);
    }
    {
        Cell& c = k.cell("mask set and check, semi-transparent");
        k.mask(1, 1);
        k.mode(tpage(0, 0, 0, 0));
        k.rect(c, 0x7070F0, 0, 0, 64, 64, true);
        k.mask(0, 0);
    }
    {
        Cell& c = k.cell("horizontal and vertical lines, flat and shaded");
        k.line(c, {0xF0F000}, {2, 10, 60, 10});
        k.line(c, {0x00F0F0}, {30, 20, 30, 60});
        k.line(c, {0xFF0000, 0x0000FF}, {2, 40, 62, 40});
    }
    {
        // pending when the area changes: drawn with the old one first
        Cell& c = k.cell("draw area changed, then emptied");
        k.area(c.x + 8, c.y + 8, c.x + 40, c.y + 50);
        k.rect(c, 0xC0C0C0, 0, 0, 64, 64);
        k.flat_tri(c, 0x3030F0, {0, 0, 63, 0, 0, 63});
        k.area(c.x + 20, c.y + 4, c.x + 60, c.y + 30);
        k.rect(c, 0x30F030, 0, 0, 64, 64);
        k.area(c.x + 40, c.y + 40, c.x + 30, c.y + 60); // x2 < x1: nothing
        k.rect(c, 0xF03030, 0, 0, 64, 64);
        k.area(0, 0, 1023, 511);
    }
    // ---- textured ----
    {
        Cell& c = k.cell("15-bit sprite, raw");
        k.mode(p15);
        k.tex_rect(c, 0x808080, 0, 0, 64, 64, 0, 0, 0, false, true);
    }
    {
        Cell& c = k.cell("15-bit sprite, modulated");
        k.mode(p15);
        k.tex_rect(c, 0x4090F0, 0, 0, 64, 64, 3, 9, 0);
    }
    {
        Cell& c = k.cell("8-bit sprite through its CLUT");
        k.mode(p8);
        k.tex_rect(c, 0x808080, 0, 0, 64, 64, 10, 20, c8);
    }
    {
        Cell& c = k.cell("4-bit sprite through its CLUT, transparent index 0");
        k.mode(p4);
        k.tex_rect(c, 0x808080, 0, 0, 64, 64, 0, 0, c4);
    }
    {
        Cell& c = k.cell("4-bit sprite past the page's end wraps");
        k.mode(p4);
        k.tex_rect(c, 0xC0C0C0, 0, 0, 48, 48, 230, 240, c4);
    }
    {
        Cell& c = k.cell("sprite mirrored in x and y");
        k.mode(p15, 3u << 12);
        k.tex_rect(c, 0x808080, 0, 0, 64, 64, 100, 100, 0, false, true);
        k.mode(p15);
    }
    {
        Cell& c = k.cell("page depth 3 samples as 15-bit");
        k.mode(tpage(kP15, kPy, 0, 3));
        k.tex_rect(c, 0x808080, 0, 0, 64, 64, 0, 0, 0, false, true);
    }
    {
        Cell& c = k.cell("texture window");
        k.mode(p8);
        k.window(0x1C, 0x18, 0x05, 0x02);
        k.tex_rect(c, 0x808080, 0, 0, 64, 64, 0, 0, c8);
        k.window(0, 0, 0, 0);
    }
    for (int m = 0; m < 4; m++) {
        Cell& c = k.cell("15-bit sprite, semi-transparency mode " + std::to_string(m) + " on texels with bit 15");
        k.mode(tpage(kP15, kPy, m, 2));
        k.tex_rect(c, 0x808080, 0, 0, 64, 64, 64, 64, 0, true);
    }
    {
        // the stencil must hold what texels and mask-set draws wrote
        Cell& c = k.cell("mask bits drawn by the GPU guard a checked draw");
        k.mode(p15);
        k.tex_rect(c, 0x808080, 0, 0, 64, 32, 32, 32, 0, false, true);
        k.mask(1, 0);
        k.rect(c, 0x202020, 0, 32, 32, 32);
        k.mask(0, 1);
        k.rect(c, 0xF8F8F8, 0, 0, 64, 64);
        k.mask(0, 0);
    }
    {
        Cell& c = k.cell("textured sprite with mask set and check");
        k.mask(1, 1);
        k.mode(p4);
        k.tex_rect(c, 0x808080, 0, 0, 64, 64, 16, 16, c4);
        k.mask(0, 0);
    }
    {
        Cell& c = k.cell("textured quad of two triangles, axis-aligned, 8-bit");
        k.tex_tri(c, {0x808080}, {0, 0, 0, 0, 64, 0, 64, 0, 0, 64, 0, 64}, c8, p8);
        k.tex_tri(c, {0x808080}, {64, 0, 64, 0, 0, 64, 0, 64, 64, 64, 64, 64}, c8, p8);
    }
    {
        Cell& c = k.cell("textured triangle, texels running backwards, 4-bit");
        k.tex_tri(c, {0x909090}, {0, 0, 80, 70, 60, 0, 20, 70, 0, 60, 80, 10}, c4, p4);
    }
    {
        Cell& c = k.cell("textured triangle, rotated texels, 15-bit");
        k.tex_tri(c, {0x808080}, {2, 30, 10, 10, 40, 2, 50, 20, 60, 60, 20, 60}, 0, p15, false, true);
    }
    {
        Cell& c = k.cell("shaded textured triangle");
        k.tex_tri(c, {0xFF8040, 0x40FF80, 0x8040FF}, {0, 0, 0, 0, 63, 0, 63, 0, 0, 63, 0, 63}, c8, p8);
    }
    {
        Cell& c = k.cell("semi-transparent textured triangles, two in a row");
        const uint32_t semi_page = tpage(kP15, kPy, 1, 2);
        k.tex_tri(c, {0x808080}, {0, 0, 0, 0, 63, 0, 63, 0, 0, 63, 0, 63}, 0, semi_page, true);
        k.tex_tri(c, {0x808080}, {63, 0, 63, 0, 0, 63, 0, 63, 63, 63, 63, 63}, 0, semi_page, true);
    }
    {
        // drawn into a page and a CLUT, then sampled from them at once
        Cell& c = k.cell("sprites from a page and a CLUT just drawn into");
        Cell page{"", kPDrawn, kPy, 64, 64, {}};
        k.rect(page, 0x00F800, 0, 0, 32, 64);
        k.mask(1, 0);
        k.rect(page, 0xF80000, 32, 0, 32, 64);
        k.mask(0, 0);
        k.mode(tpage(kPDrawn, kPy, 0, 2));
        k.tex_rect(c, 0x808080, 0, 0, 64, 32, 0, 0, 0, false, true);
        Cell clut{"", kClut4X, kClut4Y, 16, 1, {}};
        k.rect(clut, 0x0000F8, 1, 0, 8, 1);
        k.mode(p4);
        k.tex_rect(c, 0x808080, 0, 32, 64, 32, 0, 0, c4);
    }
    return k;
}

class VkPrimitivesTest : public VkRendererTest {};

TEST_P(VkPrimitivesTest, CorpusMatchesTheSoftwareBackEnd)
{
    const Words src = sources(41);
    const Corpus k = corpus();
    const Vram want = run_software(joined(src, k.s));
    const Vram got = run_vulkan(src, k.s);
    for (const Cell& c : k.cells) {
        SCOPED_TRACE(c.what);
        int n = 0;
        const std::string d = cell_faults(c, want, got, &n);
        EXPECT_EQ(n, 0) << d;
    }
    // the lower half (the sources, the page and CLUT drawn into) too
    Cell lower{"lower half", 0, 256, 1024, 256, {}};
    int n = 0;
    const std::string d = cell_faults(lower, want, got, &n);
    EXPECT_EQ(n, 0) << d;
}

// The same corpus with a wide target current (a view shift and pads, rows
// cleared with the mask bit first, a rectangle over the whole 4:3 width,
// margins cleared, then a draw after the target is dropped): the wide
// read-out equals the software back end's.
TEST_P(VkPrimitivesTest, WideSurfaceMatchesTheSoftwareBackEnd)
{
    constexpr int kWide = 448, kOff = 64, kShift = 8;
    const Words src = sources(43);
    const Corpus k = corpus();
    Corpus after;
    Cell whole{"", 0, 0, 1024, 512, {}};
    after.rect(whole, 0xF8F8F8, 0, 300, 320, 4);
    auto run = [&](int backend) {
        gr_set_backend(backend);
        gpu_init();
        feed(src);
        vk_flush_cpu_upload();
        gr_wide_configure(0, 0);
        gr_wide_configure(kWide, kOff);
        gr_wide_set_view(1, kShift, 16, 24);
        gr_wide_set_target(0);
        gr_wide_clear(0, 70, 6, 0x801F); // under the mask-checked cell
        feed(k.s);
        feed(after.s);
        gr_wide_clear_margins(0, 320, 10, 0x03E0, 3);
        gr_wide_disable_target();
        feed({0x60F80000u, xy(40, 330), xy(8, 8)});
        std::vector<uint32_t> out((size_t)kWide * 512, 0x12345678u);
        EXPECT_EQ(gr_render_wide_display(out.data(), kWide * 4, 0, 0, 512), kWide * 512);
        gr_wide_configure(0, 0);
        return out;
    };
    const std::vector<uint32_t> want = run(GR_BACKEND_SOFTWARE), got = run(GR_BACKEND_VULKAN);
    // the far ends of the corpus's lines, shifted onto the surface
    std::vector<std::array<int, 2>> left_out;
    for (const Cell& c : k.cells)
        for (const auto& p : c.left_out) left_out.push_back({c.x + p[0] + kOff + kShift, c.y + p[1]});
    int n = 0;
    std::string d;
    for (int y = 0; y < 512; y++)
        for (int x = 0; x < kWide; x++) {
            if (std::find(left_out.begin(), left_out.end(), std::array<int, 2>{x, y}) != left_out.end()) continue;
            const uint32_t a = want[(size_t)y * kWide + x], b = got[(size_t)y * kWide + x];
            if (a != b && n++ < 4) {
                char t[80];
                snprintf(t, sizeof t, " (%d,%d) want %08X got %08X", x, y, a, b);
                d += t;
            }
        }
    EXPECT_EQ(n, 0) << d;
}

// Four keys have surfaces; a fifth gets none (its read-out is empty, as is
// an unknown key's), and a width change drops them all.
TEST_P(VkPrimitivesTest, AtMostFourWideSurfaces)
{
    gr_set_backend(GR_BACKEND_VULKAN);
    gpu_init();
    gr_wide_configure(400, 40);
    for (int key : {0, 320, 640, 960, 100}) {
        gr_wide_set_target(key);
        gr_wide_clear(key, 0, 512, 0x7FFF);
    }
    uint32_t row[512]; // a read-out row is the whole surface width
    for (int key : {0, 320, 640, 960}) {
        EXPECT_EQ(gr_render_wide_display(row, sizeof row, key, 10, 1), 400) << key;
        EXPECT_EQ(row[0], 0xFFFFFFFFu);
    }
    EXPECT_EQ(gr_render_wide_display(row, sizeof row, 100, 10, 1), 0);
    EXPECT_EQ(gr_render_wide_display(row, sizeof row, 7, 10, 1), 0);
    // a margin change keeps the surfaces, a width change does not
    gr_wide_configure(400, 20);
    EXPECT_EQ(gr_render_wide_display(row, sizeof row, 0, 10, 1), 400);
    gr_wide_configure(416, 20);
    EXPECT_EQ(gr_render_wide_display(row, sizeof row, 0, 10, 1), 0);
    gr_wide_set_target(0);
    EXPECT_EQ(gr_render_wide_display(row, sizeof row, 0, 10, 1), 416);
    EXPECT_EQ(row[0], 0xFF000000u) << "a new surface starts cleared";
    gr_wide_configure(0, 0);
}

INSTANTIATE_TEST_SUITE_P(Scale1, VkPrimitivesTest, ::testing::Values(1));

// The batching and freshness rules at both scales, counted by the frame's
// draws and packs.
class VkBatchTest : public VkRendererTest {
protected:
    void start(uint32_t seed)
    {
        gr_set_backend(GR_BACKEND_VULKAN);
        gpu_init();
        feed(sources(seed));
        feed({0xE3000000u, 0xE4000000u | 1023u | 511u << 10, 0xE5000000u});
        vk_flush_cpu_upload();
        vk_gpu_sync_internal();
        vk_pack_flush();
    }
    uint32_t geo0 = 0, tex0 = 0, pack0 = 0;
    void mark() { geo0 = g_vkr.perf.geo, tex0 = g_vkr.perf.tex, pack0 = g_vkr.perf.pack; }
    uint32_t geo() const { return g_vkr.perf.geo - geo0; }
    uint32_t tex() const { return g_vkr.perf.tex - tex0; }
    uint32_t packs() const { return g_vkr.perf.pack - pack0; }
};

TEST_P(VkBatchTest, PrimitivesShareADrawUntilTheirKeyChanges)
{
    struct Case {
        const char* what;
        void (*add)(Corpus&, Cell&);
        uint32_t geo, tex;
    };
    const Case cases[] = {
        {"opaque triangles, rectangles and lines of any colour: one draw",
         [](Corpus& k, Cell& c) {
             k.flat_tri(c, 0x101010, {0, 0, 9, 0, 0, 9});
             k.gouraud_tri(c, {0xFF, 0xFF00, 0xFF0000}, {9, 9, 20, 9, 9, 20});
             k.rect(c, 0x808080, 30, 30, 5, 5);
             k.line(c, {0x123456}, {0, 40, 50, 40});
         },
         1, 0},
        {"two semi-transparency modes: two draws",
         [](Corpus& k, Cell& c) {
             k.mode(tpage(0, 0, 0, 0));
             k.flat_tri(c, 0x101010, {0, 0, 9, 0, 0, 9}, true);
             k.mode(tpage(0, 0, 2, 0));
             k.flat_tri(c, 0x101010, {0, 0, 9, 0, 0, 9}, true);
         },
         2, 0},
        {"the mask flags change: two draws",
         [](Corpus& k, Cell& c) {
             k.rect(c, 0x808080, 0, 0, 5, 5);
             k.mask(1, 0);
             k.rect(c, 0x808080, 0, 0, 5, 5);
             k.mask(0, 0);
         },
         2, 0},
        {"opaque sprites of three pages and depths: one textured draw",
         [](Corpus& k, Cell& c) {
             k.mode(tpage(kP15, kPy, 0, 2));
             k.tex_rect(c, 0x808080, 0, 0, 8, 8, 0, 0, 0);
             k.mode(tpage(kP8, kPy, 0, 1));
             k.tex_rect(c, 0x406080, 8, 0, 8, 8, 0, 0, clut_word(kClut8X, kClut8Y));
             k.tex_tri(c, {0x808080}, {0, 20, 0, 0, 20, 20, 20, 0, 0, 40, 0, 20}, clut_word(kClut4X, kClut4Y),
                       tpage(kP4, kPy, 0, 0));
         },
         0, 1},
        {"two semi-transparent textured triangles: two textured draws",
         [](Corpus& k, Cell& c) {
             const uint32_t page = tpage(kP15, kPy, 0, 2);
             k.tex_tri(c, {0x808080}, {0, 0, 0, 0, 9, 0, 9, 0, 0, 9, 0, 9}, 0, page, true);
             k.tex_tri(c, {0x808080}, {0, 0, 0, 0, 9, 0, 9, 0, 0, 9, 0, 9}, 0, page, true);
         },
         0, 2},
        {"a texture window change: two textured draws",
         [](Corpus& k, Cell& c) {
             k.mode(tpage(kP15, kPy, 0, 2));
             k.tex_rect(c, 0x808080, 0, 0, 8, 8, 0, 0, 0);
             k.window(1, 1, 0, 0);
             k.tex_rect(c, 0x808080, 8, 0, 8, 8, 0, 0, 0);
             k.window(0, 0, 0, 0);
         },
         0, 2},
        {"untextured, textured, untextured: each drawn before the next kind",
         [](Corpus& k, Cell& c) {
             k.rect(c, 0x808080, 0, 0, 5, 5);
             k.mode(tpage(kP15, kPy, 0, 2));
             k.tex_rect(c, 0x808080, 0, 0, 8, 8, 0, 0, 0);
             k.rect(c, 0x808080, 0, 0, 5, 5);
         },
         2, 1},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.what);
        start(51);
        Corpus k;
        Cell& c = k.cell("");
        cs.add(k, c);
        mark();
        feed(k.s);
        vk_flush_batches();
        EXPECT_EQ(geo(), cs.geo);
        EXPECT_EQ(tex(), cs.tex);
    }
}

// A sprite from a page the GPU drew into packs first; one from a page
// untouched since the last pack does not; a 4-bit sprite of a clean page
// packs when its CLUT row was drawn into, a 15-bit one never looks there.
TEST_P(VkBatchTest, PacksOnlyWhatIsAboutToBeSampled)
{
    struct Case {
        const char* what;
        int draw_x, draw_y, depth;
        uint32_t packs;
    };
    const Case cases[] = {
        {"15-bit page drawn into", kP15 + 100, kPy + 10, 2, 1},
        {"15-bit page, drawn beside it", kP15 + 300, kPy + 10, 2, 0},
        {"4-bit page clean, its CLUT drawn into", kClut4X + 4, kClut4Y, 0, 1},
        {"15-bit page clean, the 4-bit CLUT drawn into", kClut4X + 4, kClut4Y, 2, 0},
        {"8-bit page clean, a CLUT entry past 16 drawn into", kClut8X + 200, kClut8Y, 1, 1},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.what);
        start(52);
        Corpus k;
        Cell target{"", cs.draw_x, cs.draw_y, 4, 1, {}};
        k.rect(target, 0xF8F8F8, 0, 0, 4, 1);
        Cell c = k.cell("");
        const int page_x = cs.depth == 2 ? kP15 : cs.depth == 1 ? kP8 : kP4;
        k.mode(tpage(page_x, kPy, 0, cs.depth));
        const uint32_t clut = cs.depth == 1 ? clut_word(kClut8X, kClut8Y) : clut_word(kClut4X, kClut4Y);
        k.tex_rect(c, 0x808080, 0, 0, 16, 16, 0, 0, clut);
        mark();
        feed(k.s);
        EXPECT_EQ(packs(), cs.packs);
        const Vram got = gpu_image();
        const Vram want = run_software(joined(joined(sources(52), {0xE3000000u, 0xE4000000u | 1023u | 511u << 10}), k.s));
        int n = 0;
        const std::string d = cell_faults(c, want, got, &n);
        EXPECT_EQ(n, 0) << d;
    }
}

// The 21,846th triangle of a batch from vertex 0 finds no room: the batch
// is drawn, the GPU synchronised, and the new batch starts at vertex 0.
TEST_P(VkBatchTest, AFullVertexBufferDrawsAndStartsAgain)
{
    start(53);
    ASSERT_EQ(g_vkr.vbase, 0u);
    const GrTriangle t = gr_flat_record(10, 10, 12, 10, 10, 12, 0x7C1F);
    for (int i = 0; i < 21845; i++) gr_flat_triangle(&t);
    EXPECT_EQ(g_vkr.vcount, 65535u);
    mark();
    const uint32_t syncs = g_vkr.perf.sync;
    const GrTriangle last = gr_flat_record(100, 100, 140, 100, 100, 140, 0x03E0);
    gr_flat_triangle(&last);
    EXPECT_EQ(geo(), 1u);
    EXPECT_GT(g_vkr.perf.sync, syncs);
    EXPECT_EQ(g_vkr.vbase, 0u);
    EXPECT_EQ(g_vkr.vcount, 3u);
    const Vram got = gpu_image();
    EXPECT_EQ(got[10 * kW + 10], 0x7C1F);
    EXPECT_EQ(got[101 * kW + 101], 0x03E0);
}

// Drawing after a read-back reaches the next read-back.
TEST_P(VkBatchTest, DrawingAfterAReadBackIsReadBack)
{
    start(54);
    Corpus k;
    Cell c = k.cell("");
    k.rect(c, 0x0000F8, 0, 0, 8, 8);
    feed(k.s);
    EXPECT_EQ(gr_vram_read(c.x + 1, c.y + 1), 0x001F);
    Corpus k2;
    k2.rect(c, 0x00F800, 0, 0, 8, 8);
    feed(k2.s);
    EXPECT_EQ(gr_vram_read(c.x + 1, c.y + 1), 0x03E0);
}

INSTANTIATE_TEST_SUITE_P(Scales, VkBatchTest, ::testing::Values(1, 2));

} // namespace
