// The drive's save-state record: its layout, round trips taken in the middle
// of reads, seeks and audio that save again byte for byte and go on exactly
// as the machine would have, the older layouts, the checks that refuse a
// damaged record with the drive unchanged, and the acceleration after a
// restore.
#include <cstring>
#include <functional>

#include "cdrom_test_support.h"
#include "devices/disc/disc_test_images.h"

namespace {

using namespace cdtest;
using Bytes = std::vector<uint8_t>;

// Stores the value low byte first whatever the host's byte order, so put32(b, 37, 17) writes 11 00
// 00 00 in hex at offset 37. The caller keeps at + 3 inside the buffer.
void put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++) b[at + (size_t)i] = (uint8_t)(v >> (8 * i));
}
// Each byte is widened before its shift; without the cast a top byte of 0x80 or more would be
// shifted into the sign bit of an int.
uint32_t get32(const Bytes& b, size_t at)
{
    return (uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

// Offset of the size field in ring slot 3. Slots start at 4955 and take 2348 bytes each: 2340 of
// sector data, the consumed count at +2340 and the size at +2344. Subtracting 4 gives the same
// slot's consumed count, and subtracting 2348 gives the size of the slot before.
constexpr size_t kSlot3Size = 4955 + 3 * 2348 + 2344;

struct CdromSnapshot : DriveTest {
    psxtest::TempDir dir{"cdrom_snap"};

    // ReadN at LBA 16, double speed; the first sector arrives while its
    // interrupt 3 is still unacknowledged and waits in the ring.
    void mid_read()
    {
        exchange(0x0E, {0x80});
        setloc(16);
        // Sent with command() and not exchange(), because the response has to stay unacknowledged
        // for the sector to be held back.
        command(0x06);
        run(451584 + 1000);
        // A failed ASSERT in a helper returns only from the helper, so the calling test would
        // still run on.
        ASSERT_EQ(cdi::cd.pending_dataready, 1u);
    }
};

TEST_F(CdromSnapshot, RecordLayout)
{
    mid_read();
    const Bytes b = drive_record();
    // Checked first and fatally, since the lines below index fixed offsets. The base layout is
    // 4935 bytes; the ring block adds a 4-byte mark, four 32-bit fields and 8 x 2348 bytes of
    // slots, reaching 23739; the Setloc block adds 5 and the volume block 12, giving 23756.
    ASSERT_EQ(b.size(), 23756u);
    EXPECT_EQ(std::memcmp(&b[4935], "CDF2", 4), 0);
    EXPECT_EQ(std::memcmp(&b[23739], "CDF3", 4), 0);
    EXPECT_EQ(std::memcmp(&b[23744], "CDF4", 4), 0);
    EXPECT_EQ(b[1], cdi::cd.stat_reg);
    EXPECT_EQ(b[4], 3u) << "irq_flag";
    EXPECT_EQ(get32(b, 61), 1u) << "response_count";
    EXPECT_EQ(get32(b, 4757), 16u) << "last_sector_lba";
    EXPECT_EQ(get32(b, 4781), 0u) << "the frame stamp is not kept";
    EXPECT_EQ(b[4819], 0x80u) << "mode_reg";
    EXPECT_EQ(b[4820], 0x06u) << "read_cmd";
    EXPECT_EQ(get32(b, 4891), 32u) << "instant rate";
    EXPECT_EQ(b[4933], 1u) << "held-back data-ready interrupt";
    EXPECT_EQ(get32(b, 4943), 1u) << "ring write slot";
    EXPECT_EQ(get32(b, kSlot3Size - 2 * 2348), 2048u) << "slot 1 holds the sector";
    EXPECT_EQ(get32(b, kSlot3Size - 2348), 0u) << "slot 2 is empty";
    EXPECT_EQ(std::memcmp(&b[4955 + 2348], iso_sector(16).data(), 2048), 0);
    EXPECT_EQ(b[23748], 0x80u) << "volume matrix";
}

TEST_F(CdromSnapshot, RoundTripsSaveAgainByteForByteAndGoOnTheSame)
{
    psxtest::TempDir audio_dir("cdrom_snap");
    const std::string audio_cue = write_audio_cue(audio_dir, 200);
    // Each moment leaves some kind of work unfinished: a held sector, an armed response, a running
    // seek, a queued command or audio in play. A field absent from the record would show up as a
    // difference later on.
    const struct {
        const char* name;
        std::string disc;
        std::function<void()> setup;
    } moments[] = {
        {"read with a held-back sector", fixture_iso_path(), [] {
             exchange(0x0E, {0x80});
             setloc(16);
             command(0x06);
             run(451584 + 1000);
         }},
        {"response armed, not yet raised", fixture_iso_path(), [] {
             command(0x01);
             run(1000);
         }},
        {"far seek under way", fixture_iso_path(), [] {
             setloc(150);
             exchange(0x15);
             run(100000);
         }},
        {"command queued behind an interrupt", fixture_iso_path(), [] {
             command(0x01);
             command(0x19, {0x20});
         }},
        {"CD audio playing with reports", audio_cue, [] {
             exchange(0x0E, {0x04});
             exchange(0x03, {0x02});
             run(3 * 451584);
         }},
    };
    // the same guest actions after the save and after the restore
    auto go_on = [] {
        // The fixed sequence takes 1,200,000 cycles and mixes register accesses with waiting, so
        // that timers, FIFOs and pending interrupts all get a chance to diverge. Both runs must do
        // exactly the same for their records to be comparable.
        run(250000);
        response();
        ack();
        request(0x80);
        run(250000);
        read_data(100);
        ack();
        run(700000);
        return drive_record();
    };
    for (const auto& m : moments) {
        SCOPED_TRACE(m.name);
        boot(m.disc);
        m.setup();
        const Bytes a = drive_record();
        ASSERT_EQ(cdrom_snapshot_read(a.data(), (uint32_t)a.size()), 1);
        // Catches a field that is saved but not restored, or restored with another value, before
        // any cycles pass.
        EXPECT_TRUE(drive_record() == a) << "saved again at once: the same bytes";
        const Bytes c = go_on();
        // Puts the drive back to the saved moment after the first run has moved it on. The second
        // run starts at a later clock value, so equal results also need times that are saved
        // relative to the clock.
        ASSERT_EQ(cdrom_snapshot_read(a.data(), (uint32_t)a.size()), 1);
        const Bytes d = go_on();
        EXPECT_TRUE(c == d) << "after the restore the drive did what it did the first time";
        // Guards the comparison above: if the actions did nothing, equal records would prove
        // nothing.
        EXPECT_FALSE(c == a) << "the actions changed the drive";
    }
}

TEST_F(CdromSnapshot, DamagedRecordsAreRefusedWithTheDriveUnchanged)
{
    mid_read();
    const Bytes good = drive_record();
    // Most cases keep the full length and spoil one field, so a refusal points to that field's
    // check. Values such as 0xFFFFFFFF read as -1 in a signed field and would slip past a test of
    // the upper bound alone. The last two repeat bad fields at the base length, where the same
    // limits must hold.
    const struct {
        const char* name;
        size_t length;
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"another length", 23755, nullptr},
        {"one byte short of the ring block", 23738, nullptr},
        {"empty", 0, nullptr},
        {"index register above 3", 23756, [](Bytes& b) { b[0] = 4; }},
        {"parameter count 17", 23756, [](Bytes& b) { put32(b, 37, 17); }},
        {"negative parameter count", 23756, [](Bytes& b) { put32(b, 37, 0xFFFFFFFFu); }},
        {"response read past the FIFO", 23756, [](Bytes& b) { put32(b, 57, 17); }},
        {"response count past the FIFO", 23756, [](Bytes& b) { put32(b, 61, 0x80000000u); }},
        {"last sector of 2341 bytes", 23756, [](Bytes& b) { put32(b, 4761, 2341); }},
        {"negative speed divisor", 23756, [](Bytes& b) { put32(b, 4883, 0xFFFFFFFEu); }},
        {"negative game divisor", 23756, [](Bytes& b) { put32(b, 4887, 0xFFFFFFFFu); }},
        {"instant rate 0", 23756, [](Bytes& b) { put32(b, 4891, 0); }},
        {"instant rate above 4096", 23756, [](Bytes& b) { put32(b, 4891, 4097); }},
        {"ring block mark", 23756, [](Bytes& b) { b[4938] = '9'; }},
        {"ring read slot 8", 23756, [](Bytes& b) { put32(b, 4939, 8); }},
        {"negative held slot", 23756, [](Bytes& b) { put32(b, 4947, 0xFFFFFFFFu); }},
        {"held presentation beyond 500 cycles", 23756, [](Bytes& b) { put32(b, 4951, 502); }},
        {"slot 3 of 2341 bytes", 23756, [](Bytes& b) { put32(b, kSlot3Size, 2341); }},
        {"slot consumed past its size", 23756, [](Bytes& b) { put32(b, kSlot3Size - 4, 1); }},
        {"negative slot consumed", 23756, [](Bytes& b) { put32(b, kSlot3Size - 4, 0xFFFFFFFFu); }},
        {"Setloc block mark", 23756, [](Bytes& b) { b[23739] = 'X'; }},
        {"Setloc flag 2", 23756, [](Bytes& b) { b[23743] = 2; }},
        {"volume block mark", 23756, [](Bytes& b) { b[23747] = '5'; }},
        {"base layout with parameter count 17", 4935, [](Bytes& b) { put32(b, 37, 17); }},
        {"base layout with instant rate 0", 4935, [](Bytes& b) { put32(b, 4891, 0); }},
    };
    // something else in the drive, so that a partial restore would show
    exchange(0x0E, {0x00});
    // The live drive now differs from the damaged records in its mode, so fields copied before a
    // refusal would be noticed here.
    const Bytes before = drive_record();
    const uint8_t vol_before = cdi::cd_decode_vol[0];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = good;
        // Keeps at least one byte so that the empty case still passes a valid pointer, and the
        // length of 0 is what gets refused. The damage has to come after the resize, as its
        // offsets lie within the shortened record.
        b.resize(std::max<size_t>(c.length, 1));
        if (c.damage) c.damage(b);
        EXPECT_EQ(cdrom_snapshot_validate(b.data(), (uint32_t)c.length), 0);
        EXPECT_EQ(cdrom_snapshot_read(b.data(), (uint32_t)c.length), 0);
        EXPECT_TRUE(drive_record() == before);
        EXPECT_EQ(cdi::cd_decode_vol[0], vol_before);
    }
    EXPECT_EQ(cdrom_snapshot_validate(nullptr, 23756), 0);
    EXPECT_EQ(cdrom_snapshot_read(good.data(), (uint32_t)good.size()), 1) << "the undamaged record is taken";
}

