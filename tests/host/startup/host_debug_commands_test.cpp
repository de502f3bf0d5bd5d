// The host's inspection commands over a started server: the pause stack's
// limit, the debug keys' answer, the runtime menu without a menu, injected
// events the queue refuses, and the audio, movie and translation reports.
#include <string>

#include <gtest/gtest.h>

#include "diagnostics/debug_server_fixture.h"
#include "host/audio/audio_output.h"
#include "host/drive/load_accel_steps.h"
#include "host/frame/host_pause.h"
#include "host/startup/host_debug_commands.h"

namespace {

// Gives each test a started server with the host commands registered and no pause requests held.
// Commands are installed before start() so that the first request finds them, and TearDown stops
// the server before taking them away.
class HostDebugCommands : public psxtest::DebugServerFixture {
protected:
    void SetUp() override
    {
        host_debug_commands_install();
        host_pause_reset();
        start();
    }
    void TearDown() override
    {
        stop();
        // The pause stack outlives the server, and a test may end with requests still held: the
        // first one below finishes at depth 7.
        host_pause_reset();
        debug_commands_unregister(g_host_debug_commands);
    }
};

// A ninth request is refused and leaves the depth at 8, so one release brings it to 7. A request
// without "on" reports the depth and changes nothing.
TEST_F(HostDebugCommands, HostPauseStacksEightRequests)
{
    for (int depth = 1; depth <= 8; depth++)
        ASSERT_EQ(ask(R"({"cmd":"host_pause","id":1,"on":1})"),
                  "{\"id\":1,\"ok\":true,\"depth\":" + std::to_string(depth) + "}\n");
    EXPECT_EQ(ask(R"({"cmd":"host_pause","id":2,"on":1})"), "{\"id\":2,\"ok\":false,\"depth\":8}\n");
    EXPECT_STREQ(psx_host_pause_reason(), "debug");
    EXPECT_EQ(ask(R"({"cmd":"host_pause","id":3,"on":0})"), "{\"id\":3,\"ok\":true,\"depth\":7}\n");
    EXPECT_EQ(ask(R"({"cmd":"host_pause","id":4})"), "{\"id\":4,\"ok\":true,\"depth\":7}\n") << "a query";
}

// All three keys are refused, but the state tells them apart: 111 and 7 get the reason, while 50
// gets a blank state.
TEST_F(HostDebugCommands, DebugKeysAreUnavailable)
{
    EXPECT_EQ(ask(R"({"cmd":"debug_key","id":5,"key":111})"),
              "{\"id\":5,\"ok\":false,\"state\":\"unavailable (debug tools not built)\"}\n");
    EXPECT_EQ(ask(R"({"cmd":"debug_key","id":6,"key":7})"),
              "{\"id\":6,\"ok\":false,\"state\":\"unavailable (debug tools not built)\"}\n");
    EXPECT_EQ(ask(R"({"cmd":"debug_key","id":7,"key":50})"), "{\"id\":7,\"ok\":false,\"state\":\"\"}\n");
}

// "ok" tells whether the operation was accepted, not whether a menu is showing. Input, status and
// a request without an operation succeed with the menu closed, while open, select and the unknown
// "eject" fail.
TEST_F(HostDebugCommands, TheRuntimeMenuWithoutAMenuRefusesToOpen)
{
    const struct {
        const char *request, *ok;
    } cases[] = {
        {R"({"cmd":"runtime_menu","id":8,"op":"open"})", "false"},
        {R"({"cmd":"runtime_menu","id":8,"op":"select","n":1})", "false"},
        {R"({"cmd":"runtime_menu","id":8,"op":"input","button":3})", "true"},
        {R"({"cmd":"runtime_menu","id":8,"op":"status"})", "true"},
        {R"({"cmd":"runtime_menu","id":8})", "true"},
        {R"({"cmd":"runtime_menu","id":8,"op":"eject"})", "false"},
    };
    for (const auto &c : cases) {
        const std::string got = ask(c.request);
        // rfind with position 0 can match only at the start, so this is a prefix test. It stops
        // before the selected value, which is left unchecked.
        EXPECT_EQ(got.rfind(std::string("{\"id\":8,\"ok\":") + c.ok + ",\"open\":false,\"selected\":", 0), 0u)
            << c.request << " " << got;
        EXPECT_NE(got.find(",\"tray_events\":"), std::string::npos) << got;
    }
}

TEST_F(HostDebugCommands, InjectedEventsOfUnknownNamesAreRefused)
{
    EXPECT_EQ(ask(R"({"cmd":"host_key","id":9,"name":"NoSuchKey"})"), "{\"id\":9,\"ok\":false}\n");
    EXPECT_EQ(ask(R"({"cmd":"host_button","id":10,"name":"nosuchbutton","down":1})"), "{\"id\":10,\"ok\":false}\n");
}

TEST_F(HostDebugCommands, TurboAudioSinkSetsOnlyZeroOrOne)
{
    // Starting from 0 gives the first reply its meaning: n 5 is answered with ok true, yet enabled
    // stays 0. The next request, with n 1, does change it.
    g_turbo_audio_sink_enabled = 0;
    EXPECT_EQ(ask(R"({"cmd":"turbo_audio_sink","id":11,"n":5})").rfind("{\"id\":11,\"ok\":true,\"enabled\":0,", 0), 0u);
    EXPECT_EQ(ask(R"({"cmd":"turbo_audio_sink","id":12,"n":1})").rfind("{\"id\":12,\"ok\":true,\"enabled\":1,", 0), 0u);
    EXPECT_EQ(g_turbo_audio_sink_enabled, 1);
    const std::string got = ask(R"({"cmd":"turbo_audio_sink","id":13})");
    EXPECT_EQ(got.substr(got.size() - 2), "\n\n") << "an empty line follows";
    // The flag is a global that the server's shutdown is not relied on to clear.
    g_turbo_audio_sink_enabled = 0;
}

// Checks the opening and some key members of each report, not whole replies, since counters and
// rates can differ between runs.
TEST_F(HostDebugCommands, ReportsCarryTheirMembers)
{
    const std::string audio = ask(R"({"cmd":"audio_stats","id":14})");
    EXPECT_EQ(audio.rfind("{\"id\":14,\"ok\":true,\"taps\":[{\"name\":\"spu_out\",", 0), 0u) << audio;
    EXPECT_NE(audio.find("{\"name\":\"host\","), std::string::npos) << audio;
    EXPECT_NE(audio.find("\"out\":{\"active\":0,\"mode\":"), std::string::npos) << audio;
    // The rate is taken from the live global, so the test holds whatever rate is in use.
    EXPECT_NE(audio.find("\"host_rate\":" + std::to_string(g_audio_host_rate) + ","), std::string::npos) << audio;
    EXPECT_NE(audio.find("\"spu_out\":{\"queued\":"), std::string::npos) << audio;

    const std::string fmv = ask(R"({"cmd":"fmv_state","id":15})");
    EXPECT_EQ(fmv.rfind("{\"id\":15,\"ok\":true,\"config_path\":", 0), 0u) << fmv;
    EXPECT_NE(fmv.find("\"pad1\":\"0x"), std::string::npos) << fmv;

    const std::string xlate = ask(R"({"cmd":"xlate","id":16})");
    EXPECT_EQ(xlate.rfind("{\"id\":16,\"ok\":true,\"xlate\":{", 0), 0u) << "the stats view is an object: " << xlate;
    const std::string menu = ask(R"({"cmd":"menu_host","id":17})");
    EXPECT_NE(menu.find("\"provider\":"), std::string::npos) << menu;
    EXPECT_NE(menu.find("\"disc_mounted\":"), std::string::npos) << menu;
}

}  // namespace
