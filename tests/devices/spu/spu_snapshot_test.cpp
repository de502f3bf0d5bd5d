// SPU and CD-ring snapshots: the record layout, byte-identical round trips
// that also reproduce the following output, refusal of bad records with
// the SPU unchanged, the short and long forms and the clock phase.
#include <cstring>

#include "core/crc32.h"
#include "spu_test_support.h"

namespace {

using namespace spu_test;
using spu::g;

// Byte offsets into the snapshot record. The register file fills 0 to 511, then 24 console voices
// of 114 bytes reach 512 + 24 * 114 = 3248. 64 bytes of globals follow, so private records start
// at 3312. A private record is 16 bytes of registers, one mode byte and a 114-byte voice record,
// 131 in all. 24 of them end at 6456, where the 4-byte clock phase makes 6460.
constexpr size_t kVoicesAt = 512, kVoiceRecord = 114, kGlobalsAt = 3248, kPrivateAt = 3312, kPrivateRecord = 131;

// The size must be asked for at the time of the call, because it depends on the state: 3316 bytes
// with the private voices off, 6460 while one plays.
std::vector<uint8_t> snap()
{
    std::vector<uint8_t> b(spu_snapshot_bytes());
    spu_snapshot_write(b.data());
    return b;
}

// The size follows the ring's fill: a 4-byte frame count, then 4 bytes per stereo frame.
std::vector<uint8_t> cd_snap()
{
    std::vector<uint8_t> b(spu_cd_snapshot_bytes());
    spu_cd_snapshot_write(b.data());
    return b;
}

// Stores v little-endian, as the record does, over four bytes. The caller must keep at + 4 within
// b, and a field narrower than 32 bits would have its neighbours overwritten too.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
}
uint32_t get32(const std::vector<uint8_t>& b, size_t at)
{
    // The casts come before the shifts because a byte would otherwise promote to signed int, where
    // a top byte of 0x80 or more does not fit after a shift by 24.
    return (uint32_t)b[at] | ((uint32_t)b[at + 1] << 8) | ((uint32_t)b[at + 2] << 16) | ((uint32_t)b[at + 3] << 24);
}

// A bank of two looping blocks for the private voices.
std::vector<uint8_t> bank_bytes()
{
    // Flag 4 marks the loop start here and flags 3 in the second block end the loop and repeat it,
    // so the 32-byte bank plays on for as long as a test renders. Nibbles not listed stay zero.
    std::vector<uint8_t> b = adpcm_block(0x21, 0x04, {3, 5, 7, -2, -6, 1, 4, -8, 2, 6, -3, 0, 5, -1});
    const std::vector<uint8_t> end = adpcm_block(0x12, 0x03, {-4, 2, 7, -7, 3, 1, -5, 6, 0, -2});
    b.insert(b.end(), end.begin(), end.end());
    return b;
}

enum class Scene { Idle, NoteWithReverb, PrivateVoices };

