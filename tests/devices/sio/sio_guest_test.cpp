// Guest code reads the pad: the test applies a sample to the first port,
// runs the guest poller translated and interpreted, and finds the pad's
// reply in guest RAM and the motor bytes the guest sent at the host side.
#include <gtest/gtest.h>

#include <vector>

#include "cg_harness.h"
#include "devices/cards/memcard_files.h"
#include "devices/pads/pad_port.h"
#include "devices/sio/sio.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes reply_in_ram()
{
    const uint32_t n = cg_harness_ram_word(0x1F0000);
    Bytes out;
    for (uint32_t i = 0; i < n && i < 16; ++i) out.push_back(cg_harness_ram()[0x1F0004 + i]);
    return out;
}

TEST(SioGuest, GuestPollSeesTheInjectedSampleAndDrivesTheMotors)
{
    // the guest switches a DualShock to analog itself; a digital pad has no
    // configuration mode and no motors
    struct Case {
        const char* name;
        PsxNetPad sample;
        bool config;
        Bytes reply;
        uint8_t small, large;
    };
    const Case cases[] = {
        {"DualShock", {0xBEEF, {0x11, 0x22, 0x33, 0x44}, 1, 1}, true,
         {0xFF, 0x73, 0x5A, 0xEF, 0xBE, 0x33, 0x44, 0x11, 0x22}, 0x40, 0xC0},
        {"digital", {0x7FFE, {0x80, 0x80, 0x80, 0x80}, 0, 1}, false, {0xFF, 0x41, 0x5A, 0xFE, 0x7F}, 0, 0},
    };
    for (bool native : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (native ? "translated " : "interpreted ") << c.name);
            CPUState ctx;
            cg_harness_load(ctx, SIO_PAD_POLL_EXE, native);
            memcard_init_slots(nullptr, nullptr);
            sio_init();
            sio_set_pad_connected(0, 1);
            sio_set_pad_config_capable(0, c.config);
            psx_pad_apply_to_sio(0, &c.sample);
            cg_harness_run_program(ctx);
            EXPECT_EQ(cg_harness_ram_word(0x1F0020), 0u) << "every reply arrived";
            EXPECT_EQ(reply_in_ram(), c.reply);
            uint8_t small = 0, large = 0;
            sio_get_pad_rumble(0, &small, &large);
            EXPECT_EQ(small, c.small);
            EXPECT_EQ(large, c.large);
        }
    }
}

}  // namespace