TEST_F(CdromSnapshot, OlderLayouts)
{
    mid_read();
    ack(); // interrupt 3; the held sector is due 500 cycles later
    // Set by hand so that the saved value is 1; a layout that leaves the field out must bring back
    // 0, which tells the two apart.
    cdi::cd.setloc_pending = 1;
    const Bytes b = drive_record();
    // Changed after the save, so the live value is 0x11 while the record holds 0x80. Each restore
    // below then shows whether the matrix was kept or loaded.
    cdi::cd_decode_vol[0] = 0x11; // not in the older layouts: kept

    // base layout: no ring, the held interrupt waits for the next acknowledge
    ASSERT_EQ(cdrom_snapshot_read(b.data(), 4935), 1);
    EXPECT_EQ(cdi::cd.s_ring_read, 0);
    EXPECT_EQ(cdi::cd.s_ring_write, 0);
    EXPECT_EQ(cdi::cd.pending_dataready_slot, 0);
    EXPECT_EQ(cdi::cd.pending_present_due, 0u);
    EXPECT_EQ(cdi::cd.setloc_pending, 0);
    EXPECT_EQ(cdi::cd_decode_vol[0], 0x11u);
    // Twenty times the normal 500-cycle delay, so a presentation that was only late would have
    // shown.
    run(10000);
    EXPECT_EQ(cdi::cd.irq_flag, 0u) << "not presented without an acknowledge";
    // No flag is set at this point; the write alone starts the delay for the held sector, which
    // the 600 cycles after it cover.
    ack();
    run(600);
    EXPECT_EQ(flag(), 1u) << "presented after the acknowledge";

    // ring block: the ring comes back, the pending Setloc does not
    ASSERT_EQ(cdrom_snapshot_read(b.data(), 23739), 1);
    EXPECT_EQ(cdi::cd.s_ring_write, 1);
    EXPECT_EQ(cdi::cd.pending_dataready_slot, 1);
    EXPECT_NE(cdi::cd.pending_present_due, 0u);
    EXPECT_EQ(cdi::cd.setloc_pending, 0);
    ASSERT_EQ(cdrom_snapshot_read(b.data(), 23744), 1);
    EXPECT_EQ(cdi::cd.setloc_pending, 1);
    EXPECT_EQ(cdi::cd_decode_vol[0], 0x11u);
    ASSERT_EQ(cdrom_snapshot_read(b.data(), 23756), 1);
    EXPECT_EQ(cdi::cd_decode_vol[0], 0x80u) << "the volume block restores the matrix";
}