// Holds the scenes and the rendering shared by the snapshot tests. A test calls build once on a
// fresh SPU, takes its records, and then compares state or later output.
class SpuSnapshotTest : public SpuTest {
protected:
    // Looping notes in sound RAM with sweeps, noise, reverb sends and CD
    // input; with private voices also two bank voices (one noise, one sent
    // to reverb). Ends a third of a sample past a sample boundary.
    void build(Scene scene)
    {
        // No voice is keyed on, but the clock still stops 100 cycles into a sample, so the phase
        // in the idle record is not zero either.
        if (scene == Scene::Idle) {
            run_samples(5);
            psx_cycle_count += 100;
            return;
        }
        put_ram(0x1000, adpcm_block(0x14, 0x04, {1, 3, 5, 7, 5, 3, 1, -1, -3, -5, -7, -5, -3, -1}));
        put_ram(0x1010, adpcm_block(0x08, 0x03, {7, -8, 6, -7, 5, -6, 4, -5}));
        for (uint32_t n = 0; n < 4; ++n) {
            spu_write(voice_reg(n, 0), n == 2 ? 0xC038u : 0x3000u);  // voice 2: exponential sweep
            spu_write(voice_reg(n, 1), 0x2800u);
            // Gives the four voices different pitches, 0x0800, 0x0B33, 0x0E66 and 0x1199, so their
            // block positions drift apart before the snapshot.
            spu_write(voice_reg(n, 2), (uint16_t)(0x0800u + 0x0333u * n));
            // Start addresses are written in units of 8 bytes, so 0x1000 becomes 0x200.
            spu_write(voice_reg(n, 3), 0x1000u >> 3);
            spu_write(voice_reg(n, 4), 0x8A3Fu);
            spu_write(voice_reg(n, 5), 0x5FC4u);
        }
        const struct {
            uint32_t addr;
            uint16_t value;
        } regs[] = {
            {0x1F801DA2u, 0xC000u}, {0x1F801DC0u, 0x0010u}, {0x1F801DC2u, 0x0008u}, {0x1F801DC4u, 0x6000u},
            {0x1F801DC6u, 0x5000u}, {0x1F801DC8u, 0xB000u}, {0x1F801DCEu, 0xA000u}, {0x1F801DD0u, 0x4000u},
            {0x1F801DD2u, 0x3800u}, {0x1F801DD4u, 0x0200u}, {0x1F801DD6u, 0x0180u}, {0x1F801DD8u, 0x0100u},
            {0x1F801DDAu, 0x00E0u}, {0x1F801DE0u, 0x0150u}, {0x1F801DE2u, 0x0140u}, {0x1F801DF4u, 0x0300u},
            {0x1F801DF6u, 0x0280u}, {0x1F801DF8u, 0x0400u}, {0x1F801DFAu, 0x0380u}, {0x1F801DFCu, 0x7000u},
            {0x1F801DFEu, 0x7000u}, {0x1F801D84u, 0x5000u}, {0x1F801D86u, 0x5000u}, {0x1F801D98u, 0x0005u},
            {0x1F801D94u, 0x0008u}, {kMainL, 0xC030u},      {kMainR, 0x3FFFu},      {0x1F801DB0u, 0x6000u},
            {0x1F801DB2u, 0x6000u}, {kCtrl, 0xC0E5u},      {kIrqAddr, 0x7FF0u},
        };
        for (const auto& r : regs) spu_write(r.addr, r.value);
        std::vector<int16_t> cd(2 * 3000);
        // The subtraction wraps in size_t, and the cast to int16_t brings it back to -10000 to
        // 9999.
        for (size_t i = 0; i < cd.size(); ++i) cd[i] = (int16_t)((i * 7919) % 20000 - 10000);
        // 3000 frames outlast the 1234 samples rendered below, so the CD ring still holds input
        // when a test takes its snapshot.
        spu_cd_audio_push(cd.data(), 3000);
        // Keyed on after the voice, reverb and control registers are set, so the notes start with
        // the whole setup in place.
        spu_write(kKeyOn, 0x000Fu);
        if (scene == Scene::PrivateVoices) {
            const std::vector<uint8_t> bank = bank_bytes();
            // A failed ASSERT in this helper returns from build alone; the calling test records
            // the failure but carries on.
            ASSERT_EQ(spu_register_sample_bank(4, bank.data(), (uint32_t)bank.size()), 1);
            const uint16_t tone[8] = {0x3800u, 0x9F40u, 0x0C00u, 0, 0x80FFu, 0x1FC0u, 0, 0};
            const uint16_t hiss[8] = {0x2000u, 0x2000u, 0x1000u, 0, 0x00FFu, 0x1FC0u, 0, 0};
            ASSERT_EQ(spu_private_voice_play(0, 4, tone, 2), 1);
            ASSERT_EQ(spu_private_voice_play(7, 4, hiss, 1), 1);
        }
        run_samples(1234);
        // A sample lasts 768 cycles, so 256 is a third of one. Nothing is rendered for it, and it
        // shows up as the clock phase at the end of the record.
        psx_cycle_count += 256;
    }

