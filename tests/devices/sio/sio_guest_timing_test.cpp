// A polling driver sees each pad byte's reply and acknowledge on the cycles
// the port makes them, translated and interpreted alike: its status reads
// between device services must not miss an event a data write scheduled.
#include <gtest/gtest.h>

#include <vector>

#include "cg_harness.h"
#include "devices/cards/memcard_files.h"
#include "devices/pads/pad_port.h"
#include "devices/sio/sio.h"

namespace {

constexpr uint32_t kShift = 1088;
constexpr uint32_t kAckDelay = 170;
// a poll pass and the counter reads around it
constexpr uint32_t kSlack = 48;

std::vector<uint32_t> run(bool native)
{
    CPUState ctx;
    cg_harness_load(ctx, SIO_PAD_TIMING_EXE, native);
    memcard_init_slots(nullptr, nullptr);
    sio_init();
    sio_set_pad_connected(0, 1);
    const PsxNetPad sample = {0x7FFE, {0x80, 0x80, 0x80, 0x80}, 0, 1};
    psx_pad_apply_to_sio(0, &sample);
    cg_harness_run_program(ctx);
    std::vector<uint32_t> out;
    const uint32_t n = cg_harness_ram_word(0x1F0040);
    for (uint32_t i = 0; i < 2 * n && i < 10; ++i) out.push_back(cg_harness_ram()[0x1F0000 + 2 * i] | cg_harness_ram()[0x1F0001 + 2 * i] << 8);
    return out;
}

TEST(SioGuestTiming, RepliesAndAcknowledgesAreSeenOnTheirCycles)
{
    const std::vector<uint32_t> translated = run(true), interpreted = run(false);
    // the last byte of a digital pad's reply is not acknowledged
    ASSERT_EQ(translated.size(), 10u);
    for (size_t i = 0; i < translated.size(); i += 2) {
        SCOPED_TRACE(testing::Message() << "byte " << i / 2);
        EXPECT_GE(translated[i], kShift);
        EXPECT_LT(translated[i], kShift + kSlack) << "the reply was seen late";
        if (i + 2 < translated.size()) {
            EXPECT_LT(translated[i + 1], kAckDelay + kSlack) << "the acknowledge was seen late";
        }
    }
    EXPECT_EQ(translated, interpreted);
}

} // namespace
