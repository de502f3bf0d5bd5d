// The read engine on the cycle clock: ReadN timing at both speeds, the data
// FIFO through the data register and through DMA channel 3, data-ready
// interrupts held back behind an unacknowledged one (and lost when two
// pile up), the request register, 2340-byte sectors, the XA filter and the
// end-of-file stop, and what the host asks of a running read.
#include <cstring>

#include "cdrom_test_support.h"
#include "core/dma.h"
#include "devices/disc/cd_sector_ecc.h"
#include "devices/chd/chd_fixture.h"
#include "devices/disc/disc_test_images.h"
#include "psx_memory.h"

namespace {

using namespace cdtest;
using Bytes = std::vector<uint8_t>;

struct CdromRead : DriveTest {
    // Setmode, Setloc to `lba` (BCD time), both acknowledged.
    void seek_to(uint8_t mode, uint32_t lba)
    {
        const uint32_t a = lba + 150;
        auto bcd = [](uint32_t v) { return uint8_t((v / 10) << 4 | v % 10); };
        exchange(0x0E, {mode});
        exchange(0x02, {bcd(a / 4500), bcd(a / 75 % 60), bcd(a % 75)});
    }
    // ReadN; returns the cycle it was written at. The acknowledge is left to the test.
    uint64_t read_n()
    {
        command(0x06);
        return now();
    }
    // Runs to the cycle `at` (absolute) and checks that the drive's flag
    // turns to `irq` exactly there.
    void expect_flag_at(uint64_t at, uint8_t irq)
    {
        ASSERT_LT(now(), at);
        run(at - 1 - now());
        EXPECT_EQ(cdi::cd.irq_flag, 0u) << "early";
        run(1);
        EXPECT_EQ(flag(), irq);
    }
    // DMA channel 3 from the FIFO to RAM at `addr`; bcr 0 lets the drive tell
    // the size.
    void dma_start(uint32_t addr, uint32_t bcr)
    {
        psx_write_word(0x1F8010F0u, psx_read_word(0x1F8010F0u) | 0x8000u);
        psx_write_word(0x1F8010B0u, addr);
        psx_write_word(0x1F8010B4u, bcr);
        psx_write_word(0x1F8010B8u, 0x11000000u);
    }
    bool dma_busy() { return (psx_read_word(0x1F8010B8u) & 0x01000000u) != 0; }
    void dma_sector(uint32_t addr, uint32_t bcr)
    {
        dma_start(addr, bcr);
        for (int i = 0; i < 100000 && dma_busy(); i++) run(16);
        EXPECT_FALSE(dma_busy()) << "the transfer ended";
    }
};

TEST_F(CdromRead, DoubleSpeedSectorsOnTheConsoleSchedule)
{
    seek_to(0x80, 16);
    clear_cd_line();
    const uint64_t t0 = read_n();
    EXPECT_EQ(flag(), 3u);
    EXPECT_EQ(response(), Bytes{0x22});
    ack();
    expect_flag_at(t0 + 451584, 1);
    EXPECT_FALSE(cd_line());
    run(4999);
    EXPECT_FALSE(cd_line());
    run(1);
    EXPECT_TRUE(cd_line()) << "raised 5000 cycles after it was armed";
    EXPECT_EQ(response(), Bytes{0x22});
    EXPECT_EQ(status() & 0x40, 0) << "ReadN cleared the request bit: no data yet";
    request(0x80);
    EXPECT_NE(status() & 0x40, 0);
    EXPECT_EQ(read_data(2048), iso_sector(16));
    EXPECT_EQ(status() & 0x40, 0) << "the whole sector was taken";
    EXPECT_EQ(reg(2), 0u);
    ack();
    expect_flag_at(t0 + 451584 + 225792, 1);
    EXPECT_EQ(read_data(2048), iso_sector(17)) << "the request bit stayed set: loaded on arrival";
    ack();
    expect_flag_at(t0 + 451584 + 2 * 225792, 1);
    EXPECT_EQ(cdrom_get_delivered_lba(), 18);
    EXPECT_EQ(cdrom_data_read_active(), 1);
    EXPECT_EQ(cdrom_load_in_progress(), 1);
}

TEST_F(CdromRead, ReadSAtSingleSpeedFirstSectorAfterTwoPeriods)
{
    seek_to(0x00, 16);
    command(0x1B);
    const uint64_t t0 = now();
    EXPECT_EQ(cdi::cd.read_cmd, 0x1Bu);
    ack();
    expect_flag_at(t0 + 903168, 1);
    request(0x80);
    EXPECT_EQ(read_data(2048), iso_sector(16));
    ack();
    expect_flag_at(t0 + 903168 + 451584, 1);
}

TEST_F(CdromRead, SectorBehindAnUnacknowledgedInterruptIsAnnouncedAfterTheAcknowledge)
{
    seek_to(0x80, 16);
    const uint64_t t0 = read_n();
    run(451584 + 1000); // the first sector arrives while interrupt 3 is pending
    EXPECT_EQ(flag(), 3u);
    EXPECT_EQ(cdi::cd.pending_dataready, 1);
    cdi::cd.stat_reg = 0x62; // the announcement carries the status of the arrival
    response();
    ack();
    const uint64_t t1 = now();
    EXPECT_LT(t1, t0 + 451584 + 225792);
    expect_flag_at(t1 + 500, 1);
    EXPECT_EQ(response(), Bytes{0x22});
    cdi::cd.stat_reg = 0x22;
    request(0x80);
    EXPECT_EQ(read_data(2048), iso_sector(16));
}

TEST_F(CdromRead, TwoSectorsBehindOneInterruptLoseTheFirstAnnouncement)
{
    seek_to(0x80, 16);
    read_n();
    const uint64_t lost = cdi::s_int1_lost, pended = cdi::s_int1_pended;
    run(451584 + 225792 + 100);
    EXPECT_EQ(cdi::s_int1_lost, lost + 1);
    EXPECT_EQ(cdi::s_int1_pended, pended + 2);
    EXPECT_EQ(cdi::cd.s_sector_ring[1].size, 2048) << "the ring still holds both";
    EXPECT_EQ(cdi::cd.s_sector_ring[2].size, 2048);
    ack();
    run(500);
    EXPECT_EQ(flag(), 1u);
    request(0x80);
    EXPECT_EQ(read_data(2048), iso_sector(17)) << "only the second is announced";
}

TEST_F(CdromRead, DmaChannelThreeCopiesTheSector)
{
    seek_to(0x80, 16);
    read_n();
    ack();
    run_until_flag();
    ASSERT_EQ(flag(), 1u); // left pending on purpose
    request(0x80);
    EXPECT_EQ(cdrom_dma_sector_word_count(), 512u);
    dma_sector(0x00020000u, 0);
    EXPECT_EQ(std::memcmp(memory_get_ram_ptr() + 0x20000, iso_sector(16).data(), 2048), 0);
    EXPECT_EQ(cdrom_dma_ready(), 0) << "sector taken";

    // A transfer waiting for data while the interrupt is still pending: the
    // next sector refills the FIFO without an interrupt of its own.
    dma_start(0x00030000u, 0);
    run(1000);
    EXPECT_TRUE(dma_busy());
    run(225792);
    EXPECT_FALSE(dma_busy());
    EXPECT_EQ(std::memcmp(memory_get_ram_ptr() + 0x30000, iso_sector(17).data(), 2048), 0);
    EXPECT_EQ(cdi::cd.pending_dataready, 0);
    EXPECT_EQ(flag(), 1u) << "still the first sector's interrupt";
    response();
    ack();

    // the guest's block size is honoured
    ASSERT_EQ(next_answer().irq, 1);
    dma_sector(0x00040000u, 0x00010100u);
    EXPECT_EQ(std::memcmp(memory_get_ram_ptr() + 0x40000, iso_sector(18).data(), 1024), 0);
    EXPECT_EQ(psx_read_word(0x40400), 0u);
}

TEST_F(CdromRead, DmaWithNoSectorComingEndsWithWhatTheBufferHolds)
{
    auto fill = [](uint32_t at) {
        for (uint32_t i = 0; i < 16; i++) psx_write_word(at + 4 * i, 0xAAAAAAAAu);
    };
    // nothing read yet: the buffer holds zeros
    fill(0x00020000u);
    request(0x80);
    dma_sector(0x00020000u, 0x00010010u);
    for (uint32_t i = 0; i < 16; i++) EXPECT_EQ(psx_read_word(0x00020000u + 4 * i), 0u) << i;

    // a sector taken, the drive paused: the next transfer ends as well
    seek_to(0x80, 16);
    read_n();
    ack();
    next_answer();
    request(0x80);
    dma_sector(0x00030000u, 0);
    exchange(0x09);
    next_answer();
    EXPECT_EQ(cdrom_data_read_active(), 0);
    fill(0x00040000u);
    dma_sector(0x00040000u, 0x00010010u);
    EXPECT_NE(psx_read_word(0x00040000u), 0xAAAAAAAAu) << "the words were written";
}

TEST_F(CdromRead, WholeSectorModeOnCookedAndRawImages)
{
    psxtest::TempDir dir("cdrom");
    for (bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw image" : "2048-byte image");
        boot(raw ? write_raw_fixture(dir) : fixture_iso_path());
        seek_to(0xA0, 16);
        read_n();
        ack();
        ASSERT_EQ(next_answer().irq, 1);
        request(0x80);
        const size_t size = raw ? 2340 : 2060;
        EXPECT_EQ(cdrom_dma_sector_word_count(), (size + 3) / 4);
        dma_sector(0x00020000u, 0);
        const uint8_t* got = memory_get_ram_ptr() + 0x20000;
        EXPECT_EQ(Bytes(got, got + 4), (Bytes{0x00, 0x02, 0x16, 0x02})) << "BCD time and mode";
        const Bytes sub(got + 4, got + 12);
        EXPECT_EQ(sub, raw ? (Bytes{0, 0, 0x08, 0, 0, 0, 0x08, 0}) : Bytes(8, 0));
        EXPECT_EQ(std::memcmp(got + 12, iso_sector(16).data(), 2048), 0);
    }
}

// A sector past the image's end is unreadable, as on the console: the read
// stops with interrupt 5, the status with its seek-error bit and error code
// 04, not a sector of zeros. Behind an unacknowledged interrupt the drive
// tries the sector again and reports it after the acknowledge.
TEST_F(CdromRead, ASectorPastTheImagesEndStopsTheReadWithASeekError)
{
    psxtest::TempDir dir("cdrom");
    const uint32_t whole = uint32_t(fixture_iso().size() / 2048);
    const std::string half = write_raw_fixture(dir, [](Bytes& raw) { raw.resize(raw.size() / 2352 / 2 * 2352); });
    struct Case {
        const char* name;
        std::string image;
        uint32_t sectors;
    } cases[] = {{"2048-byte image", fixture_iso_path(), whole}, {"raw image cut in half", half, whole / 2}};
    for (const Case& c : cases) {
        for (bool late_ack : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (late_ack ? ", acknowledged late" : ""));
            boot(c.image);
            seek_to(0x80, c.sectors - 1);
            read_n();
            ack();
            ASSERT_LE(run_until_flag(), 2u * 451584);
            ASSERT_EQ(flag(), 1u) << "the last sector is read";
            request(0x80);
            EXPECT_EQ(read_data(2048), iso_sector(c.sectors - 1));
            if (late_ack) {
                run(3 * 225792); // the sector past the end comes due while interrupt 1 waits
                EXPECT_EQ(flag(), 1u);
                EXPECT_EQ(cdrom_data_read_active(), 1) << "still trying";
            }
            ack();
            const Answer error = next_answer(2 * 225792);
            EXPECT_EQ(error.irq, 5);
            EXPECT_EQ(error.bytes, (Bytes{0x06, 0x04}));
            EXPECT_EQ(cdrom_data_read_active(), 0);
            EXPECT_EQ(run_until_flag(4 * 225792), 4u * 225792 + 1) << "no sector follows";
            EXPECT_EQ(cdrom_get_delivered_lba(), int32_t(c.sectors - 1));
        }
    }
}

