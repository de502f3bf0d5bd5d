// The resident sector feed: the next sector of a quiet double-speed ReadN
// handed over from host memory, a whole ReadN completed after the cache
// copied it into guest RAM, and every refusal leaving the drive untouched.
#include <cstring>

#include "cdrom_test_support.h"

namespace {

using namespace cdtest;
using Bytes = std::vector<uint8_t>;

// Stands in for the callback that copies sectors into guest RAM. The function is static, so its
// state travels through the user pointer; calls shows whether a refusal came before or after the
// copy step, and result picks success (1) or failure (0).
struct Copy {
    int calls = 0;
    int result = 1;
    static int run(void* user)
    {
        Copy* c = static_cast<Copy*>(user);
        c->calls++;
        return c->result;
    }
};

struct CdromResident : DriveTest {
    psxtest::TempDir dir{"cdrom_res"};

    // Replaces the base set-up, which boots the plain ISO, with a raw image that holds sector
    // headers and sub-headers as well as user data.
    void SetUp() override { boot(write_raw_fixture(dir)); }
    // Setmode, Setloc and ReadN, every response taken.
    void read_n(uint8_t mode, uint32_t lba, uint8_t cmd = 0x06)
    {
        // The mode has to be set before the read starts. Each exchange also acknowledges its
        // response, so the drive is left with no interrupt pending, which the feed requires.
        exchange(0x0E, {mode});
        setloc(lba);
        exchange(cmd);
    }
};

TEST_F(CdromResident, FeedHandsOverTheNextSectorNow)
{
    read_n(0x80, 20);
    // At double speed the first sector takes two periods, 2 x 225792 = 451584 cycles, so a sector
    // seen right after this line can only come from the feed.
    ASSERT_GT(cdi::cd.read_delay, 400000) << "the sector is far from due";
    ASSERT_EQ(cdrom_resident_feed_sector(20, iso_sector(20).data()), 1);
    const CdromTraceRecord* t = nullptr;
    const uint64_t n = cdrom_debug_get_trace(&t);
    // The trace returns a running count, not an index. The newest record sits at count - 1,
    // wrapped by a mask that works only while the ring size is a power of two.
    const CdromTraceRecord& fed = t[(n - 1) & (CDROM_TRACE_RING_SIZE - 1)];
    EXPECT_EQ(fed.kind, 'H');
    EXPECT_EQ(fed.address, 20u);
    EXPECT_EQ(fed.value, 1u);
    EXPECT_EQ(flag(), 1u) << "announced at once";
    request(0x80);
    EXPECT_EQ(read_data(2048), iso_sector(20));
    EXPECT_EQ(cdi::cd.read_delay, 225792) << "the next sector a whole period later";
    EXPECT_EQ(cdrom_get_delivered_lba(), 20);

    // refusals change nothing
    Bytes other = iso_sector(21);
    // A single flipped byte inside the sector shows that the contents are compared, not just the
    // LBA.
    other[100] ^= 1;
    const Bytes pending = drive_record();
    // Position and data are both right here, so the unacknowledged interrupt is the only reason
    // left to refuse.
    EXPECT_EQ(cdrom_resident_feed_sector(21, iso_sector(21).data()), 0) << "interrupt 1 still pending";
    EXPECT_TRUE(drive_record() == pending);
    response();
    ack();
    // Taken after the acknowledge, which itself changes the drive, so that the cases below compare
    // against the settled state.
    const Bytes quiet = drive_record();
    // The cases keep raw pointers into these vectors, so they need names that outlive the table; a
    // temporary's data() would dangle.
    const Bytes s21 = iso_sector(21), s22 = iso_sector(22);
    const struct {
        const char* name;
        int32_t lba;
        const uint8_t* data;
    } cases[] = {
        {"not the read position", 22, s22.data()},
        {"host copy differs in one byte", 21, other.data()},
        {"no data", 21, nullptr},
        {"beyond the disc", 100000, s21.data()},
        {"negative LBA", -1, s21.data()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cdrom_resident_feed_sector(c.lba, c.data), 0);
        EXPECT_TRUE(drive_record() == quiet);
    }
    EXPECT_EQ(cdrom_resident_feed_sector(21, s21.data()), 1) << "the right sector is still taken";
}

TEST_F(CdromResident, FeedWantsAPlainDoubleSpeedReadN)
{
    // Each case departs in one respect from the accepted pair of mode 0x80 and command 0x06: 0xC0
    // adds bit 6 and 0x88 adds bit 3 to the double-speed bit 7.
    const struct {
        const char* name;
        uint8_t mode;
        uint8_t cmd;
    } cases[] = {
        {"single speed", 0x00, 0x06},
        {"XA-ADPCM on", 0xC0, 0x06},
        {"XA filter on", 0x88, 0x06},
        {"ReadS", 0x80, 0x1B},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every round needs a fresh drive, as the refused read of the round before is still
        // running.
        boot(write_raw_fixture(dir));
        read_n(c.mode, 20, c.cmd);
        const Bytes before = drive_record();
        EXPECT_EQ(cdrom_resident_feed_sector(20, iso_sector(20).data()), 0);
        EXPECT_TRUE(drive_record() == before);
    }
    boot(write_raw_fixture(dir));
    read_n(0x80, 20);
    exchange(0x02, {0x00, 0x02, 0x40}); // a new Setloc waits for the next read
    EXPECT_EQ(cdrom_resident_feed_sector(20, iso_sector(20).data()), 0) << "Setloc pending";
}

TEST_F(CdromResident, CompleteReadLeavesTheDriveIdleAtTheRunsEnd)
{
    read_n(0x80, 20);
    Copy copy;
    // A run of 9 sectors from LBA 20 ends at 20 + 9 - 1 = 28, and the host copy of that last
    // sector is what the call checks against the disc.
    const Bytes last = iso_sector(28);

    Bytes wrong = last;
    wrong[0] ^= 0xFF;
    const Bytes before = drive_record();
    // The second case starts at 21 with count 8, which also ends at 28. Its last sector therefore
    // matches, and only the wrong start can cause the refusal.
    const struct {
        const char* name;
        int32_t lba, count;
        const uint8_t* data;
    } refused[] = {
        {"last sector differs", 20, 9, wrong.data()},
        {"not the Setloc target", 21, 8, last.data()},
        {"count of 0", 20, 0, last.data()},
        {"run past the disc", 20, 1000, last.data()},
        {"no last sector", 20, 9, nullptr},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cdrom_resident_complete_read(c.lba, c.count, c.data, Copy::run, &copy), 0);
        EXPECT_EQ(copy.calls, 0) << "refused before anything is copied";
        EXPECT_TRUE(drive_record() == before);
    }
    // With valid arguments the copy does run, once, and then reports failure. The drive may change
    // only after the callback has succeeded.
    copy.result = 0;
    EXPECT_EQ(cdrom_resident_complete_read(20, 9, last.data(), Copy::run, &copy), 0);
    EXPECT_EQ(copy.calls, 1);
    EXPECT_TRUE(drive_record() == before) << "a failed copy changes nothing";

