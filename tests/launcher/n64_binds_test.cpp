// The N64 input.cfg store: defaults, the reading rules line by line, a
// round trip of every kind through the file (cleared slots included), the
// device reset and the slot labels.
#include <string.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "launcher/launcher_read_file.h"
#include "launcher/n64_binds.h"
#include "support/temp_dir.h"

namespace {

struct SlotValue {
    int32_t kind, value;
    bool operator==(const SlotValue& o) const { return kind == o.kind && value == o.value; }
};

SlotValue get(const std::string& path, int device, int input, int slot)
{
    SlotValue v{99, 99};
    rui_n64_binds_get(path.c_str(), device, input, slot, &v.kind, &v.value);
    return v;
}

struct N64Binds : ::testing::Test {
    psxtest::TempDir dir{"n64binds"};
    std::string path = dir.str("input.cfg");
    void write(const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
        rui_n64_binds_init(path.c_str());
    }
    std::string file()
    {
        std::string s;
        launcher::read_file(path, s);
        return s;
    }
};

TEST_F(N64Binds, MissingFileGivesTheDefaults)
{
    rui_n64_binds_init(path.c_str());
    EXPECT_EQ(get(path, 0, 0, 0), (SlotValue{1, 27}));    // A: X
    EXPECT_EQ(get(path, 0, 2, 1), (SlotValue{1, 44}));    // Z: Space in slot 1
    EXPECT_EQ(get(path, 1, 2, 0), (SlotValue{3, 4}));     // pad Z: left trigger
    EXPECT_EQ(get(path, 1, 10, 0), (SlotValue{4, 3}));    // pad C_UP: right stick up
    EXPECT_EQ(get(path, 1, 0, 1), (SlotValue{0, -1}));
    EXPECT_EQ(get(path, 2, 0, 0), (SlotValue{0, -1})) << "device out of range";
    EXPECT_EQ(get(path, 0, 18, 0), (SlotValue{0, -1})) << "input out of range";
    EXPECT_FALSE(std::filesystem::exists(path)) << "reading writes nothing";
}

TEST_F(N64Binds, LinesThatBreakARuleAreIgnored)
{
    write("kb.A.2=key:5\n"             // slot 2
          "KB.A.0=key:5\n"             // device in upper case
          "kb.a.0=key:5\n"             // input in lower case
          "kb.A=key:5\n"               // one dot
          "kb.A.0 =key:5\n"            // slot "0 "
          "kb.A.0=key:\n"              // no value
          "kb.A.0=key:5x\n"            // trailing text
          "kb.A.0=keys:5\n"            // unknown kind
          "kb.A.0\n"                   // no "="
          "# kb.A.0=key:5\n"
          "kb.B.1=key:9\n"
          "kb.B.0=key:30\r\n"          // slot 0 clears the slot 1 read before it
          "pad.Z.1=joyaxis-:7\n");     // a slot 1 of its own, after nothing
    EXPECT_EQ(get(path, 0, 0, 0), (SlotValue{1, 27}));
    EXPECT_EQ(get(path, 0, 1, 0), (SlotValue{1, 30}));
    EXPECT_EQ(get(path, 0, 1, 1), (SlotValue{0, -1}));
    EXPECT_EQ(get(path, 1, 2, 1), (SlotValue{7, 7}));
    EXPECT_EQ(get(path, 1, 2, 0), (SlotValue{3, 4}));
}

TEST_F(N64Binds, EveryKindAndEveryClearedSlotSurvivesTheFile)
{
    rui_n64_binds_init(path.c_str());
    for (int kind = 1; kind <= 7; kind++) rui_n64_binds_set(path.c_str(), 1, kind, 0, kind, 10 + kind);
    rui_n64_binds_set(path.c_str(), 0, 0, 0, 0, -1);    // keyboard A slot 0 cleared
    rui_n64_binds_set(path.c_str(), 0, 2, 1, 0, -1);    // Z slot 1 (default Space) cleared
    rui_n64_binds_set(path.c_str(), 0, 4, 1, 1, 100);   // an added slot 1
    rui_n64_binds_set(path.c_str(), 1, 3, 0, 9, 5);     // an unknown kind clears
    rui_n64_binds_set(path.c_str(), 0, 0, 2, 1, 5);     // out of range: nothing
    SlotValue before[2][18][2];
    for (int d = 0; d < 2; d++)
        for (int i = 0; i < 18; i++)
            for (int s = 0; s < 2; s++) before[d][i][s] = get(path, d, i, s);
    EXPECT_EQ(before[0][0][0], (SlotValue{0, -1}));
    EXPECT_EQ(before[1][3][0], (SlotValue{0, -1}));

    const std::string text = file();
    EXPECT_EQ(text.rfind("# GlimmerDomeDeduzo input bindings", 0), 0u);
    EXPECT_NE(text.find("\nkb.A.0=none\n"), std::string::npos);
    EXPECT_NE(text.find("\npad.B.0=key:11\n"), std::string::npos);
    EXPECT_NE(text.find("\npad.DPAD_RIGHT.0=joyaxis-:17\n"), std::string::npos);
    EXPECT_EQ(text.find("kb.B.1"), std::string::npos) << "a slot unbound by default is left out";

    rui_n64_binds_init(path.c_str());
    for (int d = 0; d < 2; d++)
        for (int i = 0; i < 18; i++)
            for (int s = 0; s < 2; s++) EXPECT_EQ(get(path, d, i, s), before[d][i][s]) << d << "." << i << "." << s;
}

TEST_F(N64Binds, ResetRestoresOneDevice)
{
    rui_n64_binds_init(path.c_str());
    rui_n64_binds_set(path.c_str(), 0, 0, 0, 1, 5);
    rui_n64_binds_set(path.c_str(), 1, 0, 0, 2, 3);
    rui_n64_binds_reset_device(path.c_str(), 1);
    rui_n64_binds_init(path.c_str());
    EXPECT_EQ(get(path, 0, 0, 0), (SlotValue{1, 5}));
    EXPECT_EQ(get(path, 1, 0, 0), (SlotValue{2, 0}));
}

TEST(N64BindLabels, EachKind)
{
    struct Case {
        int32_t kind, value;
        const char* text;
    } cases[] = {{7, 3, "Axis 3-"}, {6, 1, "Axis 1+"}, {5, 2, "Btn 2"},        {2, 20, "Button"},
                 {2, 11, "D-Pad Up"}, {3, 1, "L-Stick Down"}, {4, 4, "LT"},    {4, 6, "Axis-"},
                 {1, 4, "A"},         {1, 600, "Key 600"},    {0, -1, "\u2014"}};
    for (const Case& c : cases) {
        char out[32];
        rui_n64_binds_label(c.kind, c.value, out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.kind << " " << c.value;
    }
}

}  // namespace
