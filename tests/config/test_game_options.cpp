// Game options: game_options.toml, and the cycle of armed fields, value file
// written from guest RAM at exit, read back at the next start, store hook
// and inspection JSON.
#include <fstream>
#include <sstream>

#include "config/game_options.h"
#include "config/game_options_config.h"
#include "config_fixture.h"
#include "psx_memory.h"

namespace {

using namespace cfgtest;
using KelvaniteV4::GameOption;
using KelvaniteV4::load_game_options;

// A file that cannot be opened gives an empty string, not an error, so callers must rule out ""
// where the file has to exist. Binary mode keeps line endings as written.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
}

// Writes straight into guest RAM without passing the store hook. The mask folds an address into
// the array, so 0x1000 here is the byte that a field at 0x80001000 names.
void poke(uint32_t addr, uint8_t v) { g_psx_ram[addr & g_psx_ram_mask] = v; }

// The option module and guest RAM are global and outlive a test. The fixture therefore connects
// the reader before each test and disarms the module and clears the RAM afterwards.
class Options : public Project {
protected:
    void SetUp() override
    {
        Project::SetUp();
        // Must be set again for each test, since one of them replaces the reader with null.
        game_options_set_ram_reader(psx_read_byte); // as start-up wires it
    }
    void TearDown() override
    {
        // A count of 0 disarms the fields, so stores in a later test are not answered with this
        // test's values.
        game_options_configure(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        // The range covers the addresses the tests poke. A byte left over would count as a set
        // option and make the next first run write a file.
        for (uint32_t a = 0x1000; a < 0x1100; a++)
            poke(a, 0);
        Project::TearDown();
    }
    // Returns the error text. If the load succeeds, the failure is recorded and an empty string
    // returned, because the fatal gtest macros cannot be used in a function that returns a value.
    std::string options_fault(const std::string& text)
    {
        try {
            load_game_options(write("game_options.toml", text));
        } catch (const std::exception& e) {
            return e.what();
        }
        ADD_FAILURE() << "accepted";
        return {};
    }
    // Arms fields "a" (1 byte at 0x80001000) and "b" (2 bytes at 0x80001002,
    // range 0..5000) with the value file in the project folder.
    void arm()
    {
        // Static storage keeps the arrays valid after arm() returns.
        static const uint32_t addrs[] = {0x80001000, 0x80001002};
        static const uint8_t sizes[] = {1, 2};
        static const char* const names[] = {"a", "b"};
        // The full int32 span leaves "a" without a practical limit, while "b" can have values from
        // the file rejected.
        static const int32_t mins[] = {INT32_MIN, 0};
        static const int32_t maxs[] = {INT32_MAX, 5000};
        // Configuring also reads the value file, so calling arm() again plays the part of the next
        // program start.
        game_options_configure(value_file().c_str(), addrs, sizes, names, mins, maxs, 2);
    }
    fs::path value_file() const { return root / "QXES-41726.options"; }
    std::string json()
    {
        char buf[4096];
        const int n = game_options_debug_json(buf, sizeof buf);
        // The return value is the full length wanted. Reaching the buffer size would mean the text
        // was cut and searches in it prove nothing.
        EXPECT_LT(n, int(sizeof buf));
        return std::string(buf);
    }
};

TEST_F(Options, LoadsTheOptionList)
{
    // No path, no file and a file without [[option]] entries all mean a game without options, not
    // an error.
    EXPECT_TRUE(load_game_options("").empty());
    EXPECT_TRUE(load_game_options(root / "absent.toml").empty());
    EXPECT_TRUE(load_game_options(write("game_options.toml", "[other]\nx = 1\n")).empty());

    const std::vector<GameOption> opts = load_game_options(write(
        "game_options.toml",
        "[[option]]\nname = \"volume\"\naddr = \"800A0000\"\nsize = 1\n"
        "[[option]]\nname = \"mode\"\naddr = \"800A0002\"\nsize = 2\ninit_store_pc = \"80012340\"\n"
        "max = 5\n[[option]]\nname = \"lo\"\naddr = \"0\"\nsize = 1\nmin = 3\n"
        "[[option]]\nname = \"r\"\naddr = \"0\"\nsize = 1\nmin = -2\nmax = 9\n"));
    ASSERT_EQ(opts.size(), 4u);
    EXPECT_EQ(opts[0].name, "volume");
    EXPECT_EQ(opts[0].addr, 0x800A0000u);
    EXPECT_FALSE(opts[0].has_range);
    EXPECT_EQ(opts[1].size, 2u);
    EXPECT_EQ(opts[1].init_store_pc, 0x80012340u);
    EXPECT_TRUE(opts[1].has_range);
    // A max alone is enough for a range, with min taken as 0.
    EXPECT_EQ(opts[1].min, 0);
    EXPECT_EQ(opts[1].max, 5);
    EXPECT_FALSE(opts[2].has_range); // min without max: no range
    EXPECT_EQ(opts[3].min, -2);

    EXPECT_EQ(options_fault("[[option]]\nname = \"s\"\naddr = \"0\"\nsize = 3\n"),
              "game_options [[option]] 's' size must be 1 or 2: 3");
    // The limits are compared after both are read, so their order in the file does not matter.
    EXPECT_EQ(options_fault("[[option]]\nname = \"m\"\naddr = \"0\"\nsize = 1\nmax = 5\nmin = 7\n"),
              "game_options 'm' max (5) < min (7)");
    EXPECT_EQ(options_fault("[[option]]\nname = \"h\"\naddr = \"zz\"\nsize = 1\n"),
              "config field 'game_options [[option]] 'h' addr': expected hex string, got 'zz' "
              "(stoul)");
    // A key that is present but empty is an error; it is not treated like an absent one.
    EXPECT_EQ(options_fault("[[option]]\nname = \"p\"\naddr = \"0\"\nsize = 1\ninit_store_pc = \"\"\n"),
              "config field 'game_options 'p' init_store_pc': expected hex string, got '' (stoul)");
    EXPECT_THROW(load_game_options(write("game_options.toml", "[[option]]\naddr = \"0\"\nsize = 1\n")),
                 std::out_of_range);
    EXPECT_THROW(load_game_options(write("game_options.toml", "[[option]\n")), std::runtime_error);
}

TEST(OptionsFileName, PlainIdsOnly)
{
    using KelvaniteV4::game_options_value_file_name;
    // Letters, digits, dash, dot and underscore pass. One other character discards the whole id in
    // favour of the fixed name, so a separator or drive colon cannot lead the value file out of
    // its folder.
    EXPECT_EQ(game_options_value_file_name("QXES-417.26_a"), "QXES-417.26_a.options");
    EXPECT_EQ(game_options_value_file_name(""), "game.options");
    for (const char* bad : {"../x", "a/b", "a\\b", "C:x", "a b", "x\n", "/abs"})
        EXPECT_EQ(game_options_value_file_name(bad), "game.options") << bad;
}

TEST_F(Options, CycleFromRamToFileAndBack)
{
    // First run: nothing set, nothing written.
    arm();
    // With no file loaded and all fields zero there is nothing to keep, so no file appears.
    game_options_save_now();
    EXPECT_FALSE(fs::exists(value_file()));

    // The guest sets the fields; exit writes them, little-endian.
    poke(0x1000, 7);
    // Low byte first: 0x34 and 0x12 make 0x1234, which is 4660 and inside the 0..5000 range, so it
    // is accepted when read back.
    poke(0x1002, 0x34);
    poke(0x1003, 0x12);
    game_options_save_now();
    EXPECT_EQ(slurp(value_file()),
              "# Persistent game options (issue #5). Written by the runtime on exit.\n"
              "format_version=1\na=7\nb=4660\n");

    // Next start: values read back and kept; a store to a field (any segment
    // form) writes the kept value in place of the guest's.
    for (uint32_t a = 0x1000; a < 0x1004; a++)
        poke(a, 0);
    // RAM was cleared just before, so the values returned below can only come from the file.
    arm();
    EXPECT_EQ(psx_game_option_store(0x00001000, 0), 7u);
    EXPECT_EQ(psx_game_option_store(0xA0001002, 1), 4660u);
    // Field "b" ends at 0x80001003, so this address belongs to no field and the guest's value
    // passes unchanged.
    EXPECT_EQ(psx_game_option_store(0x80001004, 9), 9u);
    const uint32_t stored = psx_game_option_store(0x80001000, 3);
    poke(0x1000, uint8_t(stored));
    EXPECT_EQ(psx_read_byte(0x80001000), 7);

    // Once a file supplied values, exit rewrites it even with every field 0.
    poke(0x1000, 0);
    // Without this write the old a=7 would stay in the file, and an option set back to zero would
    // return at the next start.
    game_options_save_now();
    EXPECT_EQ(slurp(value_file()),
              "# Persistent game options (issue #5). Written by the runtime on exit.\n"
              "format_version=1\na=0\nb=0\n");
}

TEST_F(Options, WithoutGuestRamNothingIsSaved)
{
    arm();
    poke(0x1000, 7);
    game_options_save_now();
    const std::string saved = slurp(value_file());
    // Guards the comparison below: two unreadable files would both give "" and match.
    ASSERT_NE(saved, "");
    poke(0x1000, 9);
    game_options_set_ram_reader(nullptr);
    game_options_save_now();
    EXPECT_EQ(slurp(value_file()), saved) << "the kept values are not overwritten with zeros";
    // The fields were armed before the file existed, and saving does not load values for the hook.
    EXPECT_EQ(psx_game_option_store(0x80001000, 3), 3u) << "no file value was loaded for the field";
}

TEST_F(Options, ValueFileParsing)
{
    // The file has to be written first, because arming is what reads it.
    const auto start_with = [&](const std::string& text) {
        write(value_file().filename().string(), text);
        arm();
    };
    // Version 0 is accepted. One line matches (a), one is rejected by range (5001), and unknown
    // keys, the key with a trailing blank and the line without "=" count as neither.
    start_with("# c\n\nformat_version=0\na=0x10\nb=5001\nb =3\nunknown=1\nnoequals\n");
    EXPECT_EQ(psx_game_option_store(0x80001000, 0), 16u); // base detection: hex
    EXPECT_EQ(psx_game_option_store(0x80001002, 2), 2u);  // 5001 out of range; "b " is no key
    std::string j = json();
    EXPECT_NE(j.find("\"matched\":1,\"rejected\":1,\"version_rejected\":0"), std::string::npos) << j;

    // The version line comes after a=1, yet that value is dropped too: an unsupported version
    // voids the whole file wherever the line stands.
    start_with("a=1\nformat_version=2\nb=3\n");
    EXPECT_EQ(psx_game_option_store(0x80001000, 5), 5u);
    j = json();
    EXPECT_NE(j.find("\"have_file\":0"), std::string::npos) << j;
    EXPECT_NE(j.find("\"version_rejected\":1"), std::string::npos) << j;

    // The later of two lines wins; both count.
    start_with("a=1\na=2\n");
    EXPECT_EQ(psx_game_option_store(0x80001000, 0), 2u);
    EXPECT_NE(json().find("\"matched\":2"), std::string::npos);

    // The rest of an over-long line is dropped, not read as a line of its own.
    start_with("x=" + std::string(253, '1') + "a=9\n" + "b=4\n");
    // "x=" and 253 digits make 255 characters, so a reader with a 256-byte buffer would start its
    // next piece exactly at "a=9". The guest's 0 coming back shows that piece was skipped.
    EXPECT_EQ(psx_game_option_store(0x80001000, 0), 0u);
    EXPECT_EQ(psx_game_option_store(0x80001002, 0), 4u);
}

TEST_F(Options, ArmingLimitsNamesAndPaths)
{
    // 40 fields: the first 32 are armed. A 40-character name is cut to 31.
    std::vector<uint32_t> addrs(40);
    std::vector<uint8_t> sizes(40, 1);
    std::vector<std::string> names(40);
    std::vector<const char*> name_ptrs(40);
    for (int i = 0; i < 40; i++) {
        addrs[i] = 0x80001000 + i;
        names[i] = i == 0 ? std::string(40, 'n') : "f" + std::to_string(i);
        name_ptrs[i] = names[i].c_str();
    }
    // Replaced after the loop, which would otherwise fill the pointer in again.
    name_ptrs[1] = nullptr;
    // One field must be nonzero, or the save below would write no file.
    poke(0x1000, 1);
    game_options_configure(value_file().c_str(), addrs.data(), sizes.data(), name_ptrs.data(),
                           nullptr, nullptr, 40);
    EXPECT_NE(json().find("\"count\":32"), std::string::npos);
    game_options_save_now();
    const std::string text = slurp(value_file());
    // The leading newline matters: without it the last 31 letters of an uncut 40-letter name would
    // match as well.
    EXPECT_NE(text.find("\n" + std::string(31, 'n') + "=1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nf=0\n"), std::string::npos); // a null name is "f"
    EXPECT_EQ(text.find("f32="), std::string::npos);

    // An over-long path is refused, not cut.
    const std::string long_path = (root / std::string(1100, 'p')).string();
    game_options_configure(long_path.c_str(), addrs.data(), sizes.data(), name_ptrs.data(), nullptr,
                           nullptr, 1);
    // A cut path would name some other file. Refusing it arms no field, so the save and the store
    // below have no effect although RAM holds a 1.
    EXPECT_NE(json().find("\"count\":0"), std::string::npos);
    game_options_save_now();
    EXPECT_EQ(psx_game_option_store(0x80001000, 3), 3u);
}

TEST_F(Options, DebugJsonIsEscapedAndCut)
{
    static const uint32_t addrs[] = {0x80001000};
    static const uint8_t sizes[] = {2};
    static const char* const names[] = {"q\"\\"};
    const std::string path = (root / "a\"b\\c.options").string();
    // Only the low byte is set; the field has two bytes and the upper one is 0, hence "cur":5 at
    // the end.
    poke(0x1000, 0x05);
    game_options_configure(path.c_str(), addrs, sizes, names, nullptr, nullptr, 1);
    const std::string j = json();
    // In the path a backslash is turned into a slash and a quote is escaped, while in the field
    // name the backslash is kept and escaped.
    std::string want_path = path;
    for (char& c : want_path)
        if (c == '\\')
            c = '/';
    const std::string escaped_path = want_path.substr(0, want_path.find('"')) + "\\\"" +
                                     want_path.substr(want_path.find('"') + 1);
    // "loaded" keeps whatever an earlier arming left; only "valid" tells.
    const size_t loaded = j.find(",\"loaded\":");
    ASSERT_NE(loaded, std::string::npos);
    EXPECT_EQ(j.substr(0, loaded),
              "{\"count\":1,\"have_file\":0,\"fopen\":0,\"matched\":0,\"rejected\":0,"
              "\"version_rejected\":0,\"format_version\":1,\"path\":\"" +
                  escaped_path +
                  "\",\"fields\":[{\"name\":\"q\\\"\\\\\",\"addr\":\"0x80001000\",\"size\":2,"
                  "\"min\":-2147483648,\"max\":2147483647");
    EXPECT_EQ(j.substr(j.find(",\"valid\":")), ",\"valid\":0,\"cur\":5}]}");
    // snprintf semantics: cut at the buffer, the full length returned.
    char small[16];
    const int n = game_options_debug_json(small, sizeof small);
    // A 16-byte buffer holds 15 characters and the terminator, so the text stops after
    // {"count":1,"hav and is still a valid string.
    EXPECT_EQ(std::string(small), j.substr(0, 15));
    EXPECT_GE(n, 15 + 2);
}

} // namespace