    // Output of the next n samples, drained from the ring.
    std::vector<int16_t> render(uint32_t n)
    {
        // Drops samples queued by earlier steps, so the result holds just the n new ones, as 2 * n
        // values.
        spu_output_flush();
        run_samples(n);
        return pop_all();
    }
};

// Pokes distinctive values straight into the state and looks for them at fixed offsets. No samples
// may run between the pokes and snap(), or the mixer could move the values on.
TEST_F(SpuSnapshotTest, LayoutMatchesTheRecordFormat)
{
    build(Scene::PrivateVoices);
    g.transfer_addr = 0x12344;
    g.key_on_count = 0xA1B2C3D4u;
    g.noise_lfsr = 0xBEEF;
    g.capture_pos = 0x1F2;
    g.voices[3].cur_addr = 0x4560;
    g.voices[3].env_phase = 2;
    // Private voices share the array with the console voices and start at index 24, so this is
    // private voice 5.
    g.voices[24 + 5].repeat_addr = 0x7770;
    g.private_modes[5] = 3;
    const std::vector<uint8_t> b = snap();
    ASSERT_EQ(b.size(), 6460u);
    // SPUCNT is at 0x1F801DAA, which is 0x1AA past the first voice register at 0x1F801C00.
    EXPECT_EQ(b[0x1AA] | (b[0x1AB] << 8), 0xC0E5) << "SPUCNT in the register file";
    EXPECT_EQ(get32(b, kVoicesAt + 3 * kVoiceRecord + 4), 0x4560u) << "voice 3 cur_addr";
    EXPECT_EQ(b[kVoicesAt + 3 * kVoiceRecord + 101], 2u) << "voice 3 env_phase";
    EXPECT_EQ(get32(b, kGlobalsAt), 0x12344u);
    EXPECT_EQ(get32(b, kGlobalsAt + 4), 0xA1B2C3D4u);
    EXPECT_EQ(b[3269] | (b[3270] << 8), 0xBEEF);
    EXPECT_EQ(get32(b, 3296), 0x1F2u);
    EXPECT_EQ(b[kPrivateAt + 5 * kPrivateRecord + 16], 3u) << "private voice 5 mode";
    // Skips 16 register bytes and the mode byte, then 8 bytes into the voice record: 3312 + 655 +
    // 17 + 8 = 3992.
    EXPECT_EQ(get32(b, kPrivateAt + 5 * kPrivateRecord + 17 + 8), 0x7770u) << "private voice 5 repeat_addr";
    EXPECT_EQ(get32(b, 6456), 256u) << "clock phase trailer";
}

