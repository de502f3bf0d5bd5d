// The GPU snapshot record: byte-identical round trips (also in the middle
// of a packet, an upload, a download and a polyline, and with a palette
// cached that VRAM no longer holds), refusal of records of the wrong size
// or with out-of-range state, older records of the registers alone, the
// hold-word forms, the text form and the render-pass checkpoint hash.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gpu_core_support.h"

using namespace gputest;

namespace {

std::vector<uint8_t> save() {
    std::vector<uint8_t> r(gpu_snapshot_bytes());
    EXPECT_EQ(gpu_snapshot_write(r.data()), 1);
    return r;
}

void put32(std::vector<uint8_t>& r, size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) r[off + i] = (uint8_t)(v >> (8 * i));
}
void put16(std::vector<uint8_t>& r, size_t off, uint16_t v) {
    r[off] = (uint8_t)v;
    r[off + 1] = (uint8_t)(v >> 8);
}
uint32_t get32(const std::vector<uint8_t>& r, size_t off) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= (uint32_t)r[off + i] << (8 * i);
    return v;
}

// The palette cache's word after the registers, its entries after it; the
// three 24-bit presentation words end the record (the hold word second).
constexpr size_t kPaletteWord = 276, kEntries = 280;
size_t hold_word(const std::vector<uint8_t>& r) { return r.size() - 8; }

// A 4-bit page at x 512 whose first texels are indices 0..15, and a sprite
// of them with its palette at (64, 100).
constexpr uint32_t kClut64_100 = (100u << 6) | (64u / 16);
const std::vector<uint32_t> kPaletteSprite = {0xE1000008u, 0x65808080u, vtx(200, 300), (kClut64_100 << 16), xy(16, 1)};

void set_palette_page() {
    for (int i = 0; i < 4; ++i) vram[512 + i] = (uint16_t)(0x3210u + 0x4444u * i);
    for (int i = 0; i < 16; ++i) vram[100 * 1024 + 64 + i] = (uint16_t)(0x0421u * (i + 1));
}

TEST_F(GpuCoreTest, RecordLayout) {
    EXPECT_EQ(gpu_snapshot_bytes(), 804u);
    gp0({0xE1000123u, 0xE5000000u | 0x7F8u | (3u << 11)});
    gp1({0x05000000u | 320u | (16u << 10)});
    gpu_set_gp0_source(0x800A0000u);
    gp0({0x28000000u, vtx(1, 2)});
    const auto r = save();
    EXPECT_EQ(get32(r, 0), 3u) << "texpage_x";
    EXPECT_EQ(get32(r, 64), 0xFFFFFFF8u) << "draw_offset_x";
    EXPECT_EQ(get32(r, 112), 320u) << "display_area_x";
    EXPECT_EQ(get32(r, 140), 1u) << "gp0_state collecting";
    EXPECT_EQ(get32(r, 144), 0x28000000u);
    EXPECT_EQ(get32(r, 148), vtx(1, 2));
    EXPECT_EQ(get32(r, 208), 2u);
    EXPECT_EQ(get32(r, 212), 5u);
    EXPECT_EQ(get32(r, 220), 0x800A0000u) << "gp0_cmd_source_addr";
    EXPECT_EQ(get32(r, hold_word(r)) & 0x200u, 0x200u) << "hold word marker";
    EXPECT_EQ(get32(r, kPaletteWord), 0u) << "no palette cached after a reset";
    // The palette cache after a 4-bit sprite: its word, then the entries.
    gp1({0x01000000u});  // the quad's words dropped
    gp0({0xE1000000u, 0xE3000000u, 0xE4000000u | 1023u | (511u << 10)});
    set_palette_page();
    gp0(kPaletteSprite);
    const auto p = save();
    EXPECT_EQ(get32(p, kPaletteWord), 1u | (64u << 2) | (100u << 12)) << "4-bit palette at (64, 100)";
    EXPECT_EQ(p[kEntries] | (p[kEntries + 1] << 8), 0x0421);
    EXPECT_EQ(p[kEntries + 30] | (p[kEntries + 31] << 8), 0x0421 * 16) << "entry 15";
}

// Save in the middle of each kind of stream, finish it, and compare with
// the same stream restored from the record into a GPU that did other work.
struct Midway {
    const char* name;
    std::vector<uint32_t> head, tail;
    int gpuread_words;
};

