// What the drive records for diagnosis: the trace ring and the command and
// sector histories with their limits, the live-state record and the last
// sector copy, the per-sector timing records with their statistics, the
// warm-route statistics, the read bursts and the netplay bisect lines.
#include <cstring>
#include <string>

#include "cdrom_test_support.h"
#include "diagnostics/diag_hooks.h"

namespace {

using namespace cdtest;
using Bytes = std::vector<uint8_t>;

struct CdromDiag : DriveTest {
    // ReadN at LBA 16, double speed, its interrupt 3 acknowledged.
    void read_n()
    {
        // Mode 0x80 selects double speed: the first sector comes 451584 cycles after ReadN and the
        // others follow every 225792. The run lengths in the tests below rest on these numbers.
        exchange(0x0E, {0x80});
        setloc(16);
        exchange(0x06);
    }
};

std::string timing_json()
{
    char buf[2048];
    // The return value is the length the text needs, even if the buffer is too small, so a value
    // below the buffer size shows that nothing was cut off.
    const int n = cdrom_timing_stats_json(buf, sizeof buf);
    EXPECT_GT(n, 0);
    EXPECT_LT(n, (int)sizeof buf);
    return buf;
}

// A plain substring search: members must be given in the order they are written, and a closing
// comma keeps "records":3 from matching 30.
bool has(const std::string& json, const std::string& member) { return json.find(member) != std::string::npos; }

TEST_F(CdromDiag, TraceRingKeepsTheNewestRecords)
{
    cdrom_debug_clear_trace();
    // One read more than the ring's 65536 slots. The extra one goes to register 1, so the record
    // that wraps round to slot 0 can be told by its address.
    for (int i = 0; i < 65537; i++) (void)reg(i == 65536 ? 1 : 0);
    const CdromTraceRecord* ring = nullptr;
    // The getter returns how many records were written since the clear, not how many the ring
    // still holds. A record sits at its number modulo 65536, so 65536 is in slot 0 and number 1
    // still in slot 1.
    EXPECT_EQ(cdrom_debug_get_trace(&ring), 65537u);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring[0].seq, 65536u) << "the oldest record was overwritten";
    EXPECT_EQ(ring[0].kind, 'R');
    EXPECT_EQ(ring[0].address, 0x1F801801u);
    EXPECT_EQ(ring[0].extra, 1u);
    EXPECT_EQ(ring[1].seq, 1u);
    EXPECT_EQ(ring[1].stat_reg, cdi::cd.stat_reg);
    cdrom_debug_clear_trace();
    EXPECT_EQ(cdrom_debug_get_trace(nullptr), 0u);
}

TEST_F(CdromDiag, CommandHistoryKeepsSixteenParameters)
{
    cdrom_debug_clear_command_history();
    // Selects register bank 0, where register 2 takes parameters and register 1 takes the command.
    set_reg(0, 0);
    for (int i = 0; i < 20; i++) set_reg(2, (uint8_t)(0x40 + i));
    // Nothing acknowledges this command's interrupt, which is what forces the next one into the
    // queue.
    set_reg(1, 0x01);        // Getstat with 20 parameter bytes written
    command(0x19, {0x20});   // queued behind the pending interrupt
    const CdromCommandRecord* h = nullptr;
    ASSERT_EQ(cdrom_debug_get_command_history(&h), 2u);
    EXPECT_EQ(h[0].kind, 'C');
    EXPECT_EQ(h[0].cmd, 0x01u);
    EXPECT_EQ(h[0].param_count, 16u);
    // The first sixteen of the twenty bytes are kept, so the last one stored is 0x40 + 15 = 0x4F.
    EXPECT_EQ(h[0].params[15], 0x4Fu);
    EXPECT_EQ(h[0].response_count, 1u);
    EXPECT_EQ(h[0].response[0], 0x02u) << "the first response as it stood";
    // Kind 'Q' is recorded when a command is queued and kind 'C' when it is carried out, so the
    // history shows the waiting command before it has answered.
    EXPECT_EQ(h[1].kind, 'Q');
    EXPECT_EQ(h[1].cmd, 0x19u);
    EXPECT_EQ(h[1].param_count, 1u);
    EXPECT_EQ(h[1].params[1], 0u) << "zero beyond the count";
}