TEST_F(SpuSnapshotTest, RoundTripIsByteIdenticalAndReplaysTheSameOutput)
{
    const struct {
        const char* name;
        Scene scene;
        size_t bytes;
    } cases[] = {
        {"idle", Scene::Idle, 3316},
        {"mid-note with reverb and CD input", Scene::NoteWithReverb, 3316},
        {"with private voices", Scene::PrivateVoices, 6460},
    };
    for (const auto& c : cases) {
        // The framework sets the fixture up once per test, so later cases need this call to start
        // from a fresh SPU and a clock at 0.
        SetUp();
        build(c.scene);
        // Taken before render moves the clock on, so the restored SPU can start from the same
        // cycle.
        const uint64_t at = psx_cycle_count;
        const std::vector<uint8_t> a = snap();
        ASSERT_EQ(a.size(), c.bytes) << c.name;
        // Sound RAM is not part of the record, so it is saved here and copied back by hand.
        const std::vector<uint8_t> ram(g.ram, g.ram + SPU_RAM_BYTES);
        const std::vector<uint8_t> cd = cd_snap();
        const std::vector<int16_t> expect = render(4000);

        // from a wiped SPU: only the banks are re-registered, as a mod would
        spu_init();
        if (c.scene == Scene::PrivateVoices) {
            const std::vector<uint8_t> bank = bank_bytes();
            spu_register_sample_bank(4, bank.data(), (uint32_t)bank.size());
        }
        // Must come before the read, which ties the mixer's next sample to the current cycle
        // count.
        psx_cycle_count = at;
        ASSERT_EQ(spu_snapshot_read(a.data(), a.size()), 1) << c.name;
        ASSERT_EQ(spu_cd_snapshot_read(cd.data(), cd.size()), 1) << c.name;
        memcpy(g.ram, ram.data(), SPU_RAM_BYTES);
        // Compared before the second render, which would move the state past the saved one.
        EXPECT_EQ(snap(), a) << c.name << ": write, read, write";
        EXPECT_EQ(cd_snap(), cd) << c.name;
        const std::vector<int16_t> again = render(4000);
        EXPECT_EQ(again, expect) << c.name << ": the restored SPU plays on identically";
        // Two silent runs would match as well, so the scenes with notes must also produce a
        // nonzero sample.
        if (c.scene != Scene::Idle) {
            bool sound = false;
            for (int16_t s : expect) sound |= s != 0;
            EXPECT_TRUE(sound) << c.name;
        }
    }
}

// Damages one thing per case in a good record, so a refusal can be put down to that one length or
// value.
TEST_F(SpuSnapshotTest, BadRecordsAreRefusedWithTheSpuUnchanged)
{
    build(Scene::PrivateVoices);
    const std::vector<uint8_t> good = snap();
    const size_t v5 = kVoicesAt + 5 * kVoiceRecord, p2 = kPrivateAt + 2 * kPrivateRecord;
    const struct {
        const char* name;
        size_t length;  // 0: keep the good length
        size_t at;      // a u32 or a byte written there (SIZE_MAX: none)
        uint32_t value;
        bool byte;
    } cases[] = {
        {"a single byte", 1, SIZE_MAX, 0, false},
        {"one short of the short form", 3311, SIZE_MAX, 0, false},
        {"between the forms", 3320, SIZE_MAX, 0, false},
        {"one past the long form", 6461, SIZE_MAX, 0, false},
        {"a longer record of another version", 6500, SIZE_MAX, 0, false},
        {"console voice bank 32", 0, v5 + 12, 32, false},
        {"console voice next_bank 40", 0, v5 + 16, 40, false},
        {"console voice active 2", 0, v5, 2, false},
        {"cur_addr past sound RAM", 0, v5 + 4, 0x80000, false},
        {"sample_idx 29", 0, v5 + 82, 29, false},
        {"sample_idx negative", 0, v5 + 82, 0xFFFFFFFFu, false},
        {"pitch counter far past a block", 0, v5 + 86, 0x10000, false},
        {"envelope phase 4", 0, v5 + 101, 4, true},
        {"negative envelope level", 0, v5 + 96, 0x80, true},
        {"envelope counter past its overflow bit", 0, v5 + 97, 0x8000, false},
        {"sweep counter past its overflow bit", 0, v5 + 104, 0x8000, false},
        {"transfer address past sound RAM", 0, kGlobalsAt, 0x80000, false},
        {"end flags beyond 24 voices", 0, kGlobalsAt + 8, 0x01000000, false},
        {"irq flag 2", 0, 3268, 2, true},
        {"negative noise timer", 0, 3271, 0xFFFFFFF0u, false},
        {"odd reverb position", 0, 3275, 0xC001, false},
        {"reverb phase 2", 0, 3279, 2, true},
        {"reverb send hold beyond 49 full voices", 0, 3280, 0x7FFFFFFF, false},
        {"reverb output beyond full scale", 0, 3292, 40000, false},
        {"capture position past its buffer", 0, 3296, 0x400, false},
        {"odd capture position", 0, 3296, 0x101, false},
        {"main sweep counter past its overflow bit", 0, 3302, 0x8000, false},
        {"private mode 4", 0, p2 + 16, 4, true},
        {"private voice bank 33", 0, p2 + 17 + 12, 33, false},
        {"private voice sample_idx 100", 0, p2 + 17 + 82, 100, false},
        {"clock phase of a whole sample", 0, 6456, 768, false},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bad = good;
        // Cuts the record or pads it with zeros to the wanted length.
        if (c.length) bad.resize(c.length, 0);
        if (c.at != SIZE_MAX) {
            if (c.byte) bad[c.at] = (uint8_t)c.value;
            else put32(bad, c.at, c.value);
        }
        // Moves the state away from the good record, so even a partial load would show up as a
        // difference, and queues output, so an emptied ring would show too.
        run_samples(3);
        const uint32_t queued = spu_output_available();
        const std::vector<uint8_t> before = snap();
        EXPECT_EQ(spu_snapshot_read(bad.data(), bad.size()), 0) << c.name;
        EXPECT_EQ(snap(), before) << c.name << ": nothing changed";
        EXPECT_EQ(spu_output_available(), queued) << c.name << ": the output ring was kept";
    }
    EXPECT_EQ(spu_snapshot_read(nullptr, good.size()), 0);
    // The four accepted lengths are the short and long forms, each with and without the 4-byte
    // clock phase.
    EXPECT_EQ(spu_snapshot_len_ok(3312) + spu_snapshot_len_ok(3316) + spu_snapshot_len_ok(6456) +
                  spu_snapshot_len_ok(6460),
              4);
}

