// The decoder behind the real DMA controller, bus and clock: a macroblock
// goes in through channel 0 and comes out through channel 1 into guest RAM,
// both channels started before the guest waits on them.
#include "cg_harness.h"
#include "mdec_test_support.h"
#include "psx_memory.h"
#include "psx_timing.h"

namespace {

using namespace mdec_test;

constexpr uint32_t kIn = 0x00010000u, kOut = 0x00020000u;

bool channel_busy(int n) { return psx_read_word(0x1F801088u + 0x10u * n) & 0x01000000u; }

TEST(MdecDma, MacroblockThroughChannelsZeroAndOne)
{
    CPUState ctx;
    cg_harness_reset_machine(ctx);
    mdec_init();
    mdec_write(kCtrl, 0x60000000u);
    send(table_uploads());

    const std::vector<uint32_t> w = words_of(macroblock_halfwords());
    psx_host_write_word(kIn, kDecode | kDepth15 | (uint32_t)w.size());
    for (size_t i = 0; i < w.size(); ++i) psx_host_write_word(kIn + 4 + 4 * (uint32_t)i, w[i]);

    psx_write_word(0x1F8010F0u, 0x076543CCu); // channels 0 and 1 enabled
    // channel 1 first, as movie players do: 512 bytes in 4 blocks of 32 words
    psx_write_word(0x1F801090u, kOut);
    psx_write_word(0x1F801094u, 4u << 16 | 32u);
    psx_write_word(0x1F801098u, 0x01000200u);
    psx_write_word(0x1F801080u, kIn);
    psx_write_word(0x1F801084u, 1u << 16 | (uint32_t)(w.size() + 1));
    psx_write_word(0x1F801088u, 0x01000201u);

    const uint64_t t0 = psx_get_cycle_count();
    while ((channel_busy(0) || channel_busy(1)) && psx_get_cycle_count() - t0 < 1000000) psx_cyc_charge(16);
    psx_cyc_batch_flush();
    ASSERT_FALSE(channel_busy(0));
    ASSERT_FALSE(channel_busy(1));
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; j += 2) {
            const uint32_t word = psx_read_word(kOut + (uint32_t)(i * 32 + j * 2));
            ASSERT_EQ(word & 0xFFFFu, expected_15(i, j)) << i << "," << j;
            ASSERT_EQ(word >> 16, expected_15(i, j + 1)) << i << "," << j + 1;
        }
    MdecDebugState st;
    mdec_debug_get_state(&st);
    EXPECT_EQ(st.dma_in_words, w.size() + 1);
    EXPECT_EQ(st.dma_out_words, 128u);
    EXPECT_EQ(mdec_read(kCtrl) & 0x80000000u, 0x80000000u) << "output drained";
}

} // namespace
