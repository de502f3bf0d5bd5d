// The start-up reads its switches from the switch table: the frame limit's
// own syntax (a plain count, anything else ignored) and the netplay request.
#include <gtest/gtest.h>

#include "host/state_glue/netplay_glue.h"
#include "host/startup/startup_state.h"
#include "support/switches.h"

namespace {

TEST(StartupSwitches, FrameLimitTakesOnlyAPlainCount)
{
    const struct {
        const char* text;
        uint64_t want;
    } cases[] = {
        {nullptr, 0}, {"", 0}, {"30", 30}, {"0", 0}, {"12x", 0}, {"-5", 0}, {"abc", 0},
    };
    for (const auto& c : cases) {
        psxtest::set_switch("PSX_FRAME_LIMIT", c.text);
        EXPECT_EQ(startup_frame_limit(), c.want) << (c.text ? c.text : "(unset)");
    }
    psxtest::set_switch("PSX_FRAME_LIMIT", nullptr);
}

TEST(StartupSwitches, NetplayIsAskedForOnlyByAnOnValue)
{
    const struct {
        const char* text;
        int want;
    } cases[] = {{nullptr, 0}, {"", 0}, {"0", 0}, {"1", 1}};
    for (const auto& c : cases) {
        psxtest::set_switch("PSX_NETPLAY", c.text);
        PsxNetplayConfig config{};
        netplay_apply_env(&config);
        EXPECT_EQ(config.enabled, c.want) << (c.text ? c.text : "(unset)");
    }
    psxtest::set_switch("PSX_NETPLAY", nullptr);
}

} // namespace
