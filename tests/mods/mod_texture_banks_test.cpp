// Texture banks, packet arenas and the precision record after a packet.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gpu/gpu_core.h"
#include "gpu/gpu_mod_packets.h"
#include "mods/mod_texture_banks.h"
#include "psx_memory.h"

namespace {

// Shared between resolver and the test that installs it, since a plain function pointer carries no
// state of its own; nothing resets it, so the exact count holds for one run of that test in a
// process.
int g_resolver_calls;
const uint16_t* g_nested;

void resolver(uint16_t bank)
{
    ++g_resolver_calls;
    uint32_t w, h;
    g_nested = mod_texture_bank_pixels(bank, &w, &h); // asks again while resolving
}

TEST(TextureBanks, DefinedBanksNeverChange)
{
    // Eight pixels, enough for a 4 x 2 image; the refused sizes 1025 x 1 and 4 x 513 claim far
    // more, so the size must be judged before any pixel is read.
    std::vector<uint16_t> px(4 * 2, 0x1234);
    EXPECT_EQ(psx_mod_define_texture_bank(0x10000u, 4, 2, px.data()), 0) << "low 16 bits 0";
    EXPECT_EQ(psx_mod_define_texture_bank(7, 1025, 1, px.data()), 0);
    EXPECT_EQ(psx_mod_define_texture_bank(7, 4, 513, px.data()), 0);
    EXPECT_EQ(psx_mod_define_texture_bank(7, 4, 2, nullptr), 0);
    // Just the low 16 bits name a bank: 0x30007 defines bank 7, which the calls below then meet as
    // already defined.
    ASSERT_EQ(psx_mod_define_texture_bank(0x30007u, 4, 2, px.data()), 1);
    EXPECT_EQ(psx_mod_define_texture_bank(7, 4, 2, px.data()), 1) << "identical again";
    std::vector<uint16_t> changed = px;
    changed[5] = 0x4321;
    EXPECT_EQ(psx_mod_define_texture_bank(7, 4, 2, changed.data()), 0);
    // The same eight pixels as 2 x 4 are refused as well, so being identical covers the shape and
    // not just the data.
    EXPECT_EQ(psx_mod_define_texture_bank(7, 2, 4, px.data()), 0);
    uint32_t w = 0, h = 0;
    const uint16_t* p = mod_texture_bank_pixels(7, &w, &h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(p[5], 0x1234) << "the old image stays";
    EXPECT_EQ(mod_texture_bank_pixels(7, nullptr, &h), nullptr);
}

TEST(TextureBanks, TheResolverIsNotCalledAgainWhileItRuns)
{
    psx_mod_set_texture_bank_resolver(resolver);
    // Both start at 9 so that the zeros checked below prove that a failed lookup writes its
    // outputs.
    uint32_t w = 9, h = 9;
    EXPECT_EQ(mod_texture_bank_pixels(99, &w, &h), nullptr);
    EXPECT_EQ(g_resolver_calls, 1);
    EXPECT_EQ(g_nested, nullptr);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(h, 0u);
    // The resolver is process-wide; left in place it would answer lookups of the tests that
    // follow.
    psx_mod_set_texture_bank_resolver(nullptr);
}

TEST(TextureBanks, BatchingNeedsTheSwitchAndAPlainMode)
{
    EXPECT_EQ(mod_texture_bank_batchable(7, 0, 0), 0);
    // The switch answers with its new state as 0 or 1, so 5 comes back as 1.
    EXPECT_EQ(psx_mod_set_texture_bank_batching(5), 1);
    // Of modes 0 to 3 just mode 2 refuses a batch; an excluded draw and an id beyond 16 bits
    // refuse it even in mode 0.
    struct Case {
        uint32_t id;
        int excluded;
        uint32_t mode;
        int want;
    } cases[] = {{7, 0, 0, 1}, {7, 0, 1, 1}, {7, 0, 3, 1}, {7, 0, 2, 0}, {7, 1, 0, 0}, {0x10000, 0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(mod_texture_bank_batchable(c.id, c.excluded, c.mode), c.want) << c.id << " " << c.mode;
    EXPECT_EQ(psx_mod_set_texture_bank_batching(0), 0);
}

// Stores the bit pattern of the float: memcpy turns it into a word without a numeric conversion,
// so 1.0f is written as 0x3F800000.
void put_float(uint32_t at, float f)
{
    uint32_t w;
    std::memcpy(&w, &f, 4);
    psx_host_write_word(at, w);
}

TEST(TextureBanks, PacketsNameTheirBankInsideAnArena)
{
    EXPECT_EQ(psx_mod_alloc_texture_packet_memory(39, 4), 0u);
    const uint32_t arena = psx_mod_alloc_texture_packet_memory(200, 16);
    ASSERT_NE(arena, 0u);
    EXPECT_GE(arena, 0x80800000u);
    // The bank is split over the top bytes of words 3 and 6, low half first: 0xAB and 0x12 give
    // 0x12AB. Word 0 holds the draw command in its top byte.
    uint32_t words[9] = {0x34FFFFFFu, 0, 0, 0xAB000000u, 0, 0, 0x12000000u, 0, 0};
    EXPECT_EQ(mod_texture_packet_bank(arena, words, 9), 0x12AB);
    // Nine words take 36 bytes, so in 200 bytes the last possible start is offset 164; a start at
    // 165 would end at 201.
    EXPECT_EQ(mod_texture_packet_bank(arena + 200 - 36, words, 9), 0x12AB) << "exactly length - 36";
    EXPECT_EQ(mod_texture_packet_bank(arena + 200 - 35, words, 9), 0);
    EXPECT_EQ(mod_texture_packet_bank(arena, words, 8), 0);
    words[0] = 0x38000000u;
    EXPECT_EQ(mod_texture_packet_bank(arena, words, 9), 0) << "not a textured shaded triangle";
    // A textured shaded triangle again, so that the address alone must cause the refusal.
    words[0] = 0x37000000u;
    EXPECT_EQ(mod_texture_packet_bank(0x80100000u, words, 9), 0) << "outside every arena";

    // the precision record: tag, three weights in (0, 1], six positions
    const uint32_t pkt = arena + 8;
    // The tag follows the nine packet words directly. Weights lie at 40, 44 and 48, positions from
    // 52 to 72, so the record ends 76 bytes after the packet's start.
    psx_host_write_word(pkt + 36, 0x48545031u);
    // Weight 1 and positions -2048 and 2048 sit exactly on their limits and must be accepted.
    const float good[9] = {0.5f, 1.0f, 0.25f, -2048.0f, 2048.0f, 1.5f, 2.5f, 3.5f, 4.5f};
    for (int i = 0; i < 9; ++i)
        put_float(pkt + 40 + uint32_t(i) * 4, good[i]);
    float weights[3] = {}, positions[6] = {};
    ASSERT_EQ(mod_texture_packet_precision(pkt, weights, positions), 1);
    EXPECT_EQ(weights[1], 1.0f);
    EXPECT_EQ(positions[0], -2048.0f);
    EXPECT_EQ(positions[5], 4.5f);
    // Each case spoils one float by its index in good: 0 and 2 are weights, 4 and 8 are positions.
    struct Bad {
        int index;
        float value;
    } bad[] = {{0, 0.0f}, {2, 1.01f}, {4, 2048.5f}, {8, -2049.0f}};
    for (const Bad& b : bad) {
        put_float(pkt + 40 + uint32_t(b.index) * 4, b.value);
        EXPECT_EQ(mod_texture_packet_precision(pkt, weights, positions), 0) << b.index << " " << b.value;
        // Put the good value back, or the next case would fail because of this one.
        put_float(pkt + 40 + uint32_t(b.index) * 4, good[b.index]);
    }
    uint32_t nan = 0x7FC00000u;
    // Offset 44 is the second weight. Every ordered comparison with NaN is false, so a check that
    // merely looks for values outside the range would let it through.
    psx_host_write_word(pkt + 44, nan);
    EXPECT_EQ(mod_texture_packet_precision(pkt, weights, positions), 0);
    EXPECT_EQ(mod_texture_packet_precision(arena + 200 - 75, weights, positions), 0) << "past length - 76";
}

// Through the real GPU on the software renderer: a packet the GPU reads from
// a mod's arena names its bank and is dropped (only OpenGL samples banks);
// the same words from elsewhere are the console's triangle.
TEST(TextureBanks, TheGpuAsksTheBankOfTrianglesFromAnArena)
{
    mod_texture_banks_install();
    EXPECT_EQ(g_gpu_mod_packets->packet_bank, mod_texture_packet_bank);
    const uint32_t arena = psx_mod_alloc_texture_packet_memory(64, 16);
    ASSERT_NE(arena, 0u);
    // The mask gives the physical address and 63 is the offset of the arena's last byte. The
    // subtraction is unsigned, so an address below the base wraps to a huge value and one
    // comparison covers both ends.
    EXPECT_LT((arena & 0x1FFFFFFFu) + 63 - g_gpu_mod_packet_base, g_gpu_mod_packet_size) << "the GPU asks about it";
    // Corners (16,16), (96,16) and (48,96). Texture page 0x0100 reads 16-bit texels directly from
    // the VRAM origin, and the top bytes of words 3 and 6 name bank 5.
    const uint32_t tri[9] = {0x34808080u, 0x00100010u, 0u, 0x05808080u, 0x00100060u, 0x01000000u | 0x3F00u,
                             0x00808080u, 0x00600030u, 0x3F3Fu};
    auto drawn = [&](uint32_t source) {
        gpu_init();
        uint16_t* vram = gpu_get_vram();
        // The texture fills the 64 x 64 corner the page points at. Its values run from 0x1234 to
        // 0x1A14, so no texel is 0, which the console would treat as transparent.
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                vram[y * 1024 + x] = uint16_t(0x1234 + x * 31 + y);
        // Opens the drawing area from (0,0) to (1023,511) with no offset, so the corners are VRAM
        // coordinates.
        const uint32_t setup[3] = {0xE3000000u, 0xE4000000u | (511u << 10) | 1023u, 0xE5000000u};
        gpu_write_gp0_words(setup, 3, 0xFFFFFFFFu);
        gpu_write_gp0_words(tri, 9, source);
        // Counts pixels of the triangle's bounding box that differ from what was there before: the
        // texture pattern inside the 64 x 64 corner, 0 elsewhere. The triangle covers about 3200
        // pixels, so 500 leaves wide room for texels that happen to match.
        int n = 0;
        for (uint32_t y = 16; y < 96; ++y)
            for (uint32_t x = 16; x < 96; ++x)
                n += gpu_vram_peek(x, y) != (x < 64 && y < 64 ? uint16_t(0x1234 + x * 31 + y) : 0u);
        return n;
    };
    EXPECT_GT(drawn(0x80100000u), 500);
    EXPECT_EQ(drawn(arena), 0) << "bank 5 in the arena: dropped without OpenGL";
    EXPECT_GT(drawn(arena + 32), 500) << "past length - 36: no bank, the console's triangle";
}

} // namespace
