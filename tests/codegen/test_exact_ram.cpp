// Main RAM's addressing at both sizes, translated and interpreted alike:
// at 2 MiB the addresses from 0x200000 up mirror the first 2 MiB; at 8 MiB
// they are cells of their own. Translated code's inline RAM paths mask with
// the 2 MiB size's constant, which is right only below 0x200000, so an
// access above it at 8 MiB that took them would land in the low cells.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "cg_harness.h"
#include "psx_memory.h"

namespace {

class ExactRam : public ::testing::TestWithParam<std::tuple<bool, bool>> {
protected:
    void SetUp() override
    {
        psx_mod_set_main_ram_8mb(std::get<1>(GetParam()) ? 1 : 0);
        interpreted = cg_harness_run_whole(EXACT_RAM_EXE, std::get<0>(GetParam())).interpreted;
    }
    void TearDown() override { psx_ram_reset_size_request(); }
    static uint32_t cell(uint32_t off)
    {
        uint32_t v;
        std::memcpy(&v, cg_harness_ram() + off, 4);
        return v;
    }
    uint64_t interpreted = 0;
};

} // namespace

TEST_P(ExactRam, AccessesAboveTwoMiBMirrorOrOwnTheirCells)
{
    const bool own = std::get<1>(GetParam());
    ASSERT_EQ(psx_ram_8mb_active(), own ? 1 : 0);
    if (std::get<0>(GetParam()))
        EXPECT_EQ(interpreted, 0u) << "the probes ran translated";
    // what the low address reads after the store above: the store itself
    // where it mirrors, the low cell's own contents where it does not
    struct Case {
        uint32_t slot, mirrored, owned;
        const char* what;
    } cases[] = {
        {0x00, 0x22222222u, 0x11111111u, "word, low"},         {0x04, 0x22222222u, 0x22222222u, "word, high"},
        {0x08, 0x22222222u, 0u, "pair's first, low"},           {0x0C, 0x11111111u, 0u, "pair's second, low"},
        {0x10, 0x22222222u, 0x22222222u, "pair's first, high"}, {0x14, 0x11111111u, 0x11111111u, "pair's second, high"},
        {0x18, 0xA5C3u, 0u, "halfword, low"},                   {0x1C, 0x5Au, 0u, "byte, low"},
        {0x20, 0xA5C3u, 0xA5C3u, "halfword, high"},             {0x24, 0x5Au, 0x5Au, "byte, high"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cell(0x1F0000u + c.slot), own ? c.owned : c.mirrored) << c.what;
    EXPECT_EQ(cell(0x30010u), own ? 0x11111111u : 0x22222222u);
    if (own)
        EXPECT_EQ(cell(0x230010u), 0x22222222u) << "the high cell itself";
}

INSTANTIATE_TEST_SUITE_P(Runs, ExactRam, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>>& i) {
                             return std::string(std::get<0>(i.param) ? "translated" : "interpreted") +
                                    (std::get<1>(i.param) ? "_8MiB" : "_2MiB");
                         });
