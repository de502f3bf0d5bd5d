// Register interface of the sound processor: read-back rules, volumes,
// key-on and key-off, the interrupt-address rule, sound-RAM transfers by
// port and by DMA, and the event ring.
#include "spu_test_support.h"

namespace {

using namespace spu_test;

TEST_F(SpuTest, RegisterReadBackAndComputedStatus)
{
    spu_write(kCtrl, 0xC03Fu);
    EXPECT_EQ(spu_read(kCtrl), 0xC03Fu);
    EXPECT_EQ(spu_ctrl_read(), 0xC03Fu);
    // bits 5..0 mirror SPUCNT, bit 7 copies SPUCNT bit 5
    EXPECT_EQ(spu_read(kStat), 0x3Fu | 0x80u);
    spu_write(kStat, 0x0000u);
    // 0xBF is the same 0x3F | 0x80 as before the write.
    EXPECT_EQ(spu_read(kStat), 0xBFu) << "SPUSTAT is computed, not stored";
    spu_write(kCtrl, 0x0040u);  // transfer and interrupt address both in unit 0
    EXPECT_EQ(spu_read(kStat), 0x40u);
    spu_write(0x1F801DB4u, 0x1234u);  // external volume: stored only
    EXPECT_EQ(spu_read(0x1F801DB4u), 0x1234u);
    // This address and the next lie just outside the register range at either end and read as 0.
    EXPECT_EQ(spu_read(0x1F801E60u), 0u) << "past the current-volume window";
    EXPECT_EQ(spu_read(0x1F801BFEu), 0u);
    spu_write(0x1F801E00u, 0x7777u);
    // Voice 0 has had no volume written, so its current volume is 0 and the value written must not
    // appear.
    EXPECT_EQ(spu_read(0x1F801E00u), 0u) << "current volumes are read-only";
}

TEST_F(SpuTest, VolumesFixedAndSweep)
{
    spu_write(voice_reg(2, 0), 0x4000u);
    EXPECT_EQ(spu_read(0x1F801E00u + 4 * 2), 0x8000u) << "0x4000 << 1 is -32768";
    EXPECT_EQ(spu_read(voice_reg(2, 0)), 0x4000u) << "fixed: the register itself";

    spu_write(kCtrl, 0x8000u);
    spu_write(kMainL, 0x8000u | 44u);  // sweep: linear increase, +7 a sample
    run_samples(3);
    // Three samples at +7 give 21. The main volume register and the current-volume register at
    // 0x1F801DB8 have to agree while a sweep runs.
    EXPECT_EQ(spu_read(kMainL), 21u) << "sweep mode reads the moving level";
    EXPECT_EQ(spu_read(0x1F801DB8u), 21u);
    spu_write(kMainL, 0x8000u | 44u);  // rewriting a sweep keeps the level
    EXPECT_EQ(spu_read(kMainL), 21u);
    spu_write(kMainR, 0x9000u | 44u);  // inverted phase
    run_samples(2);
    // The inverted sweep counts from 0 in the negative direction: two samples at -7.
    EXPECT_EQ((int16_t)spu_read(kMainR), -14);
}

TEST_F(SpuTest, KeyOnAddressesAndKeyOff)
{
    spu_write(voice_reg(5, 3), 0x0203u);  // start 0x1018 rounds down to 0x1010
    spu_write(voice_reg(5, 7), 0x0001u);  // repeat 8 rounds down to 0
    spu_write(kKeyOn, 1u << 5);
    SpuVoiceState vs;
    spu_get_voice_state(5, &vs);
    EXPECT_EQ(vs.active, 1u);
    EXPECT_EQ(vs.cur_addr, 0x1010u);
    EXPECT_EQ(vs.repeat_addr, 0u);
    // A block has 28 samples, so index 28 means used up. This makes the first sample after key-on
    // fetch and decode a block.
    EXPECT_EQ(vs.sample_idx, 28u);
    EXPECT_EQ(vs.env_phase, 0u);

    spu_write(0x1F801D8Au, 0x0001u);  // voice 16 through the high half
    spu_get_voice_state(16, &vs);
    EXPECT_EQ(vs.active, 1u);
    SpuGlobalState gs;
    spu_get_global_state(&gs);
    // Key-ons written through the two halves add up: the second write does not clear the bit left
    // by the first.
    EXPECT_EQ(gs.kon, (1u << 16) | (1u << 5));
    EXPECT_EQ(gs.active_mask, (1u << 16) | (1u << 5));
    EXPECT_EQ(spu_event_total(), 2u);

    spu_write(kKeyOff, (1u << 5) | (1u << 6));  // voice 6 is not playing
    EXPECT_EQ(spu_event_total(), 3u) << "only the active voice records a key-off";
    spu_get_voice_state(5, &vs);
    // Phase 3 is release and phase 0 attack. Voice 6 stays at 0 because a key-off does nothing to
    // a voice that is not playing.
    EXPECT_EQ(vs.env_phase, 3u);
    spu_get_voice_state(6, &vs);
    EXPECT_EQ(vs.env_phase, 0u);
}

TEST_F(SpuTest, EventRingRecordsRegistersOldestFirst)
{
    spu_write(voice_reg(1, 2), 0x1000u);
    spu_write(voice_reg(1, 4), 0x80FFu);
    spu_write(voice_reg(1, 5), 0x1234u);
    spu_write(voice_reg(1, 0), 0x3FFFu);
    spu_write(kKeyOn, 1u << 1);
    spu_write(kKeyOff, 1u << 1);
    SpuEvent ev[4] = {};
    ASSERT_EQ(spu_event_get(ev, 4), 2u);
    EXPECT_EQ(ev[0].kind, SPU_EV_KEYON);
    EXPECT_STREQ(spu_event_kind_name(ev[0].kind), "KEYON");
    EXPECT_EQ(ev[0].voice, 1u);
    EXPECT_EQ(ev[0].pitch, 0x1000u);
    // The two envelope registers are packed into one word, register 5 in the high half and
    // register 4 in the low half.
    EXPECT_EQ(ev[0].adsr, 0x123480FFu);
    EXPECT_EQ(ev[0].vol_l, 0x3FFFu);
    EXPECT_EQ(ev[1].kind, SPU_EV_KEYOFF);
    // Sequence numbers start at 0, so the second event has number 1.
    EXPECT_EQ(ev[1].seq, 1u);
    // When the buffer is smaller than the number of stored events, the older ones are left out;
    // those returned remain in order of age.
    ASSERT_EQ(spu_event_get(ev, 1), 1u);
    EXPECT_EQ(ev[0].kind, SPU_EV_KEYOFF) << "the newest events";
    EXPECT_EQ(spu_event_get(nullptr, 4), 0u);
    spu_event_reset();
    EXPECT_EQ(spu_event_total(), 0u);
}

TEST_F(SpuTest, InterruptAtTheInterruptAddressOnceUntilAcknowledged)
{
    spu_write(kIrqAddr, 0x0100u);    // unit 0x100 = byte 0x800
    spu_write(kXferAddr, 0x0100u);   // transfer address inside that unit
    EXPECT_FALSE(spu_irq_pending()) << "interrupts disabled: no check";
    spu_write(kCtrl, 0x0040u);
    EXPECT_TRUE(spu_irq_pending()) << "enabling with the address inside the unit raises at once";
    EXPECT_EQ(spu_read(kStat) & 0x40u, 0x40u);
    SpuEvent ev;
    ASSERT_EQ(spu_event_get(&ev, 1), 1u);
    EXPECT_EQ(ev.kind, SPU_EV_IRQ);
    // The interrupt belongs to no voice, which is marked by 0xFF.
    EXPECT_EQ(ev.voice, 0xFFu);
    EXPECT_EQ(ev.value, 0x800u);

    // Clearing the system's interrupt status does not acknowledge the SPU. Its own flag stays set
    // and blocks further interrupts until control bit 6 is written as 0.
    i_stat = 0;
    spu_write(kXferData, 0x1111u);
    EXPECT_FALSE(spu_irq_pending()) << "nothing more while the flag is set";
    spu_write(kCtrl, 0x0000u);  // acknowledge
    EXPECT_EQ(spu_read(kStat) & 0x40u, 0u);
    // The address has to move out of the unit before interrupts are enabled again, or the enabling
    // write would raise one at once, as above.
    spu_write(kXferAddr, 0x00FFu);  // 0x7F8: one unit before
    spu_write(kCtrl, 0x0040u);
    EXPECT_FALSE(spu_irq_pending());
    // Two words fill 0x7F8 to 0x7FF and stop just short of the watched unit; the third is the
    // first to touch it.
    spu_dma_write(0xAAAAAAAAu);
    spu_dma_write(0xBBBBBBBBu);
    EXPECT_FALSE(spu_irq_pending());
    spu_dma_write(0xCCCCCCCCu);  // 0x800..0x803: inside the unit
    EXPECT_TRUE(spu_irq_pending()) << "DMA words are checked over their 4 bytes";
}

TEST_F(SpuTest, SoundRamTransfersByPortAndDma)
{
    spu_write(kXferAddr, 0x0100u);  // 0x800
    spu_dma_write(0x11223344u);
    spu_write(kXferData, 0x5566u);  // the port continues at 0x804
    // Words are stored low byte first, so 0x11223344 begins with 0x44 at 0x800 and ends with 0x11
    // at 0x803.
    EXPECT_EQ(spu::g.ram[0x800], 0x44u);
    EXPECT_EQ(spu::g.ram[0x804], 0x66u);
    // Port and DMA, reading and writing, share one transfer address, so it must be set back before
    // the data can be read.
    spu_write(kXferAddr, 0x0100u);
    EXPECT_EQ(spu_dma_read(), 0x11223344u);
    // Only the low half was written through the port, and the mask leaves out the bytes above it.
    EXPECT_EQ(spu_dma_read() & 0xFFFFu, 0x5566u);
    EXPECT_EQ(spu_dma_ready(), 1);

    uint8_t peek[4] = {};
    EXPECT_EQ(spu_ram_peek(0x800, peek, 4), 4u);
    EXPECT_EQ(peek[3], 0x11u);
    // A peek stops at the end of sound RAM and returns the shorter count; it does not wrap as a
    // DMA transfer does.
    EXPECT_EQ(spu_ram_peek(0x7FFFE, peek, 4), 2u);
    EXPECT_EQ(spu_ram_peek(0x80000, peek, 4), 0u);
    EXPECT_EQ(spu_ram_peek(0, nullptr, 4), 0u);
    EXPECT_EQ(spu_get_ram_bytes(), 0x80000u);
    EXPECT_EQ(spu_get_ram_ptr(), spu_get_ram());
}

TEST_F(SpuTest, DmaWordAtTheEndOfSoundRamWrapsItsSecondHalf)
{
    // Set directly because the register counts in units of 8 bytes and cannot name 0x7FFFE.
    spu::g.transfer_addr = 0x7FFFEu;
    spu_dma_write(0xBEEFCAFEu);
    EXPECT_EQ(spu::g.ram[0x7FFFE], 0xFEu);
    EXPECT_EQ(spu::g.ram[0x7FFFF], 0xCAu);
    EXPECT_EQ(spu::g.ram[0], 0xEFu) << "the high half lands at the start of RAM";
    EXPECT_EQ(spu::g.ram[1], 0xBEu);
    // 0x7FFFE + 4 wraps at 0x80000 to 2. The read below has to wrap in the same way to put the
    // word together again.
    EXPECT_EQ(spu::g.transfer_addr, 2u);
    spu::g.transfer_addr = 0x7FFFEu;
    EXPECT_EQ(spu_dma_read(), 0xBEEFCAFEu);
}

}  // namespace