const Midway kMidway[] = {
    {"packet", {0xE5000000u | 4u, 0x30FF0000u, vtx(0, 0), 0x0000FF00u},
     {vtx(90, 10), 0x000000FFu, vtx(40, 90)}, 0},
    {"upload", {0xA0000000u, xy(500, 200), xy(5, 5), 0x11112222u, 0x33334444u},
     std::vector<uint32_t>(11, 0x55556666u), 0},
    {"flat polyline", {0x4A00FF00u, vtx(0, 0), vtx(50, 5)}, {vtx(60, 70), 0x55555555u}, 0},
    {"shaded polyline", {0x5800FF00u, vtx(0, 0), 0x000000FFu}, {vtx(50, 70), 0x00FF0000u, vtx(5, 90), 0x55555555u}, 0},
    // Colours whose low three bits per channel change the line's pixels.
    {"shaded polyline with 8-bit colours", {0x58000007u, vtx(0, 0), 0x000706F9u},
     {vtx(50, 70), 0x00F90301u, vtx(5, 90), 0x55555555u}, 0},
    {"rectangle flip bits", {0xE1003108u}, {0x64808080u, vtx(10, 10), 0x00001020u, xy(30, 20)}, 0},
    {"download", {0xC0000000u, xy(0, 0), xy(16, 2)}, {}, 16},
    // The palette is cached, then its VRAM row is filled: the sprite after
    // the load must draw the cached colours.
    {"cached palette", {0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0x65808080u, vtx(200, 300),
                        (kClut64_100 << 16) | 0, xy(16, 1), 0x02FFFFFFu, xy(64, 100), xy(16, 1)},
     {0x65808080u, vtx(200, 310), (kClut64_100 << 16), xy(16, 1)}, 0},
};

TEST_F(GpuCoreTest, RoundTripsMidStreamAreByteIdentical) {
    for (const Midway& m : kMidway) {
        gpu_reset_state(1);
        fill_pattern();
        set_palette_page();
        gp0({0xE1000008u, 0xE3000000u, 0xE4000000u | 1023u | (511u << 10)});
        gp0(m.head);
        if (m.gpuread_words) gpu_read_gpuread();
        const auto rec = save();
        const std::vector<uint16_t> vram_at_save(vram, vram + PSX_VRAM_WIDTH * PSX_VRAM_HEIGHT);
        gp0(m.tail);
        std::vector<uint32_t> read_a;
        for (int i = 1; i < m.gpuread_words; ++i) read_a.push_back(gpu_read_gpuread());
        const uint64_t finished = vram_hash();
        const auto end_a = save();

        gpu_reset_state(1);
        fill_pattern();
        gp0({0xE1000007u, 0xE3000000u | 100u, 0x60FFFFFFu, vtx(0, 0), xy(8, 8)});  // unrelated state
        std::memcpy(vram, vram_at_save.data(), sizeof vram);  // the save state's VRAM section
        ASSERT_EQ(gpu_snapshot_read(rec.data(), rec.size()), 1) << m.name;
        EXPECT_EQ(save(), rec) << m.name << ": save, load, save";
        gp0(m.tail);
        std::vector<uint32_t> read_b;
        for (int i = 1; i < m.gpuread_words; ++i) read_b.push_back(gpu_read_gpuread());
        EXPECT_EQ(vram_hash(), finished) << m.name;
        EXPECT_EQ(read_b, read_a) << m.name;
        EXPECT_EQ(save(), end_a) << m.name;
    }
}

TEST_F(GpuCoreTest, FlipBitsAndPolylineColoursShareWords) {
    // Texture disable, x flip and y flip as bits 0-2 of the word at 24.
    gp0({0xE1003800u});
    EXPECT_EQ(get32(save(), 24), 7u);
    gp0({0xE1001000u});
    EXPECT_EQ(get32(save(), 24), 2u);
    // A shaded polyline: the 15-bit colours at 224 and 234, the low bits
    // of their channels above the blending bit at 236.
    gp0({0x5A0305FFu, vtx(0, 0), 0x00F90701u});
    const auto r = save();
    EXPECT_EQ(r[224] | (r[225] << 8), 0x1Fu << 10) << "0xF90701 as 15 bits";
    EXPECT_EQ(r[234] | (r[235] << 8), 0x1Fu) << "0x0305FF as 15 bits";
    const uint32_t low_now = 1u | (7u << 3) | (1u << 6), low_prev = 7u | (5u << 3) | (3u << 6);
    EXPECT_EQ(get32(r, 236), 1u | (low_now << 8) | (low_prev << 17));
}

