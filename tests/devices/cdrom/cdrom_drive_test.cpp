// The drive reset and the mounted disc, the lid's open cycle with its error
// interrupt and shell-open bit, the host's disc roster and the disc change.
#include <cstdio>
#include <cstring>
#include <string>

#include "cdrom_test_support.h"

namespace {

using namespace cdtest;
using Bytes = std::vector<uint8_t>;

using CdromDrive = DriveTest;

// Two seconds of the console's 33868800 Hz clock.
constexpr uint64_t kLidOpen = 67737600;

TEST_F(CdromDrive, ResetWithAnImageThatCannotBeOpened)
{
    // A failed open does not stop the reset: the drive comes up as if booted without a disc, with
    // status 0x10, and the next boot with a good path works normally.
    boot(fixture_iso_path() + ".missing");
    EXPECT_EQ(cdrom_has_disc(), 0);
    EXPECT_EQ(cdi::cd.stat_reg, 0x10);
    EXPECT_EQ(exchange(0x01).bytes, Bytes{0x10});
    const Answer a = exchange(0x06);
    EXPECT_EQ(a.irq, 5);
    EXPECT_EQ(a.bytes, Bytes{0x11});
    EXPECT_EQ(cdrom_mounted_sector_count(), 0u);
    EXPECT_EQ(cdrom_mounted_track_count(), 0);

    boot(fixture_iso_path());
    EXPECT_EQ(cdrom_has_disc(), 1);
    EXPECT_EQ(cdrom_mounted_sector_count(), 183u);
    EXPECT_EQ(cdrom_mounted_track_count(), 1);
}

TEST_F(CdromDrive, ResetKeepsTheVolumeAndTheStreamGeneration)
{
    exchange(0x02, {0x00, 0x02, 0x00});
    const uint64_t gen = cdrom_get_stream_generation();
    exchange(0x0E, {0xA0});
    // The volume registers lie in banks 2 and 3. A written value stays pending until bit 0x20 of
    // bank 3's register 3 applies it, so the reset is tested on a volume really in use.
    set_reg(0, 2);
    set_reg(2, 0x40); // left to left
    set_reg(0, 3);
    set_reg(3, 0x20); // apply
    cdrom_init(nullptr);
    EXPECT_EQ(cdi::cd_decode_vol[0], 0x40);
    EXPECT_EQ(cdrom_get_stream_generation(), gen);
    EXPECT_EQ(cdrom_has_disc(), 1) << "no path: the mounted image stays";
    EXPECT_EQ(cdrom_get_setloc_lba(), -1);
    EXPECT_EQ(cdi::cd.setloc_pending, 0) << "no stale target for the next read";
    EXPECT_EQ(exchange(0x0F).bytes, (Bytes{0x02, 0x00, 0x00, 0x00, 0x00})) << "mode and filter reset";
    // The volume survives a drive reset, so the tests that follow would inherit 0x40 without this.
    cdi::cd_pending_vol[0] = cdi::cd_decode_vol[0] = 0x80;
}

TEST_F(CdromDrive, TrayCycleReportsTheLidAndTheShell)
{
    debug_force_cd_reinsert();
    EXPECT_EQ(cdrom_has_disc(), 0);
    const Answer lid = next_answer();
    EXPECT_EQ(lid.irq, 5);
    // The status has the shell and error bits, 0x10 | 0x01, and the error code 0x08 follows it.
    EXPECT_EQ(lid.bytes, (Bytes{0x11, 0x08}));
    EXPECT_EQ(exchange(0x01).bytes, Bytes{0x11}) << "open";
    EXPECT_EQ(exchange(0x06).irq, 5) << "no disc while the lid is open";
    EXPECT_EQ(exchange(0x13).bytes, (Bytes{0x11, 0x01, 0x01})) << "the track count ignores the lid";
    run(kLidOpen + 20000); // the lid closes at the next service step
    EXPECT_EQ(cdrom_has_disc(), 1);
    // The shell bit outlasts the lid until a Getstat has reported it: 0x10 with the motor bit 0x02
    // gives 0x12, and the next Getstat answers 0x02.
    EXPECT_EQ(exchange(0x01).bytes, Bytes{0x12}) << "first Getstat after closing reports the shell";
    EXPECT_EQ(exchange(0x01).bytes, Bytes{0x02});
}

TEST_F(CdromDrive, LidInterruptWaitsForThePendingOne)
{
    command(0x01); // left unacknowledged
    debug_force_cd_reinsert();
    EXPECT_EQ(flag(), 3u) << "no lid interrupt yet";
    // The unread answer of the first Getstat must not be overwritten by the lid's error bytes.
    EXPECT_EQ(response(), Bytes{0x02});
    command(0x01); // queued behind it
    ack();
    // On the acknowledge the lid interrupt goes ahead of the queued command, which needs a second
    // acknowledge to run.
    EXPECT_EQ(flag(), 5u) << "armed by the acknowledge itself";
    EXPECT_NE(status() & 0x80, 0) << "the queued command still waits";
    EXPECT_EQ(response(), (Bytes{0x11, 0x08}));
    ack();
    EXPECT_EQ(flag(), 3u);
    // The queued Getstat takes its status when it runs, not when it was written, so it reports the
    // open lid.
    EXPECT_EQ(response(), Bytes{0x11});
    ack();
}

TEST_F(CdromDrive, RosterKeepsEightShortPaths)
{
    std::vector<std::string> names;
    for (int i = 0; i < 9; i++) names.push_back("disc" + std::to_string(i + 1) + ".cue");
    std::vector<const char*> paths;
    for (const auto& n : names) paths.push_back(n.c_str());
    // Positions count from 1 and eight entries are kept. Selection 9 names the dropped entry and
    // becomes 0, meaning none.
    cdrom_disc_roster_set(paths.data(), 9, 9);
    EXPECT_EQ(cdrom_disc_roster_count(), 8);
    EXPECT_EQ(cdrom_disc_selected(), 0) << "selection beyond the roster";
    EXPECT_STREQ(cdrom_disc_roster_path(8), "disc8.cue");
    EXPECT_EQ(cdrom_disc_roster_path(9), nullptr);
    EXPECT_EQ(cdrom_disc_roster_path(0), nullptr);

    const std::string long_path(1100, 'x');
    const char* three[] = {"a.cue", long_path.c_str(), "c.cue"};
    // The path of 1100 characters is left out and the entries behind it move up, so "c.cue" goes
    // from position 3 to 2. The selection is a position in this shortened roster.
    cdrom_disc_roster_set(three, 3, 2);
    EXPECT_EQ(cdrom_disc_roster_count(), 2);
    EXPECT_STREQ(cdrom_disc_roster_path(2), "c.cue");
    EXPECT_EQ(cdrom_disc_selected(), 2);

    const char* gaps[] = {nullptr, "b.cue"};
    cdrom_disc_roster_set(gaps, 2, 1);
    EXPECT_EQ(cdrom_disc_roster_count(), 1);
    EXPECT_STREQ(cdrom_disc_roster_path(1), "b.cue");
    // A null list empties the roster whatever count comes with it, and selecting from it is then
    // refused.
    cdrom_disc_roster_set(nullptr, 3, 1);
    EXPECT_EQ(cdrom_disc_roster_count(), 0);
    EXPECT_EQ(cdrom_disc_select(1), 0);
}

// Starts at a value that no roster position can have, so a 2 below proves that the callback ran.
int32_t s_scope = -7;
void note_scope(int32_t disc) { s_scope = disc; }

TEST_F(CdromDrive, DiscChangeCyclesTheLidAndForgetsThePosition)
{
    psxtest::TempDir dir("cdrom");
    const std::string raw = write_raw_fixture(dir);
    const CdromHostRow row = {note_scope, nullptr, nullptr, nullptr}; // the rest answers neutrally
    cdrom_set_host_row(&row);
    const std::string iso = fixture_iso_path();
    const char* discs[] = {iso.c_str(), raw.c_str(), ""};
    cdrom_disc_roster_set(discs, 3, 1);

    // read a sector so there is a position to forget
    exchange(0x0E, {0x80});
    exchange(0x02, {0x00, 0x02, 0x16});
    exchange(0x06);
    next_answer();
    exchange(0x09);
    next_answer();
    EXPECT_EQ(cdrom_get_delivered_lba(), 16);
    const uint64_t gen = cdrom_get_stream_generation();

    EXPECT_EQ(cdrom_disc_select(3), 0) << "an empty entry";
    EXPECT_EQ(cdrom_disc_select(4), 0);
    EXPECT_EQ(cdrom_disc_select(2), 1);
    EXPECT_EQ(cdrom_disc_selected(), 2);
    EXPECT_EQ(s_scope, 2);
    // Both positions belong to the old disc and go back to -1, and the generation moves on by one
    // as it does for an accepted Setloc.
    EXPECT_EQ(cdrom_get_delivered_lba(), -1);
    EXPECT_EQ(cdrom_get_setloc_lba(), -1);
    EXPECT_EQ(cdrom_get_stream_generation(), gen + 1);
    EXPECT_EQ(next_answer().bytes, (Bytes{0x11, 0x08}));
    run(kLidOpen + 20000); // the lid closes at the next service step
    EXPECT_EQ(exchange(0x01).bytes, Bytes{0x12});

    // the same disc again: the full lid cycle, the image opened anew
    EXPECT_EQ(cdrom_disc_select(2), 1);
    // Choosing the disc already selected is no shortcut: it is gone at once and returns when the
    // lid closes.
    EXPECT_EQ(cdrom_has_disc(), 0);
    EXPECT_EQ(next_answer().irq, 5);
    run(kLidOpen + 20000); // the lid closes at the next service step
    EXPECT_EQ(cdrom_has_disc(), 1);

    // a disc that cannot be opened: no disc, nothing selected
    std::remove(raw.c_str());
    EXPECT_EQ(cdrom_disc_select(2), 0);
    EXPECT_EQ(cdrom_disc_selected(), 0);
    // The failed selection still opens the lid, so its interrupt has to be taken before time runs
    // on to the closing.
    next_answer();
    run(kLidOpen + 20000); // the lid closes at the next service step
    EXPECT_EQ(cdrom_has_disc(), 0);
    // Without a disc the motor bit is missing, so this is 0x10 and not the 0x12 seen after a
    // successful change.
    EXPECT_EQ(exchange(0x01).bytes, Bytes{0x10}) << "closed on an empty drive";
}

} // namespace
