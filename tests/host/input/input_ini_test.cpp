// input.ini: the default file byte for byte, written only when missing and
// never left half-written; the reading rules ([controller] enabled and
// deadzone, [mapping], [mapping.<guid>] copies, comments, case); and the
// source-list syntax.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/input/host_input_ini.h"
#include "host/input/host_input_map.h"
#include "support/temp_dir.h"

namespace {

using Sources = std::vector<HostPadSource>;
// Loads input.ini texts from a temporary folder and compares the resulting button maps, dead zone
// and files. The load fills the globals controller_map, controller_maps_by_guid and
// controller_deadzone, which the fixture puts back around each of its tests. The source-list tests
// at the end call the parser directly. A source is a kind and a number: a button, or the positive
// or negative half of an axis.
constexpr int32_t B = HOST_SOURCE_BUTTON, P = HOST_SOURCE_AXIS_POS, N = HOST_SOURCE_AXIS_NEG;

// Binary mode keeps line ends as they are, which the byte for byte comparison needs. A file that
// cannot be opened reads as an empty string.
std::string read_text(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_text(const std::filesystem::path& p, const std::string& text)
{
    // The unnamed stream is flushed and closed at the end of this statement, so a load straight
    // after it sees the whole text.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// Returns a reference, so an unknown key records a failure and then falls back to the first entry;
// the map must not be empty.
const PsxButtonMap& entry(const PsxButtonMapArray& map, const char* key)
{
    for (const PsxButtonMap& e : map)
        if (std::string(e.key) == key) return e;
    ADD_FAILURE() << "no entry " << key;
    return map[0];
}

// An array and not a pointer, so sizeof gives its length. The three escapes are the UTF-8 bytes of
// a minus sign; a hex digit straight after them would be read as part of the last escape.
constexpr const char kDefaultFile[] =
    "; Kelvanite input mapping. PSX buttons are active when any listed source is pressed.\n"
    "; Sources use SDL/Xbox names: a,b,x,y,back,start,leftshoulder,rightshoulder,\n"
    "; lefttrigger[/+],righttrigger[/+],leftstick,rightstick (stick clicks -> L3/R3),\n"
    "; dpup,dpdown,dpleft,dpright,leftx-/leftx+/lefty-/lefty+.\n"
    "; Axis capture may append +/\xE2\x88\x92; both forms are accepted. PSX slots are digital.\n"
    "; Optional per-device overrides: [mapping.<sdl-guid>].\n"
    "\n"
    "[controller]\n"
    "enabled = true\n"
    "device = 0\n"
    "deadzone = 3277\n"
    "\n"
    "[mapping]\n"
    "up = dpup\n"
    "down = dpdown\n"
    "left = dpleft\n"
    "right = dpright\n"
    "cross = a\n"
    "circle = b\n"
    "square = x\n"
    "triangle = y\n"
    "l1 = leftshoulder\n"
    "r1 = rightshoulder\n"
    "l2 = lefttrigger\n"
    "r2 = righttrigger\n"
    "l3 = leftstick\n"
    "r3 = rightstick\n"
    "start = start\n"
    "select = back\n"
    "ls_up = lefty-\n"
    "ls_down = lefty+\n"
    "ls_left = leftx-\n"
    "ls_right = leftx+\n"
    "rs_up = righty-\n"
    "rs_down = righty+\n"
    "rs_left = rightx-\n"
    "rs_right = rightx+\n";

class InputIniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_input_map_reset();
        controller_deadzone = 3277;
    }
    void TearDown() override
    {
        host_input_map_reset();
        controller_deadzone = 3277;
    }
    // Loads `text` as the folder's input.ini.
    void load(const std::string& text)
    {
        write_text(dir_ / "input.ini", text);
        load_input_config_in(dir_.path(), argv0().c_str());
    }
    // The program path lies inside the temporary folder, which keeps whatever is derived from it
    // away from real settings.
    std::string argv0() const { return dir_.str("kelvanite"); }
    psxtest::TempDir dir_{"input_ini"};
};

TEST_F(InputIniTest, MissingFileIsWrittenByteForByteAndNothingElseIsLeft)
{
    // One is taken off for the terminating zero. The length is checked first so that an accidental
    // edit of the text above is easy to tell from a fault in the writer.
    ASSERT_EQ(sizeof kDefaultFile - 1, 872u);
    EXPECT_EQ(input_ini_default_text(), kDefaultFile);
    load_input_config_in(dir_.path(), argv0().c_str());
    EXPECT_EQ(read_text(dir_ / "input.ini"), kDefaultFile);
    // the default map is what the file says
    EXPECT_EQ(entry(controller_map, "l2").sources, (Sources{{P, HOST_AXIS_LT}}));
    EXPECT_EQ(entry(controller_map, "ls_left").sources, (Sources{{N, HOST_AXIS_LEFTX}}));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) names.push_back(e.path().filename());
    // Directory iteration has no set order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"input.ini", "keybinds.ini"})) << "no temporary left behind";
}