TEST_F(SpuSnapshotTest, ShortFormSilencesPrivateVoicesAndOldFormAnchorsAtNow)
{
    build(Scene::NoteWithReverb);
    // Taken before any private voice plays, which gives the short form.
    std::vector<uint8_t> short_form = snap();
    ASSERT_EQ(short_form.size(), 3316u);
    const std::vector<uint8_t> bank = bank_bytes();
    ASSERT_EQ(spu_register_sample_bank(9, bank.data(), (uint32_t)bank.size()), 1);
    const uint16_t regs[8] = {0x3FFFu, 0x3FFFu, 0x1000u, 0, 0x00FFu, 0x1FC0u, 0, 0};
    ASSERT_EQ(spu_private_voice_play(3, 9, regs, 3), 1);
    // Lets the private voice advance first, so the zeros checked after the load come from the
    // load.
    run_samples(50);
    ASSERT_EQ(spu_private_voice_active(), 1u << 3);
    ASSERT_EQ(spu_snapshot_bytes(), 6460u);

    ASSERT_EQ(spu_snapshot_read(short_form.data(), short_form.size()), 1);
    EXPECT_EQ(spu_private_voice_active(), 0u);
    EXPECT_EQ(g.private_modes[3], 0u);
    EXPECT_EQ(g.private_regs[3][0], 0u);
    EXPECT_EQ(g.voices[24 + 3].cur_addr, 0u);
    EXPECT_EQ(g.sweep_voice_env[24 + 3][0].level, 0);
    EXPECT_EQ(spu_snapshot_bytes(), 3316u) << "private voices are off again";

    // the record without its trailer: the next sample falls a whole sample
    // after now, whatever the phase was
    short_form.resize(3312);
    // The last load left the phase at 256, so these 500 cycles bring it to 756. Had that phase
    // been kept, a sample would fall due after 12 cycles and not after the full 768 checked below.
    psx_cycle_count += 500;
    ASSERT_EQ(spu_snapshot_read(short_form.data(), short_form.size()), 1);
    EXPECT_EQ(spu_output_available(), 0u) << "loading empties the output ring";
    psx_cycle_count += 767;
    spu_catch_up();
    EXPECT_EQ(spu_output_available(), 0u);
    psx_cycle_count += 1;
    spu_catch_up();
    EXPECT_EQ(spu_output_available(), 1u);
}

