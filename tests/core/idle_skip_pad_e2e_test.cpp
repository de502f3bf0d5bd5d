// Idle skip on a pad driver's waits, translated and interpreted: the
// reply's and the acknowledge's polls count their tries down while reading
// registers that reading leaves alone, so they are skipped; each must still
// end on the cycle, with the tries left, that the executed run has.
#include <gtest/gtest.h>

#include "cg_harness.h"
#include "core/psx_idle_skip.h"
#include "devices/cards/memcard_files.h"
#include "devices/pads/pad_port.h"
#include "devices/sio/sio.h"

namespace {

struct PadRun {
    uint32_t words[5]; // reply cycle, tries left, reply, acknowledge cycle, tries left
    uint64_t cycles, skips;
    uint32_t gpr[32];
};

PadRun run(bool translated, bool skip)
{
    CPUState ctx;
    cg_harness_load(ctx, IDLE_SKIP_PAD_EXE, translated);
    memcard_init_slots(nullptr, nullptr);
    sio_init();
    sio_set_pad_connected(0, 1);
    const PsxNetPad sample = {0xFFFF, {0x80, 0x80, 0x80, 0x80}, 0, 1};
    psx_pad_apply_to_sio(0, &sample);
    g_idle_skip_enabled = skip ? 1 : 0;
    g_idle_skip_ext = 0;
    g_idle_skip_count = 0;
    const uint64_t start = cg_harness_cycles();
    cg_harness_run_program(ctx);
    PadRun r{};
    r.cycles = cg_harness_cycles() - start;
    r.skips = g_idle_skip_count;
    for (int i = 0; i < 5; i++)
        r.words[i] = cg_harness_ram_word(0x1F0000 + 4 * i);
    for (int i = 0; i < 32; i++)
        r.gpr[i] = ctx.gpr[i];
    return r;
}

class IdleSkipPad : public ::testing::TestWithParam<bool> {};

TEST_P(IdleSkipPad, SkippedWaitsEndWhereExecutedOnesDo)
{
    const PadRun ran = run(GetParam(), false), skipped = run(GetParam(), true);
    EXPECT_EQ(ran.skips, 0u);
    EXPECT_GE(skipped.skips, 2u) << "both waits skipped";
    EXPECT_EQ(ran.words[2], 0xFFu) << "the pad's reply to its address";
    EXPECT_GT(ran.words[1], 19000u) << "answered well within the tries";
    EXPECT_GT(ran.words[4], 19000u) << "acknowledged well within the tries";
    const char* what[5] = {"reply seen", "tries left", "reply", "acknowledge seen", "tries left"};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(skipped.words[i], ran.words[i]) << what[i];
    EXPECT_EQ(skipped.cycles, ran.cycles);
    for (int i = 1; i < 32; i++)
        EXPECT_EQ(skipped.gpr[i], ran.gpr[i]) << "register " << i;
}

INSTANTIATE_TEST_SUITE_P(Runs, IdleSkipPad, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "translated" : "interpreted"; });

} // namespace