TEST_F(InputIniTest, AnExistingFileIsReadNotReplaced)
{
    load("[mapping]\ncross = b\n");
    EXPECT_EQ(read_text(dir_ / "input.ini"), "[mapping]\ncross = b\n");
    // Cross takes over button 1 without removing it from Circle: one button may drive several
    // entries.
    EXPECT_EQ(entry(controller_map, "cross").sources, (Sources{{B, 1}}));
    EXPECT_EQ(entry(controller_map, "circle").sources, (Sources{{B, 1}})) << "unmentioned keys keep their defaults";
}

TEST_F(InputIniTest, AFolderThatCannotHoldTheFileKeepsTheDefaultsSilently)
{
    // a regular file where the folder should be: nothing can be created in it
    const std::filesystem::path not_a_folder = dir_ / "plain";
    write_text(not_a_folder, "x");
    // Cross is moved off its default first; otherwise the last check would pass even if the load
    // did nothing.
    apply_sources_to_map("cross", "y");
    load_input_config_in(not_a_folder, argv0().c_str());
    EXPECT_EQ(read_text(not_a_folder), "x");
    EXPECT_EQ(entry(controller_map, "cross").sources, (Sources{{B, 0}})) << "back to the defaults";
}

TEST_F(InputIniTest, ReadingRules)
{
    load("; comment\n"
         "[Controller]\n"
         "deadzone = 40000 ; clamped\n"
         "device = keyboard\n"
         "[MAPPING]\n"
         "Cross = a, b # the rest of the line is a comment\n"
         "no_such_key = a\n"
         "lines without an equals sign are ignored\n"
         "[mapping.ABCDEF]\n"
         "circle = y\n"
         "[mapping]\n"
         "square = a\n"
         "[mapping.]\n"
         "triangle = a\n"
         "[other]\n"
         "triangle = b\n");
    // 40000 is cut to 32767, the largest value, and the comment after the number does not spoil
    // it.
    EXPECT_EQ(controller_deadzone, 32767);
    EXPECT_EQ(entry(controller_map, "cross").sources, (Sources{{B, 0}, {B, 1}}));
    EXPECT_EQ(entry(controller_map, "square").sources, (Sources{{B, 0}}));
    EXPECT_EQ(entry(controller_map, "triangle").sources, (Sources{{B, 3}})) << "neither [mapping.] nor [other] count";
    ASSERT_EQ(controller_maps_by_guid.size(), 1u);
    // The header was written in capitals, but the map is stored and found under the lower-cased
    // name.
    const PsxButtonMapArray& pad = controller_map_for_guid("abcdef");
    EXPECT_EQ(entry(pad, "circle").sources, (Sources{{B, 3}}));
    EXPECT_EQ(entry(pad, "cross").sources, (Sources{{B, 0}, {B, 1}})) << "copied from [mapping] as read so far";
    // Button 2 is the default for Square. The GUID section was opened before the second [mapping]
    // section set it to button 0.
    EXPECT_EQ(entry(pad, "square").sources, (Sources{{B, 2}})) << "later [mapping] lines do not reach it";
    // Addresses are compared: a GUID without a map of its own gets the main map itself, not a
    // copy.
    EXPECT_EQ(&controller_map_for_guid("ABCDEF"), &controller_map) << "keys are the lower-cased GUID";

    // The result 0 differs from both the default 3277 and the 32767 left by the load above, so the
    // line was read and not skipped.
    load("[controller]\ndeadzone = -5x\n");
    EXPECT_EQ(controller_deadzone, 0);
    // The number does not fit in 64 bits; it must end at the upper limit and not wrap round.
    load("[controller]\ndeadzone = 99999999999999999999\n");
    EXPECT_EQ(controller_deadzone, 32767);
}