    copy.result = 1;
    ASSERT_EQ(cdrom_resident_complete_read(20, 9, last.data(), Copy::run, &copy), 1);
    EXPECT_EQ(copy.calls, 2);
    EXPECT_EQ(cdi::cd.reading, 0);
    EXPECT_NE(cdi::cd.stat_reg & 0x20, 0) << "the status keeps its reading bit";
    EXPECT_EQ(cdi::cd.irq_flag, 0u) << "no interrupt: the guest finds its data in RAM";
    EXPECT_EQ(cdi::cd.s_ring_read, 1);
    EXPECT_EQ(cdi::cd.s_ring_write, 1);
    EXPECT_EQ(cdrom_get_delivered_lba(), 28);
    EXPECT_EQ(status() & 0x40, 0) << "the last sector is already taken from the FIFO";
    EXPECT_EQ(std::memcmp(cdi::cd.last_sector_buffer, last.data(), 2048), 0);
    const Answer loc = exchange(0x10); // GetlocL: the last sector's time and sub-header
    // LBA 28 plus the 150-sector lead-in is 178 = 2 x 75 + 28, hence 00:02:28 in BCD, followed by
    // mode 2 and the four sub-header bytes.
    EXPECT_EQ(loc.bytes, (Bytes{0x00, 0x02, 0x28, 0x02, 0x00, 0x00, 0x08, 0x00}));
    // Four double-speed sector periods, long enough for a read that was still running to raise an
    // interrupt.
    run(2 * 451584);
    EXPECT_EQ(cdi::cd.irq_flag, 0u) << "the drive stays idle";
}

TEST_F(CdromResident, FeedAfterACompletedRunIn2340ByteMode)
{
    // Bit 5 of the mode selects 2340-byte sectors: 12 bytes of header and sub-header, 2048 of data
    // and 280 of trailing bytes. The completed run takes 12 + 2048 = 2060 of them.
    read_n(0xA0, 20);
    Copy copy;
    ASSERT_EQ(cdrom_resident_complete_read(20, 3, iso_sector(22).data(), Copy::run, &copy), 1);
    EXPECT_EQ(cdi::cd.s_data_fifo.size, 2340);
    EXPECT_EQ(cdi::cd.s_data_fifo.consumed, 2060) << "280 bytes of the last sector left";
    // No Setloc comes first, so this read goes on at 20 + 3 = 23.
    exchange(0x06); // on from the run's end
    ASSERT_EQ(cdrom_resident_feed_sector(23, iso_sector(23).data()), 1);
    request(0x80);
    const std::vector<uint8_t> got = read_data(2340);
    EXPECT_EQ(got[0], 0x00);
    EXPECT_EQ(got[1], 0x02);
    EXPECT_EQ(got[2], 0x23) << "the sector's own header";
    EXPECT_TRUE(std::equal(got.begin() + 12, got.begin() + 12 + 2048, iso_sector(23).begin()));
}

} // namespace
