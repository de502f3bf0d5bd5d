// Private voices and sample banks: registering banks once, binding a console
// voice's next key-on to a bank, private voices that play from banks without
// showing up in the guest's registers or capture buffers, the end of a bank,
// noise and release.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "spu_test_support.h"

namespace {

using namespace spu_test;
using spu::g;

// One voice's registers in hardware order: left and right volume, pitch, start address, the two
// envelope words, the current level and the repeat address. Pitch 0x1000 plays one source sample
// per output sample. Tests that need another pitch or repeat address change a copy.
const uint16_t kHeld[8] = {0x3FFFu, 0x3FFFu, 0x1000u, 0, 0x00FFu, 0x1FC0u, 0, 0};

// With a shift of 0 in the header, a nibble n decodes to n * 4096: 1 gives 4096 and 7 gives 28672.
// Tests recognise bank data by these large values.
std::vector<uint8_t> loud_block(uint8_t flags)
{
    return adpcm_block(0x00, flags, {1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 0, -1, -2, -3, -4, -5, -6, -7, -8});
}

// Takes `a` by value and appends to that copy, so the caller's vector stays as it was and can be
// joined to itself.
std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Reads the guest-visible registers, including the current-volume window from 0x1F801E00 to
// 0x1F801E5F, as bytes with the low one first. Two dumps are equal only if the guest could see no
// difference between them.
std::vector<uint8_t> register_dump()
{
    std::vector<uint8_t> r;
    for (uint32_t a = 0x1F801C00u; a < 0x1F801E60u; a += 2) {
        if (a == kStat) continue;  // follows the capture position
        const uint32_t v = spu_read(a);
        r.push_back((uint8_t)v);
        r.push_back((uint8_t)(v >> 8));
    }
    return r;
}

TEST_F(SpuTest, SampleBanksAreWrittenOncePerSlot)
{
    const std::vector<uint8_t> a = loud_block(0x01), b = loud_block(0x03);
    EXPECT_EQ(spu_register_sample_bank(5, a.data(), 16), 1);
    // Registering identical bytes again counts as success, so a caller may repeat its
    // registration; anything that would change a filled slot is refused.
    EXPECT_EQ(spu_register_sample_bank(5, a.data(), 16), 1) << "the same bytes again";
    EXPECT_EQ(spu_register_sample_bank(5, b.data(), 16), 0) << "other bytes";
    EXPECT_EQ(spu_register_sample_bank(5, concat(a, a).data(), 32), 0) << "another length";
    EXPECT_EQ(memcmp(g.banks[5].data, a.data(), 16), 0) << "the first copy stays";

    // One 16-byte block more than sound RAM holds, so the same buffer serves both the length that
    // is refused and the full 0x80000 that is accepted at the end.
    std::vector<uint8_t> big(0x80010, 0);
    const struct {
        const char* name;
        uint32_t index;
        const void* data;
        uint32_t length;
    } refused[] = {
        {"longer than sound RAM", 6, big.data(), 0x80010},
        {"not whole blocks", 6, big.data(), 24},
        {"empty", 6, big.data(), 0},
        {"slot 0 is sound RAM", 0, big.data(), 16},
        {"slot 32", 32, big.data(), 16},
        {"no data", 6, nullptr, 16},
    };
    for (const auto& c : refused) EXPECT_EQ(spu_register_sample_bank(c.index, c.data, c.length), 0) << c.name;
    // A refused call leaves the slot empty, not half filled.
    EXPECT_EQ(g.banks[6].data, nullptr);
    // Both limits at once: the highest slot and the largest length.
    EXPECT_EQ(spu_register_sample_bank(31, big.data(), 0x80000), 1) << "all of sound RAM's size";
    spu_init();
    EXPECT_EQ(g.banks[5].data, nullptr) << "spu_init frees the banks";
    // These are the bytes slot 5 refused above; they are accepted now because the slot was
    // emptied.
    EXPECT_EQ(spu_register_sample_bank(5, b.data(), 16), 1);
}

TEST_F(SpuTest, BoundBankServesOnlyTheNextKeyOn)
{
    EXPECT_EQ(spu_bind_next_voice_bank(3, 7), 0) << "bank 7 is not registered";
    // Voices run from 0 to 23 and bank numbers from 0 to 31, so 24 and 32 are the first values out
    // of range.
    EXPECT_EQ(spu_bind_next_voice_bank(24, 0), 0);
    EXPECT_EQ(spu_bind_next_voice_bank(3, 32), 0);
    const std::vector<uint8_t> bank = loud_block(0x00);
    ASSERT_EQ(spu_register_sample_bank(7, bank.data(), 16), 1);
    ASSERT_EQ(spu_bind_next_voice_bank(3, 7), 1);
    EXPECT_EQ(g.voices[3].next_bank, 7u);

    spu_write(kCtrl, 0x8000u);
    // A shift of 12 leaves the nibble 3 as the sample 3, which cannot be confused with the bank's
    // 4096.
    put_ram(0x2000, adpcm_block(0x0C, 0x00, {3}));  // sound RAM has something else there
    spu_write(voice_reg(3, 2), 0x1000u);
    spu_write(voice_reg(3, 4), 0x00FFu);
    spu_write(voice_reg(3, 5), 0x1FC0u);
    // For a bound voice the start address counts from the beginning of the bank, so 0 is its first
    // block and not the start of sound RAM.
    spu_write(voice_reg(3, 3), 0);  // the bank's only block
    spu_write(kKeyOn, 1u << 3);
    EXPECT_EQ(g.voices[3].bank, 7u);
    EXPECT_EQ(g.voices[3].next_bank, 0u) << "consumed by the key-on";
    run_samples(1);
    EXPECT_EQ(g.voices[3].samples[0], 4096) << "decoded from the bank";
    EXPECT_EQ(g.voices[3].samples[6], 28672);

    spu_write(voice_reg(3, 3), 0x2000u >> 3);
    // No bank has been bound since the last key-on, so the start address is a sound-RAM address
    // again.
    spu_write(kKeyOn, 1u << 3);
    EXPECT_EQ(g.voices[3].bank, 0u);
    run_samples(1);
    EXPECT_EQ(g.voices[3].samples[0], 3) << "the following key-on plays from sound RAM";
}

TEST_F(SpuTest, PrivateVoicePlaysUnseenByTheGuest)
{
    spu_write(kCtrl, 0x8000u);
    spu_write(kMainL, 0x3FFFu);
    spu_write(kMainR, 0x3FFFu);
    const std::vector<uint8_t> bank = loud_block(0x06);  // loop start and repeat, no end: plays on
    // The second block ends with the repeat flag set and sends the voice back to the first, giving
    // a loop of 56 samples that the 200 rendered below pass several times.
    ASSERT_EQ(spu_register_sample_bank(2, concat(bank, loud_block(0x03)).data(), 32), 1);

    const struct {
        const char* name;
        uint32_t voice, bank;
        const uint16_t* regs;
        uint32_t mode;
    } refused[] = {
        {"voice 24", 24, 2, kHeld, 0},
        {"bank not registered", 1, 3, kHeld, 0},
        {"bank 0 is sound RAM", 1, 0, kHeld, 0},
        {"no registers", 1, 2, nullptr, 0},
        {"mode 4", 1, 2, kHeld, 4},
    };
    for (const auto& c : refused) EXPECT_EQ(spu_private_voice_play(c.voice, c.bank, c.regs, c.mode), 0) << c.name;
    EXPECT_EQ(g.private_enabled, 0u) << "refusals switch nothing on";
    // The snapshot has its small size as long as no private voice has been used. After the
    // successful play below it grows from 3316 to 6460 bytes.
    EXPECT_EQ(spu_snapshot_bytes(), 3316u);

    const std::vector<uint8_t> regs_before = register_dump();
    const uint32_t kons = g.key_on_count;
    uint16_t regs[8];
    memcpy(regs, kHeld, sizeof regs);
    // 0x0100 in units of 8 bytes is 0x800, far outside the 32-byte bank. If it is 0 after playing,
    // the loop-start flag in the first block must have replaced it.
    regs[7] = 0x0100u;
    ASSERT_EQ(spu_private_voice_play(1, 2, regs, 0), 1);
    // Private voice n sits at index 24 + n in the voice array and in events, while the play, stop
    // and volume calls and the active mask count from 0.
    EXPECT_EQ(g.voices[25].repeat_addr, 0x800u);
    EXPECT_EQ(spu_private_voice_active(), 1u << 1);
    EXPECT_EQ(g.key_on_count, kons + 1);
    SpuEvent ev;
    ASSERT_EQ(spu_event_get(&ev, 1), 1u);
    EXPECT_EQ(ev.kind, SPU_EV_KEYON);
    EXPECT_EQ(ev.voice, 25u);
    EXPECT_EQ(ev.pitch, 0x1000u) << "events of private voices carry the private registers";
    EXPECT_EQ(spu_snapshot_bytes(), 6460u);

    run_samples(200);
    const std::vector<int16_t> out = pop_all();
    int peak = 0;
    for (int16_t s : out) peak = std::max(peak, std::abs((int)s));
    EXPECT_GT(peak, 10000) << "the private voice is heard";
    EXPECT_EQ(register_dump(), regs_before) << "guest registers, end flags and current volumes are untouched";
    EXPECT_EQ(g.voices[1].active, 0u);
    // 200 samples at 2 bytes each would have left 400 bytes here if private voice 1 were captured
    // like its console namesake.
    for (uint32_t k = 0x800; k < 0xC00; ++k) ASSERT_EQ(g.ram[k], 0u) << "voice 1 capture holds only console voice 1";
    EXPECT_EQ(g.voices[25].repeat_addr, 0u) << "the loop start set repeat_addr";
    EXPECT_EQ(spu_private_voice_active(), 1u << 1) << "loops on";
    // The block with the end flag was played several times, yet the guest's end flags stay clear.
    EXPECT_EQ(g.endx_latch, 0u);
}

TEST_F(SpuTest, PrivateVoiceEndsAtTheEndOfItsBank)
{
    spu_write(kCtrl, 0x8000u);
    // Neither block carries an end flag, so nothing in the data stops the voice; only the length
    // of the bank can.
    const std::vector<uint8_t> two = concat(loud_block(0x00), loud_block(0x00));
    ASSERT_EQ(spu_register_sample_bank(3, two.data(), 32), 1);
    uint16_t regs[8];
    memcpy(regs, kHeld, sizeof regs);
    regs[7] = 0x0010u >> 3;  // a repeat address, but the silent end has no repeat flag
    ASSERT_EQ(spu_private_voice_play(4, 3, regs, 0), 1);
    // At this pitch a block lasts 28 samples. After two of them the address equals the bank length
    // of 32, and the voice is still active because the next block has not been fetched.
    run_samples(28 * 2);
    EXPECT_EQ(g.voices[28].cur_addr, 32u) << "two blocks played";
    EXPECT_EQ(spu_private_voice_active(), 1u << 4);
    run_samples(28);
    EXPECT_EQ(g.voices[28].flags, 0x01u) << "past the bank: the silent loop-end block";
    EXPECT_EQ(g.voices[28].samples[0], 0);
    // The end flag takes effect when the block is used up, so one more sample is needed after its
    // 28.
    run_samples(1);
    SpuEvent ev;
    ASSERT_EQ(spu_event_get(&ev, 1), 1u);
    EXPECT_EQ(ev.kind, SPU_EV_END_STOP);
    EXPECT_EQ(ev.voice, 28u);
    // Equals the repeat address set above, 2 units of 8 bytes.
    EXPECT_EQ(ev.value, 0x10u);
    EXPECT_EQ(spu_private_voice_active(), 0u) << "goes silent";
    const uint32_t cur = g.voices[28].cur_addr;
    run_samples(100);
    EXPECT_EQ(g.voices[28].cur_addr, cur) << "an inactive private voice fetches nothing";
}

TEST_F(SpuTest, PrivateNoiseWalksItsBankAndStopReleases)
{
    spu_write(kCtrl, 0x8000u | (0xFu << 10));
    spu_write(kMainL, 0x3FFFu);
    std::vector<uint8_t> bank;
    // Eight blocks are 128 bytes, so the three blocks consumed below leave the voice well inside
    // the bank.
    for (int k = 0; k < 8; ++k) bank = concat(bank, loud_block(0x00));
    ASSERT_EQ(spu_register_sample_bank(1, bank.data(), (uint32_t)bank.size()), 1);
    uint16_t regs[8];
    memcpy(regs, kHeld, sizeof regs);
    regs[2] = 0x2000u;  // two source samples per output sample
    // The last argument selects the mode, here noise in place of the decoded samples.
    ASSERT_EQ(spu_private_voice_play(0, 1, regs, 1), 1);
    // 42 output samples at double pitch use 84 source samples, which are three blocks of 28 and
    // therefore 48 bytes.
    run_samples(14 * 3);
    EXPECT_EQ(g.voices[24].cur_addr, 48u) << "noise still fetches the bank's blocks";

    // a quieter fixed volume takes effect at once
    EXPECT_EQ(spu_private_voice_volume(24, 0, 0), 0);
    // The left value is fixed and doubled to 0x2000. The right one has bit 15 set and is a sweep,
    // which is kept in the register as written.
    ASSERT_EQ(spu_private_voice_volume(0, 0x1000u, 0xC010u), 1);
    EXPECT_EQ(g.sweep_voice_env[24][0].level, 0x2000);
    EXPECT_EQ(g.private_regs[0][1], 0xC010u);

    // Changed in the stored registers while the voice plays, so the release that follows has to
    // use the current value and not one remembered from the key-on.
    g.private_regs[0][5] = 0x1FC0u | 0x0005u;  // release rate: quick, linear
    // Bit n of the mask stands for private voice n; this mask names all but voice 0.
    spu_private_voice_stop(0xFFFFFFFEu);
    EXPECT_EQ(g.voices[24].env_phase, spu::PH_SUSTAIN) << "not in the mask";
    spu_private_voice_stop(1u);
    EXPECT_EQ(g.voices[24].env_phase, spu::PH_RELEASE);
    SpuEvent ev;
    ASSERT_EQ(spu_event_get(&ev, 1), 1u);
    EXPECT_EQ(ev.kind, SPU_EV_KEYOFF);
    EXPECT_EQ(ev.voice, 24u);
    run_samples(20000);
    EXPECT_EQ(spu_private_voice_active(), 0u) << "the release ran out";
}

}  // namespace
