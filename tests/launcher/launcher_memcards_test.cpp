// Memory cards of the model: the blank card image and its exclusive
// creation, the used-block mask, the multitap and the player counts.
#include <gtest/gtest.h>

#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "devices/cards/memcard_files.h"
#include "launcher/launcher_memcards.h"
#include "launcher_scratch.h"

namespace {

// Card files are created on disk and read back, while the card, multitap and player rules are
// checked on a model through its getters and setters. The host's card inspector is one small
// function whose return value a case sets beforehand. The order inside the model cases matters:
// the sample masks are read before the inspector is attached, and later steps build on the slots
// that earlier ones changed.
int g_inspect_answer;
// Fills the record even when it answers 0, so a case can show that the return value decides and
// not the contents.
int inspect(const char*, DeduzoLauncherCMemcard* out)
{
    out->valid = 1;
    out->used[2] = 1;
    return g_inspect_answer;
}

TEST(MemcardFile, NewCardIsTheBlankImageAndNeverOverwrites)
{
    lntest::WorkIn w("ln_card");
    const std::string path = w.dir.str("new.mcd");
    ASSERT_EQ(deduzoui_memcard_format_file(path.c_str()), 0);
    const std::string got = lntest::read(path);
    std::vector<uint8_t> want(kMemcardBytes);
    memcard_format(want.data());
    ASSERT_EQ(got.size(), 131072u);
    EXPECT_EQ(memcmp(got.data(), want.data(), want.size()), 0);
    // Checked against literals because the comparison above only shows that the file equals
    // whatever memcard_format produces.
    const struct {
        size_t at;
        uint8_t byte;
    } bytes[] = {{0x00, 'M'}, {0x01, 'C'}, {0x7F, 0x0E}, {0x80, 0xA0}, {0x88, 0xFF}, {0xFF, 0xA0},
                 {0x800, 0xFF}, {0x87F, 0x00}, {0x1F80, 'M'}, {0x2000, 0xFF}, {0x1FFFF, 0xFF}};
    // The cast matters where char is signed: 0xFF would otherwise compare as -1 against 255.
    for (const auto& b : bytes) EXPECT_EQ(uint8_t(got[b.at]), b.byte) << std::hex << b.at;

    const std::string mine = w.file("mine.mcd", "my saves");
    EXPECT_EQ(deduzoui_memcard_format_file(mine.c_str()), -1);
    EXPECT_EQ(lntest::read(mine), "my saves");
    EXPECT_EQ(deduzoui_memcard_format_file(""), -1);
    // A missing parent folder is a failure and is not created on the way.
    EXPECT_EQ(deduzoui_memcard_format_file(w.dir.str("no/such/folder.mcd").c_str()), -1);
    EXPECT_FALSE(std::filesystem::exists(w.dir / "no"));
}

TEST(MemcardModel, BlocksFromTheHostFreshCardsAndTheSample)
{
    lntest::WorkIn w("ln_cards");
    auto m = lntest::disc_model();
    // The result is a mask, not a count: 37 is 32 + 4 + 1, so bits 0, 2 and 5, and 9 is bits 0 and
    // 3. Slot 2 is out of range and gives 0.
    EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 0), 37) << "nothing inspects cards: the sample";
    EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 1), 9);
    EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 2), 0);

    m->memcard_inspect = inspect;
    g_inspect_answer = 1;
    launcher_model_set_memcard_path(m.get(), 0, "card.mcd");
    EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 0), 1u << 2) << "bit i is block i+1";
    EXPECT_EQ(m->memcard_valid[0], 1);

    // With the inspector refusing, the fresh mark alone must keep the sample mask of 9 from
    // showing.
    g_inspect_answer = 0;
    const std::string fresh = w.dir.str("fresh.mcd");
    launcher_model_new_memcard(m.get(), 1, fresh.c_str());
    EXPECT_EQ(m->memcard_fresh[1], 1);
    EXPECT_EQ(m->memcard_inspected[1], 0);
    EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 1), 0) << "a fresh card, not the sample";
    EXPECT_EQ(std::string(m->settings.memcard_path[1]), fresh);

    // The file exists from the call before, so creation fails and slot 0 must keep its old path.
    launcher_model_new_memcard(m.get(), 0, fresh.c_str());
    EXPECT_STREQ(m->settings.memcard_path[0], "card.mcd") << "a failed creation changes nothing";
    m->settings.memcard_inserted[0] = 1;
    launcher_model_toggle_memcard(m.get(), 0);
    // Ejected is stored as -1 and not 0, because initialisation turns a 0 into an inserted card.
    EXPECT_EQ(m->settings.memcard_inserted[0], -1);
}

TEST(MemcardModel, MultitapAndPlayerCounts)
{
    auto m = lntest::disc_model();
    m->player_count = 4;
    EXPECT_EQ(launcher_model_visible_player_count(m.get()), 2);
    // The index is 0-based. Once the multitap is off just two players are visible, so index 5 has
    // to move into that range.
    m->config_player = 5;
    launcher_model_toggle_multitap(m.get());
    EXPECT_EQ(launcher_model_visible_player_count(m.get()), 4);
    launcher_model_toggle_multitap(m.get());
    EXPECT_EQ(m->config_player, 1) << "player 6 becomes player 2";
    m->default_pad_mode = 2;
    // The default pad mode is not enough by itself; the multitap must be offered too.
    EXPECT_EQ(launcher_model_multitap_analog_available(m.get()), 0);
    m->multitap_offered = 1;
    EXPECT_EQ(launcher_model_multitap_analog_available(m.get()), 1);

    // The room size is the player count held between 2 and 8: 1 is raised, 12 is lowered and 3
    // passes.
    const struct {
        int players, room;
    } rooms[] = {{1, 2}, {12, 8}, {3, 3}};
    for (const auto& r : rooms) {
        m->player_count = r.players;
        EXPECT_EQ(launcher_model_netplay_room_max_players(m.get(), 0), r.room) << r.players;
    }
    m->virtual_stylus_offered = 1;
    m->settings.virtual_stylus = 0;
    launcher_model_toggle_virtual_stylus(m.get());
    EXPECT_EQ(m->settings.virtual_stylus, -1) << "0 counts as on";
}

}  // namespace