// A compressed CHD stores no ECC for sectors whose ECC can be rebuilt: the
// drive asks for it in whole-sector mode, where the guest sees those bytes.
TEST_F(CdromRead, WholeSectorModeOnACompressedChdCarriesTheEcc)
{
    psxtest::TempDir dir("cdrom");
    Bytes raw = disctest::to_raw(fixture_iso(), 2);
    for (size_t at = 0; at < raw.size(); at += 2352) cd_sector_ecc_generate(&raw[at]);
    disctest::write_file(dir / "disc.bin", raw);
    disctest::write_text(dir / "disc.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
    std::string why;
    ASSERT_TRUE(chdtest::run_chdman({"createcd", "-f", "-c", "cdzl", "-i", dir.str("disc.cue"), "-o", dir.str("disc.chd")},
                                    dir.str("chdman.log"), &why))
        << why;
    for (uint8_t mode : {uint8_t(0x80), uint8_t(0xA0)}) {
        SCOPED_TRACE(mode);
        boot(dir.str("disc.chd"));
        seek_to(mode, 16);
        read_n();
        ack();
        ASSERT_EQ(next_answer().irq, 1);
        request(0x80);
        const size_t size = mode == 0xA0 ? 2340 : 2048;
        const Bytes want(raw.begin() + 16 * 2352 + (size == 2340 ? 12 : 24),
                         raw.begin() + 16 * 2352 + (size == 2340 ? 12 : 24) + (ptrdiff_t)size);
        EXPECT_EQ(read_data(size), want);
    }
}

TEST_F(CdromRead, DmaWordNeedsFourUnreadBytes)
{
    seek_to(0x80, 16);
    read_n();
    ack();
    next_answer();
    request(0x80);
    read_data(2046);
    EXPECT_EQ(cdrom_dma_read(), 0u);
    EXPECT_EQ(cdi::cd.s_data_fifo.consumed, 2046);
    EXPECT_EQ(read_data(2), (Bytes{iso_sector(16)[2046], iso_sector(16)[2047]}));
}

TEST_F(CdromRead, RequestBitClearDiscardsAndATakenSectorIsNotReloaded)
{
    seek_to(0x80, 16);
    read_n();
    ack();
    next_answer();
    request(0x80);
    read_data(100);
    request(0x00);
    EXPECT_EQ(status() & 0x40, 0) << "the unread rest is gone";
    request(0x80);
    EXPECT_EQ(status() & 0x40, 0) << "the slot was taken already";
    EXPECT_EQ(reg(2), 0u);
}

TEST_F(CdromRead, ReadNRestartsOnANewTargetAndContinuesOtherwise)
{
    seek_to(0x80, 16);
    const uint64_t t0 = read_n();
    ack();
    run(100000);
    // same place, nothing pending: the read goes on with its timing
    command(0x06);
    EXPECT_EQ(flag(), 3u);
    EXPECT_EQ(response(), Bytes{0x22});
    ack();
    expect_flag_at(t0 + 451584, 1);
    ack();
    // a new target restarts it with a fresh first-sector delay
    exchange(0x02, {0x00, 0x02, 0x30});
    const uint64_t t1 = read_n();
    ack();
    expect_flag_at(t1 + 451584, 1);
    request(0x80);
    EXPECT_EQ(read_data(2048), iso_sector(30));
}

void make_xa_sectors(std::vector<uint8_t>& raw)
{
    auto sub = [&](uint32_t lba, uint8_t file, uint8_t channel, uint8_t submode) {
        uint8_t* s = raw.data() + (size_t)lba * 2352;
        s[16] = s[20] = file;
        s[17] = s[21] = channel;
        s[18] = s[22] = submode;
    };
    sub(20, 1, 5, 0x64); // real-time audio of channel 5
    sub(21, 1, 1, 0x08);
    sub(40, 0, 0, 0x84); // end-of-file audio, not real-time
}

TEST_F(CdromRead, XaFilterSkipsOtherChannelsWithoutAnnouncingThem)
{
    psxtest::TempDir dir("cdrom");
    boot(write_raw_fixture(dir, make_xa_sectors));
    exchange(0x0D, {0x01, 0x01});
    seek_to(0x88, 19);
    const uint64_t t0 = read_n();
    ack();
    expect_flag_at(t0 + 451584, 1);
    ack();
    run(225792);
    EXPECT_EQ(cdi::cd.irq_flag, 0u) << "sector 20 belongs to another channel";
    EXPECT_EQ(cdrom_get_delivered_lba(), 20);
    expect_flag_at(t0 + 451584 + 2 * 225792, 1);
    request(0x80);
    EXPECT_EQ(read_data(2048), iso_sector(21));
}

TEST_F(CdromRead, EndOfFileAudioWithAutoPauseStopsTheRead)
{
    psxtest::TempDir dir("cdrom");
    boot(write_raw_fixture(dir, make_xa_sectors));
    seek_to(0x82, 40);
    read_n();
    ack();
    const Answer a = next_answer();
    EXPECT_EQ(a.irq, 4) << "data end instead of data ready";
    EXPECT_EQ(a.bytes, Bytes{0x22});
    EXPECT_EQ(cdi::cd.reading, 0);
    EXPECT_EQ(cdi::cd.s_sector_ring[cdi::cd.s_ring_write].size, 2048) << "delivered to the ring";
    run(2000000);
    EXPECT_EQ(cdi::cd.irq_flag, 0u);
    EXPECT_EQ(cdrom_get_delivered_lba(), 40);
}

TEST_F(CdromRead, LoadInProgressOutlivesTheReadForThirtyFrames)
{
    s_frame_count += 1000; // bursts outlive a drive reset: past those of earlier tests
    EXPECT_EQ(cdrom_load_in_progress(), 0);
    seek_to(0x80, 16);
    read_n();
    ack();
    next_answer();
    exchange(0x09);
    EXPECT_EQ(cdrom_data_read_active(), 0);
    s_frame_count += 30;
    EXPECT_EQ(cdrom_load_in_progress(), 1);
    s_frame_count += 1;
    EXPECT_EQ(cdrom_load_in_progress(), 0);
}

} // namespace
