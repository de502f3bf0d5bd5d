// The save-state slot panel over real slot files: which three cards show,
// the thumbnails (good, bad magic, bad size) and dates, the hotkey hint,
// and that the image is repainted only after a change.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/menu/font8x8.h"
#include "host/menu/savestate_panel.h"
#include "platform/psx_local_time.h"
#include "state/savestate.h"
#include "support/temp_dir.h"

namespace {

// Each panel test writes slot files into a temporary folder, sets the panel's state, fetches the
// 640 by 480 overlay image and compares its pixels with fixed colours and font glyphs. The fixture
// pins the time zone to UTC and resets the panel around each test, because both are process-wide.
// The panel keeps its painted image, so a file written after a fetch shows up only once the slots
// are noted as changed. A last test checks the local-time conversion without the fixture.
constexpr uint32_t kGold = 0xFFFFD24Du, kRange = 0xFF7F8796u, kHotkey = 0xFFB8BDC8u, kName = 0xFFE2E5EBu;
constexpr uint32_t kDate = 0xFFB2B8C2u, kDateSelected = 0xFFFFFFFFu, kEmpty = 0xFF242A35u, kEmptyText = 0xFF707887u;
constexpr int64_t kWhen = 1772600767; // 2026-03-04 05:06:07 UTC

const char* s_label = "";
// Ignores the buffer it is given and returns the static text, so a test alters the hotkey hint by
// assigning s_label.
const char* label(char*, int) { return s_label; }

// Whether the image shows `text` at (x, y): every glyph pixel in the
// colour, every other pixel of the cells not.
::testing::AssertionResult shows(const uint32_t* img, int x, int y, const char* text, uint32_t colour, int scale = 1)
{
    for (int i = 0; text[i]; ++i) {
        const uint8_t* g = font8x8_glyph((unsigned char)text[i]);
        for (int py = 0; py < 8 * scale; ++py)
            for (int px = 0; px < 8 * scale; ++px) {
                // Bit 0 of a glyph row is its leftmost pixel. Dividing by scale repeats each font
                // pixel: at scale 2, px 6 and 7 both read bit 3.
                const int ix = x + i * 8 * scale + px, iy = y + py;
                const bool on = g[py / scale] >> (px / scale) & 1;
                // Fails both ways, on a missing glyph pixel and on a stray one in the text colour.
                // The background may be any other colour.
                if ((img[iy * 640 + ix] == colour) != on)
                    return ::testing::AssertionFailure() << "\"" << text << "\" differs at (" << ix << ", " << iy << ")";
            }
    }
    return ::testing::AssertionSuccess();
}

struct Panel : ::testing::Test {
    psxtest::TempDir dir{"ss_panel"};
    const char* old_tz = nullptr;
    std::string saved_tz;
    void SetUp() override
    {
        // The value is copied first, since setenv may invalidate what getenv returned. old_tz
        // stays null when TZ was unset, which tells TearDown to unset it again.
        if (const char* tz = getenv("TZ")) saved_tz = tz, old_tz = saved_tz.c_str();
        setenv("TZ", "UTC", 1);
        tzset();
        savestate_configure(dir.str().c_str(), 0x1234u, 0x80010000u, "panel", 0);
        psx_savestate_menu_reset();
        const SavestatePanelSource src{nullptr, nullptr, label};
        psx_savestate_menu_set_source(&src);
        s_label = "";
    }
    void TearDown() override
    {
        psx_savestate_menu_reset();
        if (old_tz) setenv("TZ", old_tz, 1);
        else unsetenv("TZ");
        tzset();
    }
    std::string file(int slot, const char* ext)
    {
        char buf[1024];
        EXPECT_EQ(savestate_slot_path(slot, buf, sizeof buf), 1);
        std::string p = buf;
        // Swaps the extension after the last dot, so the state and thumbnail of a slot share one
        // base name.
        return p.substr(0, p.rfind('.') + 1) + ext;
    }
    void state(int slot)
    {
        const std::string p = file(slot, "pst");
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        // The temporary stream closes at the end of this statement, so no later flush can
        // overwrite the modification time set below.
        std::ofstream(p, std::ios::binary) << "state";
        const auto sys = std::chrono::system_clock::time_point(std::chrono::seconds(kWhen));
        std::filesystem::last_write_time(p, std::chrono::file_clock::from_sys(sys));
    }
    void thumb(int slot, uint32_t magic, uint32_t w, uint32_t h, uint32_t pixel)
    {
        std::vector<uint32_t> words = {magic, w, h};
        // The pixel count is fixed at 128 * 96 whatever the header says. A 96 by 128 header needs
        // the same 12288 pixels, so that case differs from a good file in its dimensions alone,
        // not its length.
        words.resize(3 + 128 * 96, pixel);
        std::ofstream(file(slot, "thumb"), std::ios::binary)
            .write(reinterpret_cast<const char*>(words.data()), std::streamsize(words.size() * 4));
    }
    const uint32_t* image()
    {
        const uint32_t* px = nullptr;
        int w = 0, h = 0;
        EXPECT_EQ(psx_savestate_menu_overlay_image(&px, &w, &h), 1);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        return px;
    }
};

TEST_F(Panel, ShowsThreeSlotsAroundTheSelection)
{
    struct Case {
        int slot;
        const char* range;
        const char* first;
    };
    // Slots count from 0 and labels from 1. The selection sits in the middle card except at the
    // ends: slot 5 gives 05-07, slot 0 stays at 01-03, and 15 is clamped to 11, giving 10-12.
    const Case cases[] = {{0, "01-03 / 12", "SLOT 01"}, {1, "01-03 / 12", "SLOT 01"}, {5, "05-07 / 12", "SLOT 05"},
                          {11, "10-12 / 12", "SLOT 10"}, {15, "10-12 / 12", "SLOT 10"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(psx_savestate_menu_set_state(1, c.slot), 1);
        const uint32_t* img = image();
        EXPECT_TRUE(shows(img, 24, 42, c.range, kRange));
        // Reads the two digits back into a slot index: "SLOT 05" gives 4.
        const int first_slot = c.first[6] - '0' + (c.first[5] - '0') * 10 - 1;
        const int selected = c.slot > 11 ? 11 : c.slot;
        EXPECT_TRUE(shows(img, 46, 76, c.first, first_slot == selected ? kGold : kName));
        // the selected card's "SELECT"
        const int k = selected - first_slot;
        // Cards are 114 pixels apart. Slot 5 with first slot 4 gives k = 1, so the text is at y =
        // 254.
        EXPECT_TRUE(shows(img, 524, 114 * k + 140, "SELECT", kGold));
    }
    EXPECT_TRUE(shows(image(), 24, 14, "SAVE STATES", kGold, 2));
}

TEST_F(Panel, ThumbnailsAndDatesOfTheSlotFiles)
{
    state(0);
    thumb(0, SAVESTATE_THUMB_MAGIC, 128, 96, 0x00336699u); // good
    state(1);
    thumb(1, 0x12345678u, 128, 96, 0xFF336699u); // bad magic
    thumb(2, SAVESTATE_THUMB_MAGIC, 96, 128, 0xFF336699u); // bad size, and no state file
    // Selecting slot 1 puts slots 0 to 2 on the three cards, with the middle one selected.
    psx_savestate_menu_set_state(1, 1);
    const uint32_t* img = image();
    EXPECT_EQ(img[61 * 640 + 146], 0xFF336699u) << "thumbnail pixel with its alpha forced";
    // With the pixel checked above, this spans 136 by 102 pixels, more than the 128 by 96 source,
    // so the thumbnail is drawn enlarged.
    EXPECT_EQ(img[162 * 640 + 281], 0xFF336699u);
    EXPECT_TRUE(shows(img, 306, 100, "2026-03-04 05:06", kDate));
    // slot 2: a bad magic shows the NEW box but the file's date
    EXPECT_EQ(img[(114 + 70) * 640 + 150], kEmpty);
    EXPECT_TRUE(shows(img, 197, 114 + 104, "NEW", kEmptyText));
    EXPECT_TRUE(shows(img, 306, 114 + 100, "2026-03-04 05:06", kDateSelected));
    // slot 3: a bad size and no file
    EXPECT_EQ(img[(228 + 70) * 640 + 150], kEmpty);
    EXPECT_TRUE(shows(img, 306, 228 + 100, "NEW SLOT", kDate));
}

TEST_F(Panel, RepaintsOnlyAfterAChange)
{
    psx_savestate_menu_set_state(1, 0);
    EXPECT_EQ(psx_savestate_menu_needs_present(), 1);
    EXPECT_EQ(image()[70 * 640 + 150], kEmpty);
    thumb(0, SAVESTATE_THUMB_MAGIC, 128, 96, 0xFF00FF00u);
    // Setting the same state again does not count as a change, so the new thumbnail stays unseen
    // until the slots are noted as changed.
    psx_savestate_menu_set_state(1, 0);
    EXPECT_EQ(image()[70 * 640 + 150], kEmpty) << "nothing changed: the old image";
    psx_savestate_menu_note_slots_changed();
    EXPECT_EQ(image()[70 * 640 + 150], 0xFF00FF00u);

    psx_savestate_menu_set_state(0, 0);
    // Non-zero starting values prove that the hidden panel's call clears all three outputs itself.
    const uint32_t* px = reinterpret_cast<const uint32_t*>(1);
    int w = 5, h = 5;
    EXPECT_EQ(psx_savestate_menu_overlay_image(&px, &w, &h), 0);
    EXPECT_EQ(px, nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(psx_savestate_menu_needs_present(), 0);
}

TEST_F(Panel, HotkeyHint)
{
    psx_savestate_menu_set_state(1, 0);
    EXPECT_TRUE(shows(image(), 432, 18, "F7 MENU", kHotkey)) << "an empty label";
    s_label = "Ctrl+S";
    psx_savestate_menu_note_slots_changed();
    EXPECT_TRUE(shows(image(), 432, 18, "CTRL+S MENU", kHotkey)) << "lower case in capitals";
}

TEST(LocalTime, ConvertsInTheUsersZone)
{
    setenv("TZ", "UTC", 1);
    tzset();
    PsxLocalTime t{};
    ASSERT_EQ(psx_local_time(kWhen, &t), 1);
    EXPECT_EQ(t.year, 2026);
    EXPECT_EQ(t.month, 3);
    EXPECT_EQ(t.day, 4);
    EXPECT_EQ(t.hour, 5);
    EXPECT_EQ(t.minute, 6);
    EXPECT_EQ(t.second, 7);
    // POSIX zone offsets count westward, so JST-9 is nine hours ahead of UTC and 05:06 becomes
    // 14:06.
    setenv("TZ", "JST-9", 1);
    tzset();
    ASSERT_EQ(psx_local_time(kWhen, &t), 1);
    EXPECT_EQ(t.hour, 14);
    unsetenv("TZ");
    tzset();
    EXPECT_EQ(psx_local_time(kWhen, nullptr), 0);
}

} // namespace