TEST_F(CdromDiag, SectorHistoryAndTheLastSector)
{
    cdrom_debug_clear_sector_history();
    read_n();
    next_answer();
    const Bytes sector = iso_sector(16);
    const CdromSectorRecord* h = nullptr;
    ASSERT_EQ(cdrom_debug_get_sector_history(&h), 1u);
    EXPECT_EQ(h[0].lba, 16);
    EXPECT_EQ(h[0].size, 2048);
    EXPECT_EQ(h[0].delivered, 1u);
    EXPECT_EQ(h[0].played_xa, 0u);
    // The history keeps just the first 128 bytes of a sector; the whole of the latest one is
    // available through cdrom_debug_copy_last_sector.
    EXPECT_EQ(h[0].captured, 128u);
    EXPECT_EQ(std::memcmp(h[0].bytes, sector.data(), 128), 0);

    uint8_t out[100];
    CdromLastSectorInfo info{};
    // The copy is clipped at the sector's end: from offset 2040 there are 2048 - 2040 = 8 of the
    // 100 bytes left. An offset of 2048 gives none, and the info pointer may be null.
    EXPECT_EQ(cdrom_debug_copy_last_sector(2040, 100, out, &info), 8u);
    EXPECT_EQ(std::memcmp(out, sector.data() + 2040, 8), 0);
    EXPECT_EQ(info.lba, 16);
    EXPECT_EQ(info.size, 2048);
    EXPECT_EQ(info.mode, 0x80u);
    EXPECT_EQ(cdrom_debug_copy_last_sector(2048, 100, out, nullptr), 0u);
}

TEST_F(CdromDiag, LiveStateRecord)
{
    EXPECT_EQ(cdrom_debug_snapshot(nullptr), nullptr);
    CdromDebugState s{};
    // The call returns the pointer it was given, or null for null. The counter is not cleared
    // between tests, so its present value serves as the base.
    const uint64_t pended = cdrom_debug_snapshot(&s)->int1_pended; // counted over the whole run
    read_n();
    // Stops 1000 cycles after the first sector's interrupt and leaves it pending. The next 225792
    // cycles therefore take in sector 17, which cannot be announced and is counted as pended.
    run(451584 + 1000);
    command(0x01); // unacknowledged: the next sector is held back
    run(225792);
    ASSERT_EQ(cdrom_debug_snapshot(&s), &s);
    EXPECT_EQ(s.trace_seq, cdrom_debug_get_trace(nullptr));
    EXPECT_EQ(s.reading, 1);
    EXPECT_EQ(s.disc_ready, 1);
    EXPECT_EQ(s.mode_reg, 0x80u);
    EXPECT_EQ(s.irq_flag, 1u) << "the first sector's interrupt is still pending";
    EXPECT_EQ(s.pending_dataready, 1u);
    EXPECT_EQ(s.int1_pended, pended + 1);
    EXPECT_EQ(s.last_sector_lba, 17);
    EXPECT_EQ(s.speed_divisor, 1);
    EXPECT_GT(s.read_delay, 0);
}

TEST_F(CdromDiag, TimingRecordsAndStatistics)
{
    cdrom_timing_reset();
    // Record numbers are absolute, so everything below is counted from this base.
    const uint64_t first = cdrom_timing_total();
    read_n();
    for (int i = 0; i < 3; i++) {
        run_until_flag();
        // An armed interrupt reaches the interrupt controller 5000 cycles later. The wait gives
        // each record its exposure time, which the delay of 5000 and the exposed flag below depend
        // on.
        run(5000); // raised at the interrupt controller before the acknowledge
        ack();
    }
    ASSERT_EQ(cdrom_timing_total(), first + 3);
    CdromTimingRecord r{};
    ASSERT_EQ(cdrom_timing_record(first + 1, &r), 1);
    EXPECT_EQ(r.lba, 17);
    EXPECT_EQ(r.flags, CDROM_TIMING_DATA | CDROM_TIMING_ARMED | CDROM_TIMING_EXPOSED);
    EXPECT_EQ(r.actual, r.scheduled) << "on the console's schedule";
    EXPECT_EQ(r.exposed - r.armed, 5000u);
    std::string j = timing_json();
    EXPECT_TRUE(has(j, "\"stream_starts\":1,\"records\":3,\"dropped\":0,\"data_sectors\":3,\"schedule_exact\":3,"))
        << j;
    EXPECT_TRUE(has(j, "\"late_bins\":[3,0,0,0,0]")) << j;
    EXPECT_TRUE(has(j, "\"intc_exposed\":3,\"exposure_delay_avg\":5000,\"exposure_delay_max\":5000,")) << j;
    // Three sectors span two periods, 2 * 225792 = 451584. The read start on the next line has the
    // same value for another reason: it is the delay of the first sector.
    EXPECT_TRUE(has(j, "\"data_span_cycles\":451584,")) << j;
    EXPECT_TRUE(has(j, "\"read_start_count\":1,\"read_start_cycles\":451584,")) << j;
    EXPECT_EQ(j.front(), '"') << "members only, no braces";
    EXPECT_NE(j.back(), '}');

    // sectors piling up behind an unacknowledged interrupt
    command(0x01);
    // Two more sectors arrive in this time. The first is held back and the second takes its place,
    // so two were pended and one announcement was lost.
    run(2 * 225792 + 1000);
    j = timing_json();
    EXPECT_TRUE(has(j, "\"pended\":2,\"lost\":1,")) << j;

    // a record that has been overwritten is gone
    for (int i = 0; i < (int)CDROM_TIMING_RING_SIZE; i++) cdi::cd_timing_open(0);
    // A full ring of newer records has been opened since, so the base record no longer exists. The
    // newest is still readable, while the number equal to the total has not been written yet and
    // is refused too.
    EXPECT_EQ(cdrom_timing_record(first, &r), 0);
    EXPECT_EQ(cdrom_timing_record(cdrom_timing_total() - 1, &r), 1);
    EXPECT_EQ(cdrom_timing_record(cdrom_timing_total(), &r), 0);
    j = timing_json();
    EXPECT_TRUE(has(j, "\"dropped\":" + std::to_string(cdrom_timing_total() - first - CDROM_TIMING_RING_SIZE)));
    // A null buffer of size 0 is accepted for measuring the text.
    EXPECT_EQ(cdrom_timing_stats_json(nullptr, 0), (int)j.size()) << "the length it would write";
}

