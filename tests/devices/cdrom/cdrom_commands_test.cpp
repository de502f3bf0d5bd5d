// The command set on the cycle clock: first responses, second responses at
// their delays (and only after the first was acknowledged), the status byte
// through Setloc, seeks, Pause, Init, the motor, GetID with and without a
// disc, the track questions, Play and the refusals.
#include "cdrom_test_support.h"

namespace {

using namespace cdtest;
using Bytes = std::vector<uint8_t>;

using CdromCommands = DriveTest;

// Compares the whole byte vector, so an answer of the wrong length fails as well as one with a
// wrong byte. Both checks are non-fatal, so one run reports a wrong interrupt and wrong bytes
// together.
void expect_answer(const Answer& a, uint8_t irq, const Bytes& bytes, const char* what = "")
{
    SCOPED_TRACE(what);
    EXPECT_EQ(a.irq, irq);
    EXPECT_EQ(a.bytes, bytes);
}

// The second response arrives exactly `delay` cycles after t0.
void expect_second(uint64_t t0, uint64_t delay, uint8_t irq, const Bytes& bytes)
{
    // Guards the unsigned subtraction on the next line: with the clock already at or past the due
    // cycle it would wrap and run for an enormous time. One cycle before the due time is still
    // fine, as that gives run(0).
    ASSERT_LT(now(), t0 + delay);
    run(t0 + delay - 1 - now());
    EXPECT_EQ(cdi::cd.irq_flag, 0u) << "early";
    run(1);
    EXPECT_EQ(flag(), irq);
    EXPECT_EQ(response(), bytes);
    // Without the acknowledge the interrupt would stay pending and the caller's next command would
    // be queued behind it instead of answering.
    ack();
}

TEST_F(CdromCommands, GetstatWithAndWithoutADisc)
{
    expect_answer(exchange(0x01), 3, {0x02});
    // The empty path boots without a disc. Status 0x10 is then the base of the refusals: ReadN
    // adds the error bit (0x10 | 0x01 = 0x11) and SeekL the seek-error bit too (0x10 | 0x04 | 0x01
    // = 0x15).
    boot("");
    expect_answer(exchange(0x01), 3, {0x10});
    expect_answer(exchange(0x06), 5, {0x11}, "ReadN without a disc");
    expect_answer(exchange(0x15), 5, {0x15}, "SeekL without a disc");
}

TEST_F(CdromCommands, SetlocChecksItsTime)
{
    // An lba of -1 means that no target was stored. Times are BCD and count from two seconds
    // before LBA 0: 01:00:00 is 60 * 75 - 150 = 4350. The refused rows hold a digit above 9 (5A,
    // 0A), second 60 or frame 75. Two parameters draw a normal interrupt 3, yet set no target and
    // leave the generation alone.
    const struct {
        std::initializer_list<uint8_t> params;
        uint8_t irq;
        Bytes answer;
        int32_t lba;
    } cases[] = {
        {{0x00, 0x02, 0x00}, 3, {0x02}, 0},
        {{0x01, 0x00, 0x00}, 3, {0x02}, 4350},
        {{0x00, 0x5A, 0x00}, 5, {0x03, 0x10}, -1},
        {{0x00, 0x60, 0x00}, 5, {0x03, 0x10}, -1},
        {{0x00, 0x02, 0x75}, 5, {0x03, 0x10}, -1},
        {{0x0A, 0x02, 0x00}, 5, {0x03, 0x10}, -1},
        {{0x00, 0x02}, 3, {0x02}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case lba " << c.lba << " irq " << int(c.irq));
        boot(fixture_iso_path());
        // Read after the boot and compared as a difference, because a drive reset does not set the
        // generation back.
        const uint64_t gen = cdrom_get_stream_generation();
        expect_answer(exchange(0x02, c.params), c.irq, c.answer);
        EXPECT_EQ(cdrom_get_setloc_lba(), c.lba);
        EXPECT_EQ(cdi::cd.setloc_pending, c.lba >= 0 ? 1 : 0);
        EXPECT_EQ(cdrom_get_stream_generation(), gen + (c.lba >= 0 ? 1 : 0));
    }
}

TEST_F(CdromCommands, SeekFarThenNearThenPauseFromThePosition)
{
    exchange(0x02, {0x00, 0x02, 0x00}); // LBA 0, far from the reset target
    // 0x42 is the motor bit 0x02 with the seek bit 0x40. The second response trades the seek bit
    // for the read bit 0x20, which gives 0x22 although no read was started.
    expect_answer(exchange(0x15), 3, {0x42});
    uint64_t t0 = now();
    expect_second(t0, 1806336, 2, {0x22});
    EXPECT_EQ(cdi::cd.setloc_pending, 0);
    EXPECT_EQ(cdi::cd.reading, 0) << "bit 5 stays without a read";

    exchange(0x02, {0x00, 0x02, 0x10}); // 10 sectors on: near
    // The read bit left by the first seek is still there: 0x02 | 0x20 | 0x40 = 0x62.
    expect_answer(exchange(0x16), 3, {0x62});
    t0 = now();
    expect_second(t0, 2048, 2, {0x22});

    // bit 5 makes Pause wait as for a read at last_sector_lba (none: 0), single speed
    expect_answer(exchange(0x09), 3, {0x02});
    t0 = now();
    expect_second(t0, 2249168, 2, {0x02});
}

TEST_F(CdromCommands, PauseIdleAndDuringARead)
{
    expect_answer(exchange(0x09), 3, {0x02});
    expect_second(now(), 5000, 2, {0x02});

    exchange(0x02, {0x00, 0x02, 0x00});
    expect_answer(exchange(0x06), 3, {0x22});
    // Pause drops the read bit in its first response already (0x22 becomes 0x02) and the read has
    // ended by then, while the second response is still 2249168 cycles away.
    expect_answer(exchange(0x09), 3, {0x02});
    const uint64_t t0 = now();
    EXPECT_EQ(cdi::cd.reading, 0);
    expect_second(t0, 2249168, 2, {0x02});
    // Single-speed sectors are 451584 cycles apart, so this covers more than four periods in which
    // a read left running would have raised an interrupt.
    run(2000000);
    EXPECT_EQ(cdi::cd.irq_flag, 0u) << "no sector after the pause";
}

TEST_F(CdromCommands, InitAndGetIdCancellingIt)
{
    expect_answer(exchange(0x0A), 3, {0x02});
    expect_second(now(), 131072, 2, {0x02});

    expect_answer(exchange(0x0A), 3, {0x02});
    // GetID is issued while Init's second response is still outstanding and takes its place.
    expect_answer(exchange(0x1A), 3, {0x02});
    const uint64_t t0 = now();
    expect_second(t0, 33868, 2, {0x02, 0x00, 0x20, 0x00, 'K', 'L', 'V', 'N'});
    // Together with the 33868 cycles before it this passes Init's due time of 131072, so a
    // response that was merely late would show up here.
    run(200000);
    EXPECT_EQ(cdi::cd.irq_flag, 0u) << "Init's second response was cancelled";
}

TEST_F(CdromCommands, GetIdWithoutADisc)
{
    boot("");
    // A missing disc does not make the first response fail: it is a plain interrupt 3, and the
    // refusal comes as the second response with interrupt 5. There the status carries the ID-error
    // bit, 0x10 | 0x08 = 0x18.
    expect_answer(exchange(0x1A), 3, {0x10});
    expect_second(now(), 33868, 5, {0x18, 0x80});
}

TEST_F(CdromCommands, SecondResponseWaitsForTheAcknowledge)
{
    command(0x1A);
    run(100000); // first response left pending well past the second's due cycle
    EXPECT_EQ(flag(), 3u);
    // The limit passed in comes back unchanged, which means that no interrupt is to be expected
    // within it.
    EXPECT_EQ(cdrom_cycles_to_irq(0xFFFFFFFFu), 0xFFFFFFFFu) << "raised; the due second response must wait";
    ack();
    EXPECT_EQ(flag(), 2u) << "delivered by the acknowledge itself";
    // Eight bytes prove that the buffer now holds GetID's second response and not the single
    // status byte of the first.
    EXPECT_EQ(response().size(), 8u);
}

TEST_F(CdromCommands, MotorStopAndStart)
{
    expect_answer(exchange(0x07), 5, {0x03, 0x20}, "the motor already runs");
    // A refused command must not arm a second response, or a stray interrupt 2 would follow the
    // error.
    EXPECT_EQ(cdi::cd.pending.armed, 0);
    // The first response still shows the motor bit; it falls with the second one 30000 cycles
    // later. Starting the motor mirrors this, from 0x00 to 0x02.
    expect_answer(exchange(0x08), 3, {0x02});
    expect_second(now(), 30000, 2, {0x00});
    expect_answer(exchange(0x07), 3, {0x00});
    expect_second(now(), 30000, 2, {0x02});
}

TEST_F(CdromCommands, TrackQuestions)
{
    psxtest::TempDir dir("cdrom");
    const std::string cue = write_audio_cue(dir, 200);
    // GetTD answers minute and second in BCD and drops the frames. The fixture's lead-out is 183 +
    // 150 = 333 frames, 4 seconds and 33 frames, so 00 04. Track 2 starts at LBA 350, that is 500
    // frames or 6 seconds 50, so 00 06; track 3 at LBA 600 is 750 frames, BCD 0x10 seconds.
    const struct {
        const char* name;
        std::string disc;
        uint8_t cmd;
        std::initializer_list<uint8_t> params;
        uint8_t irq;
        Bytes answer;
    } cases[] = {
        {"one data track", fixture_iso_path(), 0x13, {}, 3, {0x02, 0x01, 0x01}},
        {"lead-out of the fixture (183 sectors)", fixture_iso_path(), 0x14, {}, 3, {0x02, 0x00, 0x04}},
        {"three tracks", cue, 0x13, {}, 3, {0x02, 0x01, 0x03}},
        {"lead-out", cue, 0x14, {0x00}, 3, {0x02, 0x00, 0x14}},
        {"lead-out by AA", cue, 0x14, {0xAA}, 3, {0x02, 0x00, 0x14}},
        {"track 1", cue, 0x14, {0x01}, 3, {0x02, 0x00, 0x02}},
        {"track 2", cue, 0x14, {0x02}, 3, {0x02, 0x00, 0x06}},
        {"track 3", cue, 0x14, {0x03}, 3, {0x02, 0x00, 0x10}},
        {"no disc: one track, no error", "", 0x13, {}, 3, {0x10, 0x01, 0x01}},
        {"no disc", "", 0x14, {}, 5, {0x11, 0x80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boot(c.disc);
        expect_answer(exchange(c.cmd, c.params), c.irq, c.answer);
    }
}

TEST_F(CdromCommands, PlayFindsAudioTracks)
{
    psxtest::TempDir dir("cdrom");
    boot(write_audio_cue(dir, 200));
    expect_answer(exchange(0x03, {0x05}), 5, {0x03, 0x10}, "beyond the last track");
    expect_answer(exchange(0x03, {0x01}), 5, {0x03, 0x10}, "a data track");
    expect_answer(exchange(0x03, {0x02}), 3, {0x82});
    EXPECT_EQ(cdi::cd.cdda_track, 2);
    EXPECT_EQ(cdi::cd.cdda_lba, 350);
    // After the status come track 2, index 1, a relative time of zero and the absolute time
    // 00:06:50. That is 6 * 75 + 50 - 150 = LBA 350, the track's first sector.
    expect_answer(exchange(0x11), 3, {0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x06, 0x50}, "GetlocP");

    exchange(0x09);
    next_answer();
    EXPECT_EQ(cdi::cd.cdda_playing, 0);
    exchange(0x02, {0x00, 0x08, 0x00}); // LBA 450: inside track 3's file area
    // Without a parameter Play starts from the Setloc target: 00:08:00 is 600 - 150 = 450.
    expect_answer(exchange(0x03), 3, {0x82});
    EXPECT_EQ(cdi::cd.cdda_track, 2) << "450 lies before track 3's start (600)";
    exchange(0x02, {0x00, 0x10, 0x00}); // LBA 600
    expect_answer(exchange(0x03), 3, {0x82});
    EXPECT_EQ(cdi::cd.cdda_track, 3);

    exchange(0x09);
    next_answer();
    exchange(0x02, {0x00, 0x02, 0x05}); // data track
    // The answer still claims to play (0x80 | 0x02), so the field below has to be checked. The
    // Pause before it had stopped the earlier track, so a zero there means that this Play started
    // nothing.
    expect_answer(exchange(0x03), 3, {0x82});
    EXPECT_EQ(cdi::cd.cdda_playing, 0) << "no audio track there: nothing plays";
}

TEST_F(CdromCommands, ParametersModeAndUnknownCommands)
{
    exchange(0x0E, {0xA0});
    exchange(0x0D, {0x01, 0x02});
    expect_answer(exchange(0x0F), 3, {0x02, 0xA0, 0x00, 0x01, 0x02});
    expect_answer(exchange(0x19, {0x22}), 3, {0x02}, "other test functions answer the status");
    // Unlike a Setloc with a bad time, these refusals carry the status byte alone, with no error
    // code behind it.
    for (uint8_t cmd : {0x00, 0x04, 0x12, 0x1C, 0x1F, 0x50, 0xFF}) {
        SCOPED_TRACE(int(cmd));
        expect_answer(exchange(cmd), 5, {0x03});
    }
}

TEST_F(CdromCommands, GetlocLAfterASector)
{
    psxtest::TempDir dir("cdrom");
    for (bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw image" : "2048-byte image");
        boot(raw ? write_raw_fixture(dir) : fixture_iso_path());
        exchange(0x0E, {0x80});
        exchange(0x02, {0x00, 0x02, 0x16}); // LBA 16
        exchange(0x06);
        expect_answer(next_answer(), 1, {0x22});
        // Stops the read before GetlocL, so that no later sector can replace the header being
        // asked for.
        exchange(0x09);
        next_answer();
        // GetlocL returns the sector's header and subheader. The 2048-byte image stores no
        // subheader and yields zeros, while the raw one supplies its data submode 0x08.
        const uint8_t submode = raw ? 0x08 : 0x00;
        expect_answer(exchange(0x10), 3, {0x00, 0x02, 0x16, 0x02, 0x00, 0x00, submode, 0x00});
    }
}

} // namespace