TEST_F(GpuCoreTest, WrongSizeIsRefusedAndChangesNothing) {
    gp0({0xE1000005u});
    const auto before = save();
    std::vector<uint8_t> other(before.size() + 1, 0);
    for (const size_t n : {(size_t)287, (size_t)289, before.size() - 1, before.size() + 1})
        EXPECT_EQ(gpu_snapshot_read(other.data(), n), 0) << n;
    EXPECT_EQ(save(), before);
}

// A record of the registers alone, as states saved before the palette
// cache hold: it loads, and the cache is empty after it, so the next
// textured primitive loads its palette from VRAM.
TEST_F(GpuCoreTest, RegistersAloneLoadWithThePaletteCacheEmpty) {
    gp0({0xE1000000u, 0xE3000000u, 0xE4000000u | 1023u | (511u << 10)});
    set_palette_page();
    gp0(kPaletteSprite);
    const auto full = save();
    ASSERT_NE(get32(full, kPaletteWord), 0u);
    gp0({0x02FFFFFFu, xy(64, 100), xy(16, 1)});  // the palette row white
    gp0({0xE5000000u | 7u});
    // The registers, then the presentation words, without the cache.
    std::vector<uint8_t> old(full.begin(), full.begin() + kPaletteWord);
    old.insert(old.end(), full.end() - 12, full.end());
    ASSERT_EQ(old.size(), 288u);
    EXPECT_EQ(gpu_snapshot_validate(old.data(), old.size()), 1);
    ASSERT_EQ(gpu_snapshot_read(old.data(), old.size()), 1);
    const auto loaded = save();
    EXPECT_TRUE(std::equal(old.begin(), old.begin() + kPaletteWord, loaded.begin()) &&
                std::equal(old.end() - 12, old.end(), loaded.end() - 12))
        << "the registers as the record has them";
    EXPECT_EQ(get32(loaded, kPaletteWord), 0u) << "no palette cached";
    gp0({0x65808080u, vtx(200, 310), (kClut64_100 << 16), xy(16, 1)});
    EXPECT_EQ(vram[310 * 1024 + 200], 0x7FFFu) << "the palette loaded anew, from the white row";
}

struct Corruption {
    const char* name;
    void (*apply)(std::vector<uint8_t>&);
};

