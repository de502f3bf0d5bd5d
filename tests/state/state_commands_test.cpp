// The save-state, rewind and netplay commands over a loopback connection:
// the argument checks in their order, a queued request as the status
// reports it, and the reports of rewind and of the absent netplay.
#include <gtest/gtest.h>

#include <string>

#include "../diagnostics/debug_server_fixture.h"
#include "state/savestate.h"
#include "state/state_commands.h"

namespace {

// Sends JSON requests to a debug server and compares the replies with exact text, down to the
// final newline. The fixture registers the state commands before the server starts and unregisters
// them after it has stopped, so no request meets a changing command table. This helper builds the
// failure reply that the refused requests should get; the other tests spell out their successful
// replies.
std::string err(int id, const std::string &text)
{
    return "{\"id\":" + std::to_string(id) + ",\"ok\":false,\"error\":\"" + text + "\"}\n";
}

class StateCommands : public psxtest::DebugServerFixture {
protected:
    void SetUp() override
    {
        debug_commands_register(g_state_debug_commands);
        start();
    }
    // One test ends with a save still queued and a folder configured. The reset comes after the
    // server has stopped, so no later request can find the layer half cleared.
    void TearDown() override
    {
        stop();
        debug_commands_unregister(g_state_debug_commands);
        savestate_reset();
    }
};

TEST_F(StateCommands, SavestateChecksItsMembersInOrder)
{
    // The slot is checked before the op, and the slot layer is asked last. A negative slot counts
    // as missing while 12 is out of range, and op must match in full and in case, so Save and
    // saves both fail.
    const struct {
        const char *request;
        std::string error;
    } cases[] = {
        {R"({"cmd":"savestate","id":1})", "missing slot"},
        {R"({"cmd":"savestate","id":1,"slot":-2,"op":"save"})", "missing slot"},
        {R"({"cmd":"savestate","id":1,"slot":12,"op":"save"})", "slot 12 out of range (0..11)"},
        {R"({"cmd":"savestate","id":1,"slot":3})", "missing op"},
        {R"({"cmd":"savestate","id":1,"slot":3,"op":"Save"})", "op must be save|load"},
        {R"({"cmd":"savestate","id":1,"slot":3,"op":"saves"})", "op must be save|load"},
        // not configured: the save-state layer refuses
        {R"({"cmd":"savestate","id":1,"slot":3,"op":"save"})",
         "savestate request refused (LLE run cannot load states; check slot / configuration / netplay host)"},
    };
    for (const auto &c : cases) EXPECT_EQ(ask(c.request), err(1, c.error)) << c.request;
}

TEST_F(StateCommands, AQueuedSaveShowsAsPending)
{
    const psxtest::TempDir dir("state-cmd");
    savestate_configure(dir.str().c_str(), 0xB105u, 0x80010000u, "openbios", 0);
    // The slot may be a string in hex: 0xB is 11, the highest slot, and the reply gives it in
    // decimal.
    EXPECT_EQ(ask(R"({"cmd":"savestate","id":2,"slot":"0xB","op":"save"})"),
              "{\"id\":2,\"ok\":true,\"op\":\"save\",\"slot\":11}\n");
    // The request is answered when it is queued, and nothing here runs the machine, so the save is
    // still pending. The generation number is left out of the comparison.
    const std::string status = ask(R"({"cmd":"savestate_status","id":3})");
    EXPECT_EQ(status.rfind("{\"id\":3,\"ok\":true,\"generation\":", 0), 0u) << status;
    EXPECT_NE(status.find("\"pending\":1,"), std::string::npos) << status;
    EXPECT_TRUE(savestate_pending());
}

TEST_F(StateCommands, RewindAndNetplayReport)
{
    const std::string rewind = ask(R"({"cmd":"rewind_status","id":4})");
    EXPECT_EQ(rewind.rfind("{\"id\":4,\"ok\":true,\"enabled\":", 0), 0u) << rewind;
    // The value of enabled is not compared, but the end of the reply is, including its two
    // newlines.
    EXPECT_NE(rewind.find(",\"open\":false,\"title_blocked\":false,\"snaps\":0}\n\n"), std::string::npos) << rewind;
    // Without a session the report still succeeds, with every field present as zero or off.
    EXPECT_EQ(ask(R"({"cmd":"netplay_status","id":5})"),
              "{\"id\":5,\"ok\":true,\"active\":0,\"host\":0,\"rollback\":0,\"architecture\":\"off\",\"max_players\":0,"
              "\"players\":0,\"tick\":0,\"resolved_through\":0,\"stall\":\"off\",\"remote_lead\":0,\"desync\":0,"
              "\"desync_tick\":0,\"local_hash\":0,\"remote_hash\":0}\n");
}

}  // namespace