TEST_F(SpuSnapshotTest, CdRingRecords)
{
    // a ring that wraps: filled to the brim, drained a little, topped up
    std::vector<int16_t> frames(2 * 4000);
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = (int16_t)(i * 31);
    // Pushes 356000 frames in all, more than the ring takes; the excess is not stored.
    for (int k = 0; k < 89; ++k) spu_cd_audio_push(frames.data(), 4000);
    spu_write(kCtrl, 0x8000u);
    run_samples(700);
    spu_cd_audio_push(frames.data(), 650);
    const std::vector<uint8_t> ring = cd_snap();
    // 700 samples took a frame each and 650 were put back, which leaves the ring 50 frames short
    // of full.
    ASSERT_EQ(ring.size(), 4u + 4u * (SPU_CD_RING_FRAMES - 50));
    spu_cd_audio_reset();
    ASSERT_EQ(spu_cd_snapshot_read(ring.data(), ring.size()), 1);
    EXPECT_EQ(cd_snap(), ring);
    int16_t got[2];
    ASSERT_TRUE(spu::cd_ring_pop(got[0], got[1]));
    EXPECT_EQ(got[0], (int16_t)(ring[4] | (ring[5] << 8))) << "oldest first";

    // A refused record must leave the 7 frames queued beforehand. An accepted one replaces them,
    // so the last case ends with 1 frame and not 8.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
        uint32_t frames_after;
    } cases[] = {
        {"no frames empties the ring", {0, 0, 0, 0}, 1, 0},
        {"one stray byte", {1, 0, 0, 0, 1, 2, 3, 4, 5}, 0, 7},
        {"one frame short", {2, 0, 0, 0, 1, 2, 3, 4}, 0, 7},
        {"shorter than the count", {0, 0}, 0, 7},
        {"more frames than the ring holds", {0x21, 0x62, 0x05, 0, 0, 0, 0, 0}, 0, 7},
        {"one frame", {1, 0, 0, 0, 0x34, 0x12, 0xCD, 0xAB}, 1, 1},
    };
    for (const auto& c : cases) {
        std::vector<int16_t> seven(14, 5);
        spu_cd_audio_reset();
        spu_cd_audio_push(seven.data(), 7);
        EXPECT_EQ(spu_cd_snapshot_read(c.bytes.data(), c.bytes.size()), c.result) << c.name;
        EXPECT_EQ(spu::cd_ring_frames(), c.frames_after) << c.name;
    }
    // Reads the frame loaded by the last case in the table, so that case has to stay last.
    ASSERT_TRUE(spu::cd_ring_pop(got[0], got[1]));
    EXPECT_EQ(got[0], 0x1234);
    EXPECT_EQ(got[1], (int16_t)0xABCD);
    EXPECT_EQ(spu_cd_snapshot_read(nullptr, 4), 0);
}

TEST_F(SpuSnapshotTest, PartDigestsCoverTheirRanges)
{
    build(Scene::PrivateVoices);
    const std::vector<uint8_t> b = snap();
    uint32_t d[3];
    spu_snapshot_part_digests(d);
    EXPECT_EQ(d[0], crc32_compute(b.data(), 512));
    EXPECT_EQ(d[1], crc32_compute(b.data() + 512, 3248 - 512));
    // The third part runs from the globals to the end of the record, taking in the private voices
    // and the clock phase, 3212 bytes here.
    EXPECT_EQ(d[2], crc32_compute(b.data() + 3248, b.size() - 3248));
    // Private voice 1 is not playing, but voices 0 and 7 keep the record in its long form, so its
    // mode byte still counts.
    g.private_modes[1] ^= 2;
    uint32_t e[3];
    spu_snapshot_part_digests(e);
    EXPECT_EQ(e[0], d[0]);
    EXPECT_EQ(e[1], d[1]);
    EXPECT_NE(e[2], d[2]) << "private voices count in the third part";
}

}  // namespace
