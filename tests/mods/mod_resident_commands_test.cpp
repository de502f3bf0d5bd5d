// The inspection server's resident commands, asked over a loopback
// connection: the envelope around each report and the argument checks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "../diagnostics/debug_client.h"
#include "core/diag_sink.h"
#include "diagnostics/debug_server.h"
#include "diagnostics/debug_server_state.h"
#include "diagnostics/diag_hooks.h"
#include "mods/mod_resident_cache.h"
#include "mods/mod_resident_commands.h"

using namespace KelvaniteV4;

namespace {

// Runs a live inspection server and compares its replies, one JSON line for each request. A second
// thread keeps polling the server while the test thread asks, and both reports read process-wide
// state that the test fills in directly beforehand.
TEST(ResidentCommands, RepliesCarryTheReports)
{
    psx_net_start();
    const uint16_t port = psxtest::free_loopback_port();
    debug_server_set_limits(1000, 5000);
    debug_server_init(port);
    debug_commands_register(g_mod_resident_commands);
    std::atomic<bool> polling{true};
    std::thread poller([&] {
        while (polling) {
            debug_server_poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    resident_records().clear();
    resident_records().push_back({"T", "f", "failed", "x", "", nullptr, 1.0});
    EXPECT_EQ(psxtest::debug_ask(port, "{\"cmd\":\"resident_status\",\"id\":7}\n"),
              "{\"id\":7,\"ok\":true,\"packs\":[{\"title\":\"T\",\"format\":\"f\",\"state\":\"failed\",\"error\":\"x\","
              "\"path\":\"\",\"files\":0,\"modified\":0,\"derived\":0,\"blobs\":0,\"bytes\":0,\"ms\":1.0}]}\n");
    resident_records().clear();

    // 3000000001 is above the signed 32-bit maximum of 2147483647, so a default upper limit of
    // that width would hide the event. The negative frame_lo in the request must not hide it
    // either, and count 1 leaves just this newest event.
    s_frame_count = 3000000001ull;
    psx_resident_record("cmd", 1, 2, 3, 1);
    const std::string events = psxtest::debug_ask(
        port, "{\"cmd\":\"resident_events\",\"id\":8,\"frame_lo\":-5,\"count\":1}\n");
    EXPECT_EQ(events.rfind("{\"id\":8,\"ok\":true,\"total\":", 0), 0u) << events;
    EXPECT_NE(events.find("\"capacity\":8192,\"entries\":[{\"seq\":"), std::string::npos) << events;
    EXPECT_NE(events.find("\"frame\":3000000001,"), std::string::npos) << "no upper frame limit by default";
    EXPECT_EQ(psxtest::debug_ask(port, "{\"cmd\":\"resident_events\",\"id\":9,\"count\":0}\n"),
              "{\"id\":9,\"ok\":false,\"error\":\"count must be positive\"}\n");

    // The poller is stopped and joined before the shutdown, or a poll could run on a server that
    // is being taken down.
    polling = false;
    poller.join();
    debug_server_shutdown();
    debug_commands_unregister(g_mod_resident_commands);
    psx_net_stop();
}

} // namespace
