// The saves page: its grid, the card texts, and the Browse and New buttons
// completing through the desktop picker (a stand-in zenity) on real card
// files, down to the card paths start-up boots with.
#include <string.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devices/cards/memcard_files.h"
#include "host/launcher/launcher_bridge.h"
#include "launcher/launcher_memcards.h"
#include "launcher/launcher_profiles.h"
#include "launcher/launcher_saves_page.h"
#include "launcher_cards_frame.h"
#include "launcher_ui_model.h"

namespace {

TEST(SaveGrid, ColumnsOf300WithGaps)
{
    // Two cards need 2 * 300 + 12 = 612, so 611 falls back to one column. Below 300 the single
    // card shrinks to the space there is. The column count is capped by the number of cards, so
    // 2000 gives 2 or 3 although six would fit, and no cards still count as one column.
    const struct {
        float avail, gap;
        int total, columns;
        float card_w;
    } cases[] = {
        {2 * 300 + 12, 12, 2, 2, 300}, {2 * 300 + 12 - 1, 12, 2, 1, 300}, {250, 12, 2, 1, 250},
        {2000, 12, 2, 2, 300},         {2000, 12, 3, 3, 300},             {10, 12, 0, 1, 10},
    };
    for (const auto& c : cases) {
        const SaveGridLayout l = save_grid_layout(c.avail, c.gap, c.total);
        EXPECT_EQ(l.columns, c.columns) << c.avail;
        EXPECT_FLOAT_EQ(l.card_w, c.card_w) << c.avail;
    }
    // Among these counts only 1 gives a single slot; zero, negative and larger ones come out as 2.
    for (int slots : {0, 3, -1}) EXPECT_EQ(save_memcard_slots(slots), 2) << slots;
    EXPECT_EQ(save_memcard_slots(1), 1);
}

TEST(SaveCard, UsedBlocksAndNames)
{
    EXPECT_EQ(memcard_used_count(0xFFFF), 15); // bit 15 is no block
    EXPECT_EQ(memcard_used_count(0x8000), 0);
    // 37 is binary 100101, three bits set.
    EXPECT_EQ(memcard_used_count(37), 3);
    const struct {
        const char* path;
        int slot;
        const char* name;
    } cases[] = {{"/saves/card1.mcd", 0, "card1.mcd"},
                 {"C:\\saves\\b.mcr", 1, "b.mcr"},
                 {"/saves/cards/", 0, "Memory Card 1"},
                 {"", 1, "Memory Card 2"},
                 {nullptr, 0, "Memory Card 1"},
                 {"/x/a-very-long-memory-card-file-name-indeed.mcd", 0, "a-very-long-memory-card-file-name-indee"}};
    // The name is what follows the last slash or backslash. When nothing is left, or the path is
    // null, the slot number plus one makes the name. Long names are cut, here to 39 characters.
    for (const auto& c : cases) EXPECT_EQ(memcard_card_name(c.path, c.slot), c.name) << (c.path ? c.path : "null");
}

TEST(SaveCard, IconBoxFollowsTheFillRules)
{
    // The width is 0.902439 times the height. Without fill the height is 108. With fill it follows
    // the tighter of the column's width and height and is held between 92 and 200: a 300 wide
    // column gives 166.2, a 100 wide one would give 55.4 and is raised to 92, and a 600 wide one
    // would give 332.4 and is cut to 200.
    const struct {
        bool fill;
        float w, h, box_w, box_h;
    } cases[] = {
        {false, 300, 900, 97.4634f, 108},      // normal layout
        {true, 100, 900, 83.02439f, 92},       // narrow column: t = 55.4
        {true, 300, 150, 83.02439f, 92},       // short column: t = 40
        {true, 300, 400, 0.902439f * 166.216f, 166.216f}, // t = 300 * 0.5 * 1.1081082
        {true, 600, 900, 0.902439f * 200, 200}, // capped at 200
    };
    for (const auto& c : cases) {
        const ImVec2 b = memcard_icon_box(c.fill, c.w, c.h);
        EXPECT_NEAR(b.x, c.box_w, 0.01) << c.w << "x" << c.h;
        EXPECT_NEAR(b.y, c.box_h, 0.01) << c.w << "x" << c.h;
    }
}

// A formatted card whose directory marks the given blocks (1..15) in use.
std::string card_with_blocks(const psxtest::TempDir& dir, const char* name, std::initializer_list<int> blocks)
{
    std::vector<uint8_t> image(kMemcardBytes);
    // Formatting comes first, since the loop below patches the directory it writes.
    memcard_format(image.data());
    for (int b : blocks) {
        // Frames are 128 bytes and frame 0 is the card's header, so the entry for block 1 starts
        // at byte 128 and that for block 15 at 1920.
        uint8_t* frame = image.data() + b * 128;
        frame[0] = 0x51;
        // The last byte of a frame is the XOR of the 127 before it, so it has to be worked out
        // again after the state byte changes.
        uint8_t x = 0;
        for (int i = 0; i < 127; ++i) x ^= frame[i];
        frame[127] = x;
    }
    const std::string path = dir.str(name);
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is handed out.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
    return path;
}

// Adds nothing to its base; it gives these tests their own suite name.
class SavesPage : public lntest::CardsFrame {};

TEST_F(SavesPage, BrowseAndNewCompleteThroughThePickerAndBootWithTheChosenCards)
{
    psxtest::TempDir cards("cards");
    const std::string a = card_with_blocks(cards, "a.mcd", {1, 2, 3});
    const std::string b = card_with_blocks(cards, "b.mcr", {15});
    const std::string fresh = cards.str("fresh.mcd");
    lntest::UiModel m;
    // The cards' child windows can be looked up only once the page has been drawn.
    frames(m.get());
    ASSERT_NE(child("mcp0"), nullptr);
    ASSERT_NE(child("mcp1"), nullptr);

    lntest::FakeZenity zenity(a);
    press(m.get(), "mcp0", {}, "Browse", 0);
    EXPECT_STREQ(m->settings.memcard_path[0], a.c_str());
    // Block n is bit n - 1: blocks 1, 2 and 3 give 0x7, and block 15 on the second card gives
    // 0x4000.
    EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 0), 0x7);
    zenity.answer_with(b);
    press(m.get(), "mcp1", {}, "Browse", 1);
    EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 1), 0x4000);

    // cancelled: nothing changes
    zenity.answer_with("", 1);
    press(m.get(), "mcp1", {}, "New", 1);
    EXPECT_STREQ(m->settings.memcard_path[1], b.c_str());
    // New over an existing card is refused and keeps the card it had
    zenity.answer_with(a);
    press(m.get(), "mcp1", {}, "New", 1);
    EXPECT_STREQ(m->settings.memcard_path[1], b.c_str());
    zenity.answer_with(fresh);
    press(m.get(), "mcp1", {}, "New", 1);
    EXPECT_STREQ(m->settings.memcard_path[1], fresh.c_str());
    // 131072 bytes is 128 KiB, a whole card: New writes a full, formatted image with no blocks
    // used.
    EXPECT_EQ(std::filesystem::file_size(fresh), 131072u);
    EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 1), 0);

    // what start-up takes back after Play
    launcher_model_commit(m.get(), &m.block);
    LauncherSession session;
    KelvaniteV4::UserSettings u;
    // Reads the block that the commit above filled, so the commit has to come first.
    launcher_settings_read_back(DEDUZO_LAUNCHER_PLAY, m.block, "", m.title, session, u);
    ASSERT_TRUE(u.has_card1 && u.has_card2);
    EXPECT_EQ(u.card1, std::filesystem::path(a));
    EXPECT_EQ(u.card2, std::filesystem::path(fresh));
}