const Corruption kCorruptions[] = {
    {"state 5", [](std::vector<uint8_t>& r) { put32(r, 140, 5); }},
    {"negative state", [](std::vector<uint8_t>& r) { put32(r, 140, 0xFFFFFFFFu); }},
    {"collected past the buffer", [](std::vector<uint8_t>& r) { put32(r, 140, 1); put32(r, 208, 40); put32(r, 212, 50); }},
    {"needed past the buffer", [](std::vector<uint8_t>& r) { put32(r, 140, 1); put32(r, 208, 1); put32(r, 212, 17); }},
    {"collected equals needed", [](std::vector<uint8_t>& r) { put32(r, 140, 1); put32(r, 208, 4); put32(r, 212, 4); }},
    {"collected 0 in a command", [](std::vector<uint8_t>& r) { put32(r, 140, 1); put32(r, 208, 0); put32(r, 212, 4); }},
    {"upload width 0", [](std::vector<uint8_t>& r) { put32(r, 140, 2); put16(r, 248, 0); put16(r, 250, 1); put32(r, 256, 1); }},
    {"upload x out of VRAM", [](std::vector<uint8_t>& r) {
         put32(r, 140, 2); put16(r, 244, 5000); put16(r, 248, 4); put16(r, 250, 4); put32(r, 256, 8); }},
    {"upload column past its width", [](std::vector<uint8_t>& r) {
         put32(r, 140, 2); put16(r, 248, 4); put16(r, 250, 4); put16(r, 252, 4); put32(r, 256, 8); }},
    {"upload words beyond the rectangle", [](std::vector<uint8_t>& r) {
         put32(r, 140, 2); put16(r, 248, 4); put16(r, 250, 4); put32(r, 256, 9); }},
    {"download height 0", [](std::vector<uint8_t>& r) { put32(r, 260, 1); put16(r, 268, 4); put16(r, 270, 0); }},
    {"download row past its height", [](std::vector<uint8_t>& r) {
         put32(r, 260, 1); put16(r, 268, 4); put16(r, 270, 2); put16(r, 274, 2); }},
    {"download flag 2", [](std::vector<uint8_t>& r) { put32(r, 260, 2); }},
    {"polyline phase 7", [](std::vector<uint8_t>& r) { put32(r, 140, 4); put32(r, 240, 7); }},
    // Geometry GP0/GP1 cannot set: each would overflow the arithmetic on it.
    {"vertical display start 2^31-1", [](std::vector<uint8_t>& r) { put32(r, 128, 0x7FFFFFFFu); }},
    {"vertical display end 1024", [](std::vector<uint8_t>& r) { put32(r, 132, 1024); }},
    {"horizontal display start negative", [](std::vector<uint8_t>& r) { put32(r, 120, 0xFFFFFFFFu); }},
    {"horizontal display end 4096", [](std::vector<uint8_t>& r) { put32(r, 124, 4096); }},
    {"draw offset x -2^31", [](std::vector<uint8_t>& r) { put32(r, 64, 0x80000000u); }},
    {"draw offset y 1024", [](std::vector<uint8_t>& r) { put32(r, 68, 1024); }},
    {"draw offset x -1025", [](std::vector<uint8_t>& r) { put32(r, 64, (uint32_t)-1025); }},
    {"draw area right 1024", [](std::vector<uint8_t>& r) { put32(r, 56, 1024); }},
    {"draw area top negative", [](std::vector<uint8_t>& r) { put32(r, 52, 0xFFFFFFFFu); }},
    {"display start x 1024", [](std::vector<uint8_t>& r) { put32(r, 112, 1024); }},
    {"display start y 512", [](std::vector<uint8_t>& r) { put32(r, 116, 512); }},
    {"polyline vertex x 2^31-1", [](std::vector<uint8_t>& r) {
         put32(r, 140, 3); put32(r, 240, 1); put32(r, 226, 0x7FFFFFFFu); }},
    {"polyline vertex y -2049", [](std::vector<uint8_t>& r) { put32(r, 230, (uint32_t)-2049); }},
    {"24-bit upload edge 1025", [](std::vector<uint8_t>& r) { put32(r, r.size() - 12, 1025); }},
    {"24-bit display height negative", [](std::vector<uint8_t>& r) { put32(r, r.size() - 4, 0xFFFFFFFFu); }},
    // Only a command GP0 collects, with its own length, can be half-received.
    {"collecting 5 words of a 4-word command", [](std::vector<uint8_t>& r) { put32(r, 212, 5); }},
    {"collecting a polyline command", [](std::vector<uint8_t>& r) { put32(r, 144, 0x48000000u); }},
    // Bits of packed words that no register keeps would not save back.
    {"texture-disable word above the flip bits", [](std::vector<uint8_t>& r) { put32(r, 24, 8); }},
    {"polyline colour bit 15", [](std::vector<uint8_t>& r) { put16(r, 224, 0x8000); }},
    {"previous polyline colour bit 15", [](std::vector<uint8_t>& r) { put16(r, 234, 0xFFFF); }},
    {"polyline blending word above bit 25", [](std::vector<uint8_t>& r) { put32(r, 236, 1u << 26); }},
    {"polyline blending word bit 1", [](std::vector<uint8_t>& r) { put32(r, 236, 2); }},
    // The palette cache's word: no bits above the row, none without a palette.
    {"palette word bit 21", [](std::vector<uint8_t>& r) { put32(r, kPaletteWord, 1u | (1u << 21)); }},
    {"palette position without a palette", [](std::vector<uint8_t>& r) { put32(r, kPaletteWord, 64u << 2); }},
};

// The extremes GP0/GP1 reach load: offsets -1024 and 1023, a polyline
// vertex of -1024 plus the offset -1024, the widest display ranges.
TEST_F(GpuCoreTest, GeometryAtTheEdgesOfItsRangeLoads) {
    gp0({0xE5000000u | 0x400u | (0x3FFu << 11)});  // offset x -1024, y 1023
    gp0({0xE3000000u | 1023u | (1023u << 10), 0xE4000000u | 1023u | (1023u << 10)});
    gp1({0x05000000u | 1023u | (511u << 10), 0x06FFFFFFu, 0x07000000u | 1023u | (1023u << 10)});
    gp0({0xE5000000u | 0x400u | (0x400u << 11)});
    gp0({0x48000000u, vtx(-1024, -1024)});  // polyline, first vertex at -2048, -2048
    const auto edge = save();
    EXPECT_EQ(get32(edge, 226), (uint32_t)-2048);
    gpu_init();
    EXPECT_EQ(gpu_snapshot_read(edge.data(), edge.size()), 1);
    EXPECT_EQ(save(), edge);
    auto top = edge;
    put32(top, 226, 2046);
    put32(top, 230, 2046);
    put32(top, 64, 1023);
    EXPECT_EQ(gpu_snapshot_read(top.data(), top.size()), 1);
}

