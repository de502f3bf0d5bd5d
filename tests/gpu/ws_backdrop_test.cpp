// Backdrop columns: the x mapping into the wide picture, the column
// widening modes, and the column sites recognised in guest code and
// widened in the interpreter.
#include <string>
#include <vector>

#include "psx_memory.h"
#include "ws_test_support.h"

using namespace wstest;

namespace {

// Checks how backdrop columns are stretched to cover a wide picture, from the plain arithmetic up
// to guest code run in the interpreter. The fixture sets a native-wide 16:9 view with backdrop
// hooks on, and the tests then change the aspect or the column mode held in a global. Code
// recognition yields a kind, 1 for a first column and 2 for a last one, plus a magnitude, and the
// widening step uses both to move the column outwards.
class WsBackdrop : public WsTest {
protected:
    void SetUp() override {
        WsTest::SetUp();
        gpu_ws_set_full_2d(1);
        gpu_ws_set_auto_hooks(0, 1);
        gpu_ws_configure(16, 9, 0, 0, 2);  // M = 53 on 320 pixels
    }
};

TEST_F(WsBackdrop, XIntoTheWidePicture) {
    EXPECT_EQ(ws_backdrop_x(0), -53);
    EXPECT_EQ(ws_backdrop_x(160), 160);
    EXPECT_EQ(ws_backdrop_x(320), 373);
    EXPECT_EQ(ws_backdrop_x(0x10000 + 160), 160);  // a halfword
    gpu_ws_configure(16, 9, 0, 0, 1);
    // Mode 1 squeezes by 3/4 about the centre 160 instead of stretching: 160 - 120 = 40 and 160 +
    // 120 = 280.
    EXPECT_EQ(ws_backdrop_x(0), 40);
    EXPECT_EQ(ws_backdrop_x(320), 280);
    gpu_ws_configure(4, 3, 0, 0, 0);
    EXPECT_EQ(ws_backdrop_x(0), 0);
}

TEST_F(WsBackdrop, ColumnWideningModes) {
    // In mode -2 the numbers fit magnitude * 53 / 320 rounded up: 6 gives 1 column and 400 gives
    // 67, so 16 becomes 83. A first column stops at 0. Mode -1 opens the range fully, 2 moves by
    // two columns and 0 changes nothing.
    struct Case {
        int32_t mode, value, is_last, magnitude, out;
    } cases[] = {
        {-2, 10, 0, 6, 9},      {-2, 16, 1, 6, 17},   {-2, 0, 0, 6, 0},     {-2, 16, 1, 0, 16},
        {-2, 16, 1, 400, 83},   {-1, 10, 0, 6, 0},    {-1, 16, 1, 6, 0x7FFF}, {2, 10, 0, 6, 8},
        {2, 16, 1, 6, 18},      {0, 10, 0, 6, 10},
    };
    for (const Case& c : cases) {
        g_ws_bd_margin = c.mode;
        EXPECT_EQ(ws_backdrop_value(c.value, c.is_last, c.magnitude), c.out) << c.mode << " " << c.value;
    }
    gpu_ws_set_adaptive_backdrop_preload(1);
    EXPECT_EQ(g_ws_bd_margin, -2);
    gpu_ws_set_auto_hooks(0, 0);
    EXPECT_EQ(ws_backdrop_value(10, 0, 6), 10);
    EXPECT_EQ(psx_ws_backdrop_preload(), 0);
}

TEST_F(WsBackdrop, SitesCappedAtSixteen) {
    std::vector<uint32_t> a;
    for (uint32_t i = 0; i < 20; ++i) a.push_back(0x80100000u + 4 * i);
    psx_ws_set_backdrop_sites(a.data(), (int)a.size());
    // Index 15 is the last one kept. The lookup uses the physical address, so the segment bits do
    // not matter.
    EXPECT_TRUE(psx_ws_is_backdrop_site(0x00100000u + 4 * 15));
    EXPECT_FALSE(psx_ws_is_backdrop_site(0x80100000u + 4 * 16));
}

std::vector<uint32_t> words_of(const Snippet& s) {
    std::vector<uint32_t> w;
    // The bound skips a trailing partial word.
    for (size_t i = 0; i + 4 <= s.bytes.size(); i += 4) w.push_back(ram_word(s.base + (uint32_t)i));
    return w;
}

TEST_F(WsBackdrop, ColumnSitesRecognisedInCode) {
    const Snippet s = snippet_load("ws_backdrop_cols");
    const std::vector<uint32_t> w = words_of(s);
    const uint32_t base = s.base & 0x1FFFFFFFu;
    struct Case {
        const char* label;
        int32_t kind;
    } cases[] = {{"bd_first", 1}, {"bd_last", 2}, {"bd2_first", 2}, {"bd2_last", 1}, {"bd_entry", 0}};
    for (const Case& c : cases) {
        // Starting at -1 shows that the call writes 0 when it recognises nothing.
        int32_t magnitude = -1;
        EXPECT_EQ(psx_ws_backdrop_kind_at(w.data(), (int)w.size(), base, s.at(c.label) & 0x1FFFFFFFu, &magnitude),
                  c.kind)
            << c.label;
        EXPECT_EQ(magnitude, c.kind ? 6 : 0) << c.label;
    }
    // the multiplier changed: nothing is proven
    std::vector<uint32_t> other = w;
    other[3] ^= 1;  // ori of the low half
    EXPECT_EQ(psx_ws_backdrop_kind_at(other.data(), (int)other.size(), base, s.at("bd_first") & 0x1FFFFFFFu, nullptr),
              0);
}

TEST_F(WsBackdrop, ColumnsWidenedInTheInterpreter) {
    const Snippet s = snippet_load("ws_backdrop_cols");
    psx_write_half(0x1F800176u, 880);  // column 11: first 10, last 16
    g_ws_bd_margin = -2;
    // The snippet returns the first column in the upper half and the last in the lower, so 10 and
    // 16 come back as 9 and 17.
    EXPECT_EQ(run(s, "bd_entry"), 9u << 16 | 17u);
    char json[4096];
    const int n = psx_ws_backdrop_ring_json(json, sizeof json);
    // A negative length would turn into a huge size, so it is taken as empty.
    const std::string j(json, n > 0 ? (size_t)n : 0);
    EXPECT_NE(j.find("\"n\":2"), std::string::npos) << j;
    EXPECT_NE(j.find("\"k\":1,\"wc\":6,\"o\":10,\"fin\":9"), std::string::npos) << j;
    EXPECT_NE(j.find("\"k\":2,\"wc\":6,\"o\":16,\"fin\":17"), std::string::npos) << j;
    gpu_ws_configure(4, 3, 0, 0, 0);
    // At 4:3 the same code yields its own columns again.
    EXPECT_EQ(run(s, "bd_entry"), 10u << 16 | 16u);
}

}  // namespace