TEST_F(SavesPage, EnabledSwitchTogglesTheSlot)
{
    lntest::UiModel m;
    frames(m.get());
    const int32_t before = m->settings.memcard_inserted[0];
    press(m.get(), "mcp0", {}, "Enabled", 0);
    // Compared as above zero or not, so the test does not depend on which numbers stand for on and
    // off.
    EXPECT_NE(m->settings.memcard_inserted[0] > 0, before > 0);
}

TEST_F(SavesPage, TheQuickModsCardWrapsToASecondRowBelowTwoCards)
{
    lntest::UiModel m;
    m->quick_controls = 1;
    frames(m.get());
    ImGuiWindow* first = child("mcc0");
    ImGuiWindow* second = child("mcc1");
    ImGuiWindow* quick = child("mcc2");
    ASSERT_TRUE(first && second && quick);
    EXPECT_FLOAT_EQ(first->Pos.y, second->Pos.y); // two columns
    // Below the first card's bottom edge, not merely lower than its top.
    EXPECT_GT(quick->Pos.y, first->Pos.y + first->Size.y);
    EXPECT_FLOAT_EQ(quick->Size.y, 250);
    EXPECT_NE(child("mcp2"), nullptr);
    // A second model without quick_controls shows that the third card comes from that flag.
    lntest::UiModel plain;
    frames(plain.get());
    EXPECT_EQ(child("mcc2"), nullptr);
}

TEST_F(SavesPage, TheProfileSlotCountSetsTheCards)
{
    lntest::UiModel m;
    ASSERT_EQ(m->profile->memcard_slots, 2);
    // The model points at a const profile, so a copy is changed instead. The pointer is set once,
    // and the loop's changes reach the page through it.
    LauncherSystemProfile profile = *m->profile;
    m->profile = &profile;
    // Starting at 1 means the second card has to come back when the count changes to 0.
    for (const int slots : {1, 0, 3}) {
        profile.memcard_slots = slots;
        frames(m.get());
        EXPECT_NE(child("mcp0"), nullptr) << slots;
        EXPECT_EQ(child("mcp1") != nullptr, slots != 1) << slots;
    }
}

TEST(SaveCompletions, NullPathChangesNothing)
{
    lntest::UiModel m;
    // A copy of the text, not a pointer to it, so a change made in place would show.
    const std::string before = m->settings.memcard_path[0];
    memcard_browse_done(m.get(), 0, nullptr);
    memcard_new_done(m.get(), 0, nullptr);
    EXPECT_EQ(before, m->settings.memcard_path[0]);
}

} // namespace