TEST_F(InputIniTest, DisabledEmptiesEveryMapAfterTheWholeFile)
{
    // The switch comes after the GUID section, so emptying maps at the moment they are read would
    // be too early or miss one.
    load("[mapping.aa]\ncross = x\n[controller]\nenabled = false\n");
    for (const PsxButtonMap& e : controller_map) EXPECT_TRUE(e.sources.empty()) << e.key;
    // Checked before the lookup with [], which would itself insert an entry if there were none.
    ASSERT_EQ(controller_maps_by_guid.count("aa"), 1u);
    for (const PsxButtonMap& e : controller_maps_by_guid["aa"]) EXPECT_TRUE(e.sources.empty()) << e.key;

    // The last line wins: off is followed by a word that is neither yes nor no, and then by yes.
    load("[controller]\nenabled = off\nenabled = maybe\nenabled = yes\n");
    EXPECT_EQ(entry(controller_map, "cross").sources, (Sources{{B, 0}}));
    EXPECT_TRUE(controller_maps_by_guid.empty()) << "a load starts without GUID maps";
}

TEST(SourceList, Pieces)
{
    struct Case {
        const char* text;
        Sources want;
    };
    // A stick axis needs a sign, so plain "lefty" gives nothing, while a trigger without one means
    // its positive half. A sign after a button name is dropped. Empty pieces and unknown names are
    // skipped without losing the rest, and duplicates stay in order.
    const Case cases[] = {
        {"lefty", {}},
        {"lefty-", {{N, 1}}},
        {"leftx+", {{P, 0}}},
        {"lefttrigger", {{P, 4}}},
        {"lefttrigger+", {{P, 4}}},
        {"lt-", {{N, 4}}},
        {"r2", {{P, 5}}},
        {"A", {{B, 0}}},
        {"dpadup", {{B, 11}}},
        {"none, a, disabled,, b", {{B, 0}, {B, 1}}},
        {"x-", {{B, 2}}},
        {"a+", {{B, 0}}},
        {"-", {}},
        {"+", {}},
        {"menu, view, guide", {{B, 6}, {B, 4}, {B, 5}}},
        {"lsup, rsright", {{N, 1}, {P, 2}}},
        {"  LB ,rb ", {{B, 9}, {B, 10}}},
        {"a, a", {{B, 0}, {B, 0}}},
        {"misc1, paddle1+", {{B, 15}, {B, 16}}}, // SDL's own names
        {"misc3", {}},                           // SDL3 has it, SDL2 does not
        {"nonsense, leftx_", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_source_list(c.text), c.want) << c.text;
}

TEST(SourceList, AButtonThisSdlLacksIsReportedOnce)
{
    ::testing::internal::CaptureStderr();
    // Reports are remembered for the whole process. The table above uses misc3, so misc6 is still
    // unreported when this test starts.
    EXPECT_TRUE(parse_source_list("misc6").empty());
    EXPECT_EQ(parse_source_list("Misc6, a"), (Sources{{B, 0}}));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("\"misc6\""), std::string::npos);
    // The first and last places found are equal only if the name occurs once, so the second
    // spelling, with its capital, added no report.
    EXPECT_EQ(err.find("misc6"), err.rfind("misc6")) << "once: " << err;
}

TEST(SourceList, ApplyReplacesOneEntryByExactKey)
{
    host_input_map_reset();
    apply_sources_to_map("cross", "y");
    // The key here is matched with its case, unlike in the file, so Circle changes nothing and
    // stays on button 1.
    apply_sources_to_map("Circle", "y");
    EXPECT_EQ(entry(controller_map, "cross").sources, (Sources{{B, 3}}));
    EXPECT_EQ(entry(controller_map, "circle").sources, (Sources{{B, 1}}));
    host_input_map_reset();
}

} // namespace
