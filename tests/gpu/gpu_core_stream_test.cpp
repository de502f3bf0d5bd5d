// GP0 word streams against the same drawing done by direct back-end calls:
// every command family must decode into exactly the primitives the console
// defines (same VRAM afterwards). Transfers, polylines and the fatal
// commands are checked on their own.
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gmock/gmock.h>

#include "gpu/gpu_render.h"
#include "gpu_core_support.h"
#include "platform/psx_paths.h"

using namespace gputest;

namespace {

// Goes in the high half of the first vertex's texture word. The reference calls take it decoded,
// as the arguments 64, 100: 4 * 16 = 64, since CLUT x counts in steps of 16.
constexpr uint32_t kClut = 4u | (100u << 6);  // clut x 64, y 100
// 0x128 is bit 3 (x 8), bit 5 (blend mode 1) and bit 8 (15-bit texels). Both the preamble's 0xE1
// and the polygons' second texture word use it, so one value has to suit both places.
constexpr uint32_t kPage = 0x128;             // x 8 (512), mode 1, 15-bit
// u and v are not masked: each must stay in 0..255, or it spills into the field above it. The high
// half is the CLUT on a first vertex and the page on a polygon's second vertex; elsewhere it stays
// 0.
uint32_t tex(int u, int v, uint32_t half = 0) { return (half << 16) | ((uint32_t)v << 8) | (uint32_t)u; }
// Takes red from the low byte and drops the low three bits of each channel. For C = 0xF08040 red
// is 8, green 16 and blue 30, giving 8 | 0x200 | 0x7800 = 0x7A08. Flat calls take this form;
// shaded calls take the 24-bit colour.
uint16_t c15(uint32_t c) {
    return (uint16_t)(((c >> 3) & 0x1F) | (((c >> 11) & 0x1F) << 5) | (((c >> 19) & 0x1F) << 10));
}

// Page 8 with blend mode 1 and 15-bit texels, full draw area, offset (10, 5).
const std::vector<uint32_t> kPreamble = {0xE1000000u | kPage, 0xE3000000u, 0xE4000000u | 1023u | (511u << 10),
                                         0xE5000000u | 10u | (5u << 11), 0xE6000000u};

// One packet stream and the back-end calls that must leave the same VRAM. Set draws to false for a
// stream that must leave VRAM untouched; its reference is then empty.
struct Case {
    const char* name;
    std::vector<uint32_t> words;
    std::function<void()> reference;
    bool draws = true;
};

// The top byte stays clear so that a command byte can be ORed in.
const uint32_t C = 0xF08040;

// Reference coordinates for polygons, lines and rectangles already include the preamble's offset:
// vtx(100, 10) becomes (110, 15). Fills, copies and uploads use raw VRAM coordinates. The fill
// takes x 0x3FF down to 0x3F0 and width 0x3F1 up to 0x400. References also set the blend state
// themselves, because direct calls bypass the decoder that would derive it from the command word.
const Case kCases[] = {
    {"fill aligns x and rounds the width", {0x02000000u | C, xy(0x3FF, 16), xy(0x3F1, 32)},
     [] { gr_fill_rect(0x3F0, 16, 1024, 32, c15(C)); }},
    {"flat triangle", {0x20000000u | C, vtx(0, 0), vtx(100, 10), vtx(30, 80)},
     [] { gr_set_semi_transparency(0, 1); gr_draw_flat_triangle(10, 5, 110, 15, 40, 85, c15(C)); }},
    {"semi-transparent flat triangle", {0x22000000u | C, vtx(0, 0), vtx(100, 10), vtx(30, 80)},
     [] { gr_set_semi_transparency(1, 1); gr_draw_flat_triangle(10, 5, 110, 15, 40, 85, c15(C)); }},
    {"oversized triangle is dropped", {0x20000000u | C, vtx(-512, 0), vtx(512, 0), vtx(0, 10)}, [] {}, false},
    {"triangle spanning 1023 is drawn", {0x20000000u | C, vtx(-512, 0), vtx(511, 0), vtx(0, 10)},
     [] { gr_set_semi_transparency(0, 1); gr_draw_flat_triangle(-502, 5, 521, 5, 10, 15, c15(C)); }},
    {"triangle 512 rows tall is dropped", {0x20000000u | C, vtx(0, -256), vtx(10, 256), vtx(20, 0)}, [] {}, false},
    {"triangle spanning 511 rows is drawn", {0x20000000u | C, vtx(0, -256), vtx(10, 255), vtx(20, 0)},
     [] { gr_set_semi_transparency(0, 1); gr_draw_flat_triangle(10, -251, 20, 260, 30, 5, c15(C)); }},
    {"raw textured triangle takes its page",
     {0x25808080u, vtx(0, 0), tex(0, 0, kClut), vtx(64, 0), tex(64, 0, 0x108), vtx(0, 64), tex(0, 64)},
     [] {
         // The last argument is the raw flag, bit 0 of command 0x25; the 0x24 and 0x2C cases pass
         // 0 here.
         gr_set_color_modulation(0x80, 0x80, 0x80, 1);
         // Blend mode 0, not the preamble's 1: page 0x108 has bits 5 and 6 clear, and a textured
         // polygon's own page word replaces the current page.
         gr_set_semi_transparency(0, 0);
         gr_draw_textured_triangle(10, 5, 0, 0, 74, 5, 64, 0, 10, 69, 0, 64, 64, 100, 0x108);
     }},
    {"shaded triangle", {0x300000FFu, vtx(5, 5), 0x0000FF00u, vtx(200, 20), 0x00FF0000u, vtx(50, 150)},
     [] {
         gr_set_semi_transparency(0, 1);
         // Each vertex is x, y and its 24-bit colour. The first colour sits in the command word,
         // the later ones each come in a word before their vertex.
         gr_draw_gouraud_triangle(15, 10, 0xFF, 210, 25, 0xFF00, 60, 155, 0xFF0000);
     }},
    {"shaded textured triangle",
     {0x34808080u, vtx(0, 0), tex(0, 0, kClut), 0x00404040u, vtx(64, 0), tex(64, 0, kPage), 0x00C0C0C0u,
      vtx(0, 64), tex(0, 64)},
     [] {
         // There is no colour modulation call here: each vertex passes its own colour, the first
         // one again from the command word.
         gr_set_semi_transparency(0, 1);
         gr_draw_shaded_textured_triangle(10, 5, 0, 0, 0x808080, 74, 5, 64, 0, 0x404040, 10, 69, 0, 64, 0xC0C0C0,
                                          64, 100, kPage, 0);
     }},
    {"flat quad as two triangles", {0x28000000u | C, vtx(0, 0), vtx(100, 0), vtx(20, 100), vtx(120, 90)},
     [] {
         gr_set_semi_transparency(0, 1);
         // A quad splits into vertices 0, 1, 2 and then 1, 2, 3. The order matters where the two
         // halves meet or a half is dropped.
         gr_draw_flat_triangle(10, 5, 110, 5, 30, 105, c15(C));
         gr_draw_flat_triangle(110, 5, 30, 105, 130, 95, c15(C));
     }},
    {"flat quad with its first triangle oversized", {0x28000000u | C, vtx(-950, 0), vtx(100, 0), vtx(20, 100),
                                                     vtx(120, 90)},
     [] {
         gr_set_semi_transparency(0, 1);
         // The size limit applies to each half, not to the quad. Vertices 0 to 2 span -950..100,
         // which is 1050 columns and over 1023, so that half goes; vertices 1 to 3 span 20..120
         // and are still drawn.
         gr_draw_flat_triangle(110, 5, 30, 105, 130, 95, c15(C));
     }},
    {"flat quad covering the display is one rectangle",
     {0x28000000u | C, vtx(0, 0), vtx(400, 0), vtx(0, 300), vtx(400, 300)},
     [] { gr_set_semi_transparency(0, 1); gr_draw_flat_rect(10, 5, 400, 300, c15(C)); }},
    {"semi-transparent axis-aligned flat quad is one rectangle",
     {0x2A000000u | C, vtx(0, 0), vtx(50, 0), vtx(0, 40), vtx(50, 40)},
     [] { gr_set_semi_transparency(1, 1); gr_draw_flat_rect(10, 5, 50, 40, c15(C)); }},
    {"textured quad shaped as a rectangle",
     {0x2C808080u, vtx(0, 0), tex(0, 0, kClut), vtx(32, 0), tex(32, 0, kPage), vtx(0, 16), tex(0, 16), vtx(32, 16),
      tex(32, 16)},
     [] {
         gr_set_color_modulation(0x80, 0x80, 0x80, 0);
         gr_set_semi_transparency(0, 1);
         // The texel box is 32 by 16, the same as the screen box, so the unscaled call is the
         // match.
         gr_draw_textured_rect(10, 5, 32, 16, 0, 0, 64, 100, kPage);
     }},
    {"textured quad with a wider texel box is scaled",
     {0x2C808080u, vtx(0, 0), tex(0, 0, kClut), vtx(32, 0), tex(64, 0, kPage), vtx(0, 16), tex(0, 16), vtx(32, 16),
      tex(64, 16)},
     [] {
         gr_set_color_modulation(0x80, 0x80, 0x80, 0);
         gr_set_semi_transparency(0, 1);
         // After the start texel (0, 0) comes the end texel (64, 16), not a size. 64 texels over
         // 32 pixels means two texels a pixel in x and one in y.
         gr_draw_textured_rect_scaled(10, 5, 32, 16, 0, 0, 64, 16, 64, 100, kPage);
     }},
    {"textured quad as two triangles",
     {0x2C808080u, vtx(0, 0), tex(0, 0, kClut), vtx(40, 0), tex(40, 0, kPage), vtx(0, 30), tex(0, 30), vtx(50, 35),
      tex(50, 35)},
     [] {
         gr_set_color_modulation(0x80, 0x80, 0x80, 0);
         gr_set_semi_transparency(0, 1);
         // The fourth vertex (50, 35) is not the corner (40, 30) that a rectangle would need, so
         // the rectangle shortcut must not be taken.
         gr_draw_textured_triangle(10, 5, 0, 0, 50, 5, 40, 0, 10, 35, 0, 30, 64, 100, kPage);
         gr_draw_textured_triangle(50, 5, 40, 0, 10, 35, 0, 30, 60, 40, 50, 35, 64, 100, kPage);
     }},
    {"shaded quad", {0x380000FFu, vtx(0, 0), 0x0000FF00u, vtx(90, 0), 0x00FF0000u, vtx(0, 70), 0x00FFFFFFu, vtx(95, 80)},
     [] {
         gr_set_semi_transparency(0, 1);
         // The two shared vertices keep their own colours in both halves, so shading agrees along
         // the common edge.
         gr_draw_gouraud_triangle(10, 5, 0xFF, 100, 5, 0xFF00, 10, 75, 0xFF0000);
         gr_draw_gouraud_triangle(100, 5, 0xFF00, 10, 75, 0xFF0000, 105, 85, 0xFFFFFF);
     }},
    {"shaded textured quad",
     {0x3C808080u, vtx(0, 0), tex(0, 0, kClut), 0x00404040u, vtx(40, 0), tex(40, 0, kPage), 0x00C0C0C0u, vtx(0, 30),
      tex(0, 30), 0x00202020u, vtx(50, 35), tex(50, 35)},
     [] {
         gr_set_semi_transparency(0, 1);
         // The CLUT comes from the first texture word and the page from the second, and both
         // halves use them, although the second half does not contain the first vertex.
         gr_draw_shaded_textured_triangle(10, 5, 0, 0, 0x808080, 50, 5, 40, 0, 0x404040, 10, 35, 0, 30, 0xC0C0C0, 64,
                                          100, kPage, 0);
         gr_draw_shaded_textured_triangle(50, 5, 40, 0, 0x404040, 10, 35, 0, 30, 0xC0C0C0, 60, 40, 50, 35, 0x202020,
                                          64, 100, kPage, 0);
     }},
    {"line", {0x40000000u | C, vtx(0, 0), vtx(200, 50)},
     [] { gr_set_semi_transparency(0, 1); gr_draw_line(10, 5, 210, 55, c15(C)); }},
    {"shaded line", {0x500000FFu, vtx(0, 0), 0x00FF0000u, vtx(200, 50)},
     [] { gr_set_semi_transparency(0, 1); gr_draw_shaded_line(10, 5, 0xFF, 210, 55, 0xFF0000); }},
    {"flat polyline ends at its terminator",
     {0x48000000u | C, vtx(0, 0), vtx(100, 0), vtx(100, 100), 0x55555555u, 0x60000000u | 0xFF, vtx(300, 300),
      xy(4, 4)},
     [] {
         gr_set_semi_transparency(0, 1);
         gr_draw_line(10, 5, 110, 5, c15(C));
         gr_draw_line(110, 5, 110, 105, c15(C));
         // This rectangle follows 0x55555555 in the same stream. It appears only if the terminator
         // was consumed and the next word was read as a command, not as another vertex.
         gr_draw_flat_rect(310, 305, 4, 4, c15(0xFF));
     }},
    {"flat polyline takes an early terminator as a vertex",
     {0x48000000u | C, vtx(100, 50), 0x50005000u, 0x55555555u},
     [] { gr_set_semi_transparency(0, 1); gr_draw_line(110, 55, 10, 5, c15(C)); }},
    {"polyline segment of 1024 is skipped but moves the pen",
     {0x48000000u | C, vtx(-512, 0), vtx(512, 0), vtx(512, 40), 0x55555555u},
     [] { gr_set_semi_transparency(0, 1); gr_draw_line(522, 5, 522, 45, c15(C)); }},
    {"shaded polyline", {0x580000FFu, vtx(0, 0), 0x0000FF00u, vtx(100, 0), 0x00FF0000u, vtx(100, 100), 0x55555555u},
     [] {
         // A terminator counts only once two vertices are in. In the flat case above, 0x50005000
         // arrives as the second vertex; its low 11 bits are 0 in both halves, so the line runs to
         // the offset (10, 5). The shaded case below takes 0x55555555 as the second vertex's
         // colour in the same way.
         gr_set_semi_transparency(0, 1);
         gr_draw_shaded_line(10, 5, 0xFF, 110, 5, 0xFF00);
         gr_draw_shaded_line(110, 5, 0xFF00, 110, 105, 0xFF0000);
     }},
    {"shaded polyline takes a terminator in the colour place as a colour",
     {0x580000FFu, vtx(0, 0), 0x55555555u, vtx(100, 20), 0x55555555u},
     [] { gr_set_semi_transparency(0, 1); gr_draw_shaded_line(10, 5, 0xFF, 110, 25, 0x555555); }},
    {"rectangle", {0x60000000u | C, vtx(20, 30), xy(40, 20)},
     [] { gr_set_semi_transparency(0, 1); gr_draw_flat_rect(30, 35, 40, 20, c15(C)); }},
    {"rectangle width is clamped", {0x60000000u | C, vtx(0, 0), xy(0x500, 3)},
     [] { gr_set_semi_transparency(0, 1); gr_draw_flat_rect(10, 5, 1023, 3, c15(C)); }},
    {"textured rectangle with the current page", {0x64808080u, vtx(20, 30), tex(3, 4, kClut), xy(40, 20)},
     [] {
         gr_set_color_modulation(0x80, 0x80, 0x80, 0);
         gr_set_semi_transparency(0, 1);
         // Rectangles carry no page word, so the page is the one 0xE1 set in the preamble.
         gr_draw_textured_rect(30, 35, 40, 20, 3, 4, 64, 100, kPage);
     }},
    {"textured rectangle width is masked", {0x64808080u, vtx(0, 0), tex(0, 0, kClut), xy(0x500, 3)},
     [] {
         gr_set_color_modulation(0x80, 0x80, 0x80, 0);
         gr_set_semi_transparency(0, 1);
         // 0x500 & 0x3FF = 0x100. The flat rectangle above clamps the same width to 1023 instead,
         // so the two kinds must not share one size rule.
         gr_draw_textured_rect(10, 5, 0x100, 3, 0, 0, 64, 100, kPage);
     }},
    {"dot", {0x68000000u | C, vtx(3, 4)},
     [] { gr_set_semi_transparency(0, 1); gr_draw_flat_rect(13, 9, 1, 1, c15(C)); }},
    {"8x8 and 16x16 sprites", {0x70000000u | C, vtx(3, 4), 0x7A000000u | C, vtx(40, 4)},
     [] {
         gr_set_semi_transparency(0, 1);
         gr_draw_flat_rect(13, 9, 8, 8, c15(C));
         // Bit 1 of command 0x7A turns blending on for the second sprite alone, so the state must
         // be set again between two packets of one stream.
         gr_set_semi_transparency(1, 1);
         gr_draw_flat_rect(50, 9, 16, 16, c15(C));
     }},
    {"textured dot and sprites",
     {0x6C808080u, vtx(3, 4), tex(1, 2, kClut), 0x74808080u, vtx(20, 4), tex(5, 6, kClut), 0x7D808080u, vtx(40, 4),
      tex(7, 8, kClut)},
     [] {
         gr_set_color_modulation(0x80, 0x80, 0x80, 0);
         gr_set_semi_transparency(0, 1);
         gr_draw_textured_rect(13, 9, 1, 1, 1, 2, 64, 100, kPage);
         gr_draw_textured_rect(30, 9, 8, 8, 5, 6, 64, 100, kPage);
         // Command 0x7D has bit 0 set, so this sprite is raw while the two before it are
         // modulated.
         gr_set_color_modulation(0x80, 0x80, 0x80, 1);
         gr_draw_textured_rect(50, 9, 16, 16, 7, 8, 64, 100, kPage);
     }},
    {"0xE1 bit 12 mirrors textured rectangles in x, from one texel right of u",
     {0xE1001000u | kPage, 0x64808080u, vtx(20, 30), tex(3, 4, kClut), xy(40, 20), 0x74808080u, vtx(100, 4),
      tex(50, 6, kClut)},
     [] {
         gr_set_color_modulation(0x80, 0x80, 0x80, 0);
         gr_set_semi_transparency(0, 1);
         // u starts at 3 + 1 = 4 and runs down 40 texels to -36, while v runs forward from 4 to
         // 24. The end value may be negative, so it must not be masked to a byte beforehand. The
         // sprite after it shows that the flip stays in force until the next 0xE1.
         gr_draw_textured_rect_scaled(30, 35, 40, 20, 4, 4, 4 - 40, 24, 64, 100, kPage);
         gr_draw_textured_rect_scaled(110, 9, 8, 8, 51, 6, 43, 14, 64, 100, kPage);
     }},
    {"0xE1 bit 13 mirrors them in y, both bits in both",
     {0xE1002000u | kPage, 0x7C808080u, vtx(20, 30), tex(3, 40, kClut), 0xE1003000u | kPage, 0x64808080u,
      vtx(60, 30), tex(70, 80, kClut), xy(5, 7)},
     [] {
         gr_set_color_modulation(0x80, 0x80, 0x80, 0);
         gr_set_semi_transparency(0, 1);
         // Mirroring in y has no one-texel shift: v runs from 40 down to 40 - 16 = 24. With both
         // bits set, x still starts one to the right (71 down to 66) and y at v itself (80 down to
         // 73).
         gr_draw_textured_rect_scaled(30, 35, 16, 16, 3, 40, 19, 24, 64, 100, kPage);
         gr_draw_textured_rect_scaled(70, 35, 5, 7, 71, 80, 66, 73, 64, 100, kPage);
     }},
    {"flip bits leave textured polygons alone",
     {0xE1003000u | kPage, 0x2C808080u, vtx(0, 0), tex(0, 0, kClut), vtx(32, 0), tex(32, 0, kPage), vtx(0, 16),
      tex(0, 16), vtx(32, 16), tex(32, 16), 0x24808080u, vtx(50, 0), tex(0, 0, kClut), vtx(90, 0),
      tex(40, 0, kPage), vtx(50, 30), tex(0, 30)},
     [] {
         gr_set_color_modulation(0x80, 0x80, 0x80, 0);
         gr_set_semi_transparency(0, 1);
         // Both flip bits are on, yet the texels run forward and the quad still matches the plain
         // rectangle call.
         gr_draw_textured_rect(10, 5, 32, 16, 0, 0, 64, 100, kPage);
         gr_draw_textured_triangle(60, 5, 0, 0, 100, 5, 40, 0, 60, 35, 0, 30, 64, 100, kPage);
     }},
    {"VRAM copy", {0x80000000u, xy(0, 0), xy(300, 200), xy(64, 32)}, [] { gr_copy_rect(0, 0, 300, 200, 64, 32); }},
    {"VRAM copy of size 0 is the whole VRAM", {0x80000000u, xy(5, 7), xy(9, 11), 0},
     [] { gr_copy_rect(5, 7, 9, 11, 1024, 512); }},
    {"upload", {0xA0000000u, xy(600, 300), xy(3, 2), 0x00010002u, 0x00030004u, 0x00050006u},
     [] {
         // The low half of each word is the left pixel, so 0x00010002 stores 2 and then 1.
         const uint16_t px[6] = {2, 1, 4, 3, 6, 5};
         gr_vram_transfer_in(600, 300, 3, 2, px);
     }},
};

// Adds nothing to the fixture; it gives the table-driven tests a suite name of their own.
class GpuStreamCases : public GpuCoreTest {};

// Runs each case twice from the same start, once as words and once as direct calls, and compares
// VRAM hashes. Reset, pattern and preamble must be the same and in the same order both times, or
// the hashes could differ for reasons other than the drawing.
TEST_F(GpuStreamCases, EveryFamilyDrawsWhatItsWordsSay) {
    uint64_t background = 0;
    for (const Case& c : kCases) {
        gpu_reset_state(1);
        fill_pattern();
        gp0(kPreamble);
        // Taken after the preamble and before the packet, so it is the picture that a dropped
        // primitive must leave behind.
        background = vram_hash();
        gp0(c.words);
        const uint64_t streamed = vram_hash();

        gpu_reset_state(1);
        fill_pattern();
        gp0(kPreamble);
        c.reference();
        const uint64_t expected = vram_hash();
        EXPECT_EQ(streamed, expected) << c.name;
        // Without this check, a case whose reference draws nothing visible would pass as long as
        // the stream drew nothing either.
        if (c.draws) EXPECT_NE(expected, background) << c.name << ": the case must draw something";
        else EXPECT_EQ(streamed, background) << c.name;
        // Bit 27 is up while a VRAM read is pending. No case starts one, so a set bit means a word
        // was decoded as the wrong command.
        EXPECT_EQ(gpu_read_gpustat() & (1u << 27), 0u) << c.name;
    }
}

// A command word after each case proves the FIFO is idle again.
TEST_F(GpuStreamCases, FifoIsIdleAfterEveryPacket) {
    for (const Case& c : kCases) {
        gpu_reset_state(1);
        gp0(c.words);
        // Bits 0 to 10 of 0xE1 show up in GPUSTAT. If the packet were still waiting for words,
        // this one would be swallowed as an operand and the page bits would not become 5.
        gp0({0xE1000005u});
        EXPECT_EQ(gpu_read_gpustat() & 0x7FFu, 5u) << c.name;
    }
}

TEST_F(GpuCoreTest, UploadOfOddLengthDropsTheLastHighHalf) {
    // Three pixels need two words, and the 0x4444 left over must go nowhere.
    gp0({0xA0000000u, xy(10, 20), xy(3, 1), 0x22221111u, 0x44443333u});
    EXPECT_EQ(vram[20 * 1024 + 10], 0x1111u);
    EXPECT_EQ(vram[20 * 1024 + 11], 0x2222u);
    EXPECT_EQ(vram[20 * 1024 + 12], 0x3333u);
    // Relies on the fixture starting with VRAM at zero here.
    EXPECT_EQ(vram[20 * 1024 + 13], 0u);
    gp0({0xE1000003u});  // a command again, not pixel data
    EXPECT_EQ(gpu_read_gpustat() & 0xFu, 3u);
}

TEST_F(GpuCoreTest, UploadWrapsAtTheRightEdgeAndSizeZeroMeansFull) {
    // Columns 1024 and 1025 wrap to 0 and 1 of the same row 5, not to row 6.
    gp0({0xA0000000u, xy(1022, 5), xy(4, 1), 0x00020001u, 0x00040003u});
    EXPECT_EQ(vram[5 * 1024 + 1022], 1u);
    EXPECT_EQ(vram[5 * 1024 + 1023], 2u);
    EXPECT_EQ(vram[5 * 1024 + 0], 3u);
    EXPECT_EQ(vram[5 * 1024 + 1], 4u);

    gp0({0xA0000000u, xy(0, 100), xy(0, 1)});  // 1024 x 1: 512 words
    // 511 words fill columns 0 to 1021. The last word goes in separately with different halves, so
    // the end of the row can be checked exactly.
    for (int i = 0; i < 511; ++i) gpu_write_gp0(0x00070007u);
    gpu_write_gp0(0x00090008u);
    EXPECT_EQ(vram[100 * 1024 + 1022], 8u);
    EXPECT_EQ(vram[100 * 1024 + 1023], 9u);
    // Acts as a command only if the upload ended after exactly 512 words.
    gp0({0xE1000002u});
    EXPECT_EQ(gpu_read_gpustat() & 0xFu, 2u);
}

TEST_F(GpuCoreTest, UploadMaskBits) {
    vram[0] = 0x8001u;
    vram[1] = 0x0001u;
    // Bit 1 of 0xE6 protects pixels that have bit 15 set. The protected pixel still uses up its
    // half word: 0x5678 is discarded and 0x1234 lands in the second pixel, not the first.
    gp0({0xE6000002u, 0xA0000000u, xy(0, 0), xy(2, 1), 0x12345678u});  // check mask
    EXPECT_EQ(vram[0], 0x8001u) << "a masked pixel survives";
    EXPECT_EQ(vram[1], 0x1234u);
    // 0xE6 replaces both mask bits, so the check is off again and bit 0 now forces bit 15 on: 1 is
    // stored as 0x8001.
    gp0({0xE6000001u, 0xA0000000u, xy(0, 1), xy(2, 1), 0x00020001u});  // set mask
    EXPECT_EQ(vram[1024], 0x8001u);
    EXPECT_EQ(vram[1025], 0x8002u);
}

TEST_F(GpuCoreTest, Gp1CancelLeavesStoredPixelsAndReturnsToCommands) {
    // 4 by 4 pixels need eight words and only one is sent, so the upload is still open when the
    // cancel arrives. The first pixel must already be in VRAM, which rules out holding pixels back
    // until the transfer completes.
    gp0({0xA0000000u, xy(0, 0), xy(4, 4), 0x00020001u});
    gp1({0x01000000u});
    EXPECT_EQ(vram[0], 1u);
    gp0({0xE1000009u});
    EXPECT_EQ(gpu_read_gpustat() & 0xFu, 9u);
}

TEST_F(GpuCoreTest, DownloadThroughGpureadEndsAfterItsPixels) {
    vram[50 * 1024 + 7] = 0x1111u;
    vram[50 * 1024 + 8] = 0x2222u;
    vram[50 * 1024 + 9] = 0x3333u;
    // Outside the 3-pixel rectangle, but it supplies the high half of the second word.
    vram[50 * 1024 + 10] = 0x4444u;
    gp0({0xC0000000u, xy(7, 50), xy(3, 1)});
    EXPECT_NE(gpu_read_gpustat() & (1u << 27), 0u);
    EXPECT_EQ(gpu_read_gpuread(), 0x22221111u);
    EXPECT_EQ(gpu_read_gpuread(), 0x44443333u);
    EXPECT_EQ(gpu_read_gpustat() & (1u << 27), 0u);
    EXPECT_EQ(gpu_read_gpuread(), 0x44443333u) << "the latch repeats the last word";
    EXPECT_GE(gpu_get_c0_count(), 1);
    uint16_t x, y, w, h;
    uint32_t w0, w1, words;
    // The newest entry is the last index, because the history may hold downloads from earlier
    // tests. The null pointers skip fields this test does not check.
    ASSERT_EQ(gpu_get_c0_history(gpu_get_c0_count() - 1, &x, &y, &w, &h, nullptr, nullptr, nullptr, &w0, &w1, &words), 1);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(w0, 0x22221111u);
    EXPECT_EQ(w1, 0x44443333u);
    // GPUREAD was read three times, but the repeated latch value is not counted as a transferred
    // word.
    EXPECT_EQ(words, 2u);
}

// A transfer of an odd number of pixels: its last word's high half is the
// pixel right of the last one, on the last row (the console reads on), as
// 1x1 reads show (0x03FD03FC, not 0x000003FC). Words of odd widths run on
// across rows.
TEST_F(GpuCoreTest, OddPixelCountsEndWithTheNextPixelOfTheLastRow) {
    struct Case {
        int x, y, w, h;
        std::vector<uint32_t> words;
    };
    // Pixel (x, y) holds x + 0x400 y + 0x3FC - 0x400 * 20 for y 20..23.
    auto px = [](int x, int y) { return (uint32_t)((0x3FC + x - 300 + 0x400 * (y - 20)) & 0xFFFF); };
    // In the 3x3 case nine pixels make five words: the second joins (302, 20) with (300, 21),
    // since rows run on without padding, and the fifth ends with (303, 22), right of the
    // rectangle.
    const Case cases[] = {
        {300, 20, 1, 1, {0x03FD03FCu}},
        {300, 20, 3, 1, {px(301, 20) << 16 | px(300, 20), px(303, 20) << 16 | px(302, 20)}},
        {300, 20, 3, 3,
         {px(301, 20) << 16 | px(300, 20), px(300, 21) << 16 | px(302, 20), px(302, 21) << 16 | px(301, 21),
          px(301, 22) << 16 | px(300, 22), px(303, 22) << 16 | px(302, 22)}},
        {300, 20, 2, 2, {px(301, 20) << 16 | px(300, 20), px(301, 21) << 16 | px(300, 21)}},
        // At the right edge of VRAM the next pixel is column 0 of the row.
        {1023, 20, 1, 1, {px(1024, 20) << 16 | px(1023, 20)}},
    };
    for (const Case& c : cases) {
        // Column 0 holds the value of column 1024, so the wrap can be told from reading on in
        // memory. Row 20 has 1744 there and row 21 has 2768. With the plain formula row 21 would
        // hold 1744 in column 0, and a read that ran on into the next row would pass. Row 23 lies
        // below every rectangle, so reading one row too far also gives a different value.
        for (int y = 20; y < 24; ++y)
            for (int x = 0; x < 1024; ++x) vram[y * 1024 + x] = (uint16_t)px(x == 0 ? 1024 : x, y);
        gp0({0xC0000000u, xy(c.x, c.y), xy(c.w, c.h)});
        for (size_t i = 0; i < c.words.size(); ++i)
            EXPECT_EQ(gpu_read_gpuread(), c.words[i]) << c.w << "x" << c.h << " at " << c.x << ", word " << i;
        EXPECT_EQ(gpu_read_gpustat() & (1u << 27), 0u) << c.w << "x" << c.h << ": the transfer ends";
    }
}

TEST_F(GpuCoreTest, UploadThenDownloadRoundTrip) {
    // Wraps both ways: columns 1000 to 1039 pass 1023 and rows 510 to 514 pass 511. 40 * 5 = 200
    // pixels are 100 words.
    std::vector<uint32_t> words = {0xA0000000u, xy(1000, 510), xy(40, 5)};
    for (uint32_t i = 0; i < 100; ++i) words.push_back(i * 0x00010001u + 0x12340000u);
    gp0(words);
    gp0({0xC0000000u, xy(1000, 510), xy(40, 5)});
    for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(gpu_read_gpuread(), words[3 + i]) << i;
    // Column 5 of row 511 is the 30th pixel of the second row, so its index is 40 + 29 = 69. That
    // is the high half of word 34, hence 0x1234 + 34.
    EXPECT_EQ(vram[511 * 1024 + 5], 0x1234u + 34u) << "rows wrap at 512, columns at 1024";
}

TEST_F(GpuCoreTest, CountersByFamily) {
    uint64_t nop0, fill0, draw0, env0, copy0;
    // The counters keep running between tests, so only differences from this snapshot can be
    // checked.
    gpu_get_gp0_stats(&nop0, &fill0, &draw0, &env0, &copy0);
    const uint32_t e1 = gpu_get_opcode_count(0xE1);
    // Operands must not count as commands: the zeros after the fill and the copy leave the
    // no-operation count at 1. The whole polyline is one draw, and 0xE7 and 0xFF add to none of
    // the five counters.
    gp0({0x00000000u, 0x02000000u, 0, 0, 0xE1000000u, 0x48000000u, vtx(0, 0), vtx(1, 1), 0x55555555u,
         0x80000000u, 0, 0, xy(1, 1), 0xE7000000u, 0xFF000000u});
    uint64_t nop, fill, draw, env, copy;
    gpu_get_gp0_stats(&nop, &fill, &draw, &env, &copy);
    EXPECT_EQ(nop - nop0, 1u);
    EXPECT_EQ(fill - fill0, 1u);
    EXPECT_EQ(draw - draw0, 1u);
    EXPECT_EQ(env - env0, 1u);
    EXPECT_EQ(copy - copy0, 1u);
    EXPECT_EQ(gpu_get_opcode_count(0xE1) - e1, 1u);
}

TEST_F(GpuCoreTest, UploadHistoryRecordsFirstWords) {
    const int before = gpu_get_a0_count();
    // 2 by 3 pixels are three words; the history keeps the first two and the total.
    gp0({0xA0000000u, xy(1, 2), xy(2, 3), 0xAu, 0xBu, 0xCu});
    if (before >= 128) GTEST_SKIP() << "history already full in this process";
    ASSERT_EQ(gpu_get_a0_count(), before + 1);
    uint16_t x, y, w, h;
    uint32_t w0, w1, n;
    ASSERT_EQ(gpu_get_a0_history(before, &x, &y, &w, &h, &w0, &w1, &n), 1);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(w0, 0xAu);
    EXPECT_EQ(w1, 0xBu);
    EXPECT_EQ(n, 3u);
    // An index equal to the count is past the end and must return 0.
    EXPECT_EQ(gpu_get_a0_history(before + 1, &x, &y, &w, &h, &w0, &w1, &n), 0);
}

// ---- fatal commands: one crash line and exit code 1 ----

std::string crash_line() {
    // Reads the whole file, so a caller comparing for equality also notices extra lines. If the
    // file cannot be opened the result is an empty string.
    std::ifstream in(psx_exe_relative("psx_crash.txt"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One fatal stream: gp1 picks the port the words go to, and line is the message without its
// newline.
struct Fatal {
    bool gp1;
    std::vector<uint32_t> words;
    const char* line;
};

TEST(GpuCoreFatal, UnknownAndUnimplementedCommandsHaltWithTheirLine) {
    // In this style the child process runs the test binary afresh instead of carrying on from a
    // fork, so it does not depend on state left by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The last row shows that GP1 decodes six bits of the command byte: 0xE0 & 0x3F = 0x20, while
    // the word is printed unchanged.
    const Fatal cases[] = {
        {false, {0xF0123456u}, "GPU GP0 unknown command 0xF0 (word 0xF0123456)"},
        {false, {0xFE000000u}, "GPU GP0 unknown command 0xFE (word 0xFE000000)"},
        {false, {0x1F000000u}, "GPU GP0 unimplemented command 0x1F (word 0x1F000000)"},
        {true, {0x09000000u}, "GPU GP1 unknown command 0x09 (word 0x09000000)"},
        {true, {0x20000001u}, "GPU GP1 unknown command 0x20 (word 0x20000001)"},
        {true, {0xE0000000u}, "GPU GP1 unknown command 0x20 (word 0xE0000000)"},
    };
    for (const Fatal& f : cases) {
        // The halt happens in the child, so gpu_init has to run inside the statement. The message
        // is matched against the child's stderr; the parent then reads the file the child left.
        EXPECT_EXIT(
            {
                gpu_init();
                for (uint32_t w : f.words) f.gp1 ? gpu_write_gp1(w) : gpu_write_gp0(w);
            },
            ::testing::ExitedWithCode(1), ::testing::HasSubstr(f.line));
        // Equality over six cases in a row means that each halt replaces the file instead of
        // adding to it.
        EXPECT_EQ(crash_line(), std::string(f.line) + "\n");
    }
}

TEST_F(GpuCoreTest, AcceptedNoOperations) {
    // Each of the first five must take exactly one word; if one waited for operands, the closing
    // 0xE1 would not reach the page bits.
    gp0({0xFF000000u, 0xE7000000u, 0xE0000000u, 0x03000000u, 0x1E000000u, 0xE1000001u});
    EXPECT_EQ(gpu_read_gpustat() & 0xFu, 1u);
    // Four vertices of colour, position and texel are 12 words, the first colour being part of the
    // command word. A polyline has no fixed length and gives -1, and an unknown command gives 0,
    // so callers must handle both before using the result as a length.
    EXPECT_EQ(gpu_gp0_command_word_count(0x3C), 12);
    EXPECT_EQ(gpu_gp0_command_word_count(0x4A), -1);
    EXPECT_EQ(gpu_gp0_command_word_count(0xF5), 0);
}

}  // namespace