TEST_F(CdromDiag, WarmRouteStatistics)
{
    char buf[512];
    cdrom_warm_route_stats_json(buf, sizeof buf);
    EXPECT_STREQ(buf, "\"configured\":0,\"enabled\":0,\"armed\":0,\"active\":0,\"routes\":0,\"active_route\":-1,"
                      "\"arm_lba\":-1,\"route_entries\":0,\"next_entry\":0,\"rate\":0,\"matches\":0,\"mismatches\":0,"
                      "\"sectors\":0,\"consumer_waits\":0,\"consumer_wait_cycles\":0");
    const int32_t lbas[2] = {300, 400};
    cdrom_register_warm_route(200, lbas, 2, 64);
    // The Setloc to 200 arms the route and the one to 300 matches its first entry. That turns it
    // from armed to active and leaves entry 1, LBA 400, as the next one expected.
    setloc(200);
    setloc(300);
    cdrom_warm_route_stats_json(buf, sizeof buf);
    EXPECT_TRUE(has(buf, "\"configured\":1,\"enabled\":1,\"armed\":0,\"active\":1,\"routes\":1,\"active_route\":0,"
                         "\"arm_lba\":200,\"route_entries\":2,\"next_entry\":1,\"rate\":64,\"matches\":1,"))
        << buf;
}

TEST_F(CdromDiag, BurstsNewestFirst)
{
    // bursts and counters outlive a drive reset
    const uint64_t bursts = cdrom_get_burst_total(), fires = cdrom_get_dataready_fires();
    s_frame_count = 1000;
    read_n();
    next_answer();
    next_answer();
    exchange(0x09);
    next_answer();
    s_frame_count = 1100; // more than 30 frames later: a new burst
    setloc(40);
    exchange(0x06);
    next_answer();
    CdromBurst b[4];
    ASSERT_EQ(cdrom_get_burst_total(), bursts + 2);
    // Bursts of earlier tests may still be listed, so two is a lower bound; being the newest, the
    // two made here come first.
    ASSERT_GE(cdrom_get_bursts(b, 4), 2);
    EXPECT_EQ(b[0].first_frame, 1100u);
    EXPECT_EQ(b[0].sectors, 1u);
    EXPECT_EQ(b[1].first_frame, 1000u);
    EXPECT_EQ(b[1].sectors, 2u);
    EXPECT_EQ(b[1].divisor, 1u);
    EXPECT_EQ(cdrom_get_bursts(b, 1), 1);
    EXPECT_EQ(cdrom_get_dataready_fires(), fires + 3);
    // The frame counter is shared between tests, so it goes back to zero.
    s_frame_count = 0;
}

// Stands in for the host's simulation tick; its fixed value is what the lines below show as sim=7.
uint32_t sim_tick() { return 7; }
int bisect_on() { return 1; }

TEST_F(CdromDiag, NetplayBisectLines)
{
    const CdromHostRow row = {nullptr, bisect_on, sim_tick, nullptr};
    cdrom_set_host_row(&row);
    testing::internal::CaptureStderr();
    command(0x01);
    // The Getstat before it is left unacknowledged, so this command is logged as QUEUE and not as
    // ISSUE.
    command(0x19, {0x20});
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(has(out, "kelvanite: rb cd-cmd ISSUE sim=7 cyc=")) << out;
    EXPECT_TRUE(has(out, " cmd=01 n=0 params=- stat=02 rn=1 resp=02 irq_f=03 mode=00 reading=0")) << out;
    EXPECT_TRUE(has(out, "kelvanite: rb cd-cmd QUEUE sim=7 ")) << out;
    EXPECT_TRUE(has(out, " cmd=19 n=1 params=20 ")) << out;
    EXPECT_TRUE(has(out, " tracks=0 td_lba=-1 resim=0\n")) << out;
    cdrom_reset_host_row();
    testing::internal::CaptureStderr();
    command(0x01);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "quiet without netplay";
}

} // namespace