TEST_F(CdromSnapshot, TimesAreRelative)
{
    command(0x01);
    run(1000);
    const Bytes b = drive_record();
    run(50000); // raised meanwhile
    // The 50000 cycles have raised the line already. Left set, it would make the check after the
    // restore fail at once.
    clear_cd_line();
    ack();
    ASSERT_EQ(cdrom_snapshot_read(b.data(), (uint32_t)b.size()), 1);
    // Of the 5000 cycles to the interrupt, 1000 had passed at the save, so 4000 remain: still low
    // after 3999, raised by one more.
    run(3999);
    EXPECT_FALSE(cd_line());
    run(1);
    EXPECT_TRUE(cd_line()) << "raised 4000 cycles after the restore";
}

TEST_F(CdromSnapshot, AccelerationAfterARestore)
{
    setloc(150);
    exchange(0x15); // far seek: 1,806,336 cycles
    const Bytes b = drive_record();
    ASSERT_EQ(cdrom_snapshot_read(b.data(), (uint32_t)b.size()), 1);
    cdrom_accelerate_after_savestate();
    EXPECT_EQ(cdrom_savestate_boost_vblanks_remaining(), 180);
    EXPECT_EQ(cdrom_savestate_cd_wait_active(), 1);
    // A timeout returns limit + 1 = 4097, so this comparison also fails when no interrupt comes at
    // all.
    EXPECT_LE(run_until_flag(4096, 64), 4096u) << "the seek completes within the cap";
    EXPECT_EQ(next_answer().irq, 2u);

    // each VBlank of the boost clamps again: a read's first sector comes quickly
    exchange(0x06);
    EXPECT_GT(cdi::cd.read_delay, 800000) << "single speed: two sector periods";
    EXPECT_EQ(cdrom_savestate_boost_vblank(), 179);
    // The clamp cuts the delay from two single-speed periods, 2 x 451584 = 903168 cycles, to 4096.
    EXPECT_EQ(cdi::cd.read_delay, 4096);
    // More calls than the 179 VBlanks left, so the counter must stop at zero and not run below it.
    for (int i = 0; i < 200; i++) cdrom_savestate_boost_vblank();
    EXPECT_EQ(cdrom_savestate_boost_vblanks_remaining(), 0);
    EXPECT_EQ(cdrom_savestate_cd_wait_active(), 0);
}

TEST_F(CdromSnapshot, SavedWithTheLidOpenOpensItAgain)
{
    debug_force_cd_reinsert();
    ack();
    // The lid stays open for 67737600 cycles, so the record is taken with 7737600 still to go, and
    // the 10000000 cycles after it are enough to close the lid.
    run(60000000);
    const Bytes b = drive_record();
    run(10000000); // the lid has closed meanwhile
    ASSERT_EQ(cdi::cd.s_lid.open, 0u);
    ASSERT_EQ(cdrom_snapshot_read(b.data(), (uint32_t)b.size()), 1);
    EXPECT_EQ(cdi::cd.s_lid.open, 1u);
    // The restore starts the period again and does not resume the 7737600 cycles that were left at
    // the save.
    EXPECT_EQ(cdi::cd.s_lid.close_due, now() + 67737600u) << "for the full two seconds";
}

} // namespace