TEST_F(GpuCoreTest, CorruptRecordsAreRefusedWhole) {
    gp0({0xE1000005u, 0x20000000u, vtx(1, 1)});
    const auto good = save();
    for (const Corruption& c : kCorruptions) {
        auto bad = good;
        put32(bad, 0, 9);  // a field that would change if anything were loaded
        c.apply(bad);
        EXPECT_EQ(gpu_snapshot_read(bad.data(), bad.size()), 0) << c.name;
        EXPECT_EQ(save(), good) << c.name << ": registers unchanged";
    }
    // The same record with sane transfer fields loads.
    auto ok = good;
    put32(ok, 140, 2);
    put16(ok, 248, 4);
    put16(ok, 250, 4);
    put32(ok, 256, 8);
    EXPECT_EQ(gpu_snapshot_read(ok.data(), ok.size()), 1);
}

TEST_F(GpuCoreTest, HoldWordForms) {
    const auto base = save();
    struct {
        uint32_t word;
        int skip;
    } const rows[] = {{0x00000003u, 1}, {0x00000203u, 0}, {0x00000303u, 1}, {0x00000000u, 0}, {0x00000100u, 1}};
    for (const auto& r : rows) {
        auto rec = base;
        put32(rec, hold_word(rec), r.word);
        ASSERT_EQ(gpu_snapshot_read(rec.data(), rec.size()), 1);
        EXPECT_EQ(gpu_depth24_present_hold_tick(), r.skip) << std::hex << r.word;
        const auto saved = save();
        EXPECT_EQ(get32(saved, hold_word(saved)), (r.word & 0xFFu) | ((uint32_t)r.skip << 8) | 0x200u)
            << std::hex << r.word;
    }
}

TEST_F(GpuCoreTest, CosimTextNamesEveryRegister) {
    gp0({0xE5000000u | 0x7F8u});
    char text[8192];
    gpu_cosim_dump(text, sizeof text);
    const std::string s(text);
    EXPECT_NE(s.find(" draw_offset_x fffffff8"), std::string::npos);
    EXPECT_NE(s.find(" gp0_cmd_buf0 e50007f8"), std::string::npos);
    EXPECT_NE(s.find(" gp0_cmd_buf15 00000000"), std::string::npos);
    EXPECT_NE(s.find(" vram_read_row 0\n"), std::string::npos);
    EXPECT_EQ(s.find("s_d24"), std::string::npos);
    char tiny[12];
    gpu_cosim_dump(tiny, sizeof tiny);
    EXPECT_EQ(std::strlen(tiny), sizeof tiny - 1) << "cut at the buffer and terminated";
}

TEST_F(GpuCoreTest, PassCheckpointRestoresTheHash) {
    gp0({0xE1000004u, 0xE3000000u, 0xE4000000u | 500u | (400u << 10)});
    const uint64_t before = gpu_pass_state_hash();
    ASSERT_EQ(gpu_pass_checkpoint_save(), 1);
    gp0(kPaletteSprite);  // a palette cached
    gp0({0xE1000009u, 0xE5000000u | 33u, 0x60FFFFFFu, vtx(3, 3), xy(5, 5), 0x28000000u, vtx(1, 1)});
    gpu_read_gpustat();
    EXPECT_NE(gpu_pass_state_hash(), before);
    const auto during = save();
    ASSERT_NE(get32(during, kPaletteWord), 0u) << "the pass cached a palette";
    ASSERT_EQ(gpu_pass_checkpoint_restore(), 1);
    EXPECT_EQ(gpu_pass_state_hash(), before);
    EXPECT_EQ(get32(save(), kPaletteWord), 0u) << "the cache as it was before the pass";
    EXPECT_EQ(gpu_pass_checkpoint_restore(), 0) << "a checkpoint is consumed";
}

}  // namespace
