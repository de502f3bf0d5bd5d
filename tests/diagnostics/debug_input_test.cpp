// Scripted input over real loopback sockets: the overrides each command
// leaves, seen through the getters the pad sampling would call, with their
// frame budgets, the route's timing, the error texts in their order, and
// the ports' state as the controller port reports it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/diag_sink.h"
#include "debug_server_fixture.h"
#include "devices/pads/pad_port.h"
#include "diagnostics/debug_cmd_io_families.h"
#include "diagnostics/debug_input_override.h"
#include "support/switches.h"

namespace {

// Builds the whole refusal line as the client receives it. The tests compare it for equality, so
// the wording, the field order and the single closing newline all count. The text goes in
// unescaped, so it must hold no quotes or backslashes.
std::string err(int id, const char *text)
{
    return "{\"id\":" + std::to_string(id) + ",\"ok\":false,\"error\":\"" + text + "\"}\n";
}
// The reply of a command that has nothing to report but success. It ends in one newline, while the
// route replies that carry a step count end in an empty line and are therefore spelled out in the
// tests.
std::string plain(int id) { return "{\"id\":" + std::to_string(id) + ",\"ok\":true}\n"; }

// n getter calls of port 1 (or 2)
std::vector<int32_t> take(int n, bool port2 = false)
{
    // Each getter call stands for one sampled frame and uses up a frame of a counted override, so
    // n matters: after a press of 3 frames, take(4) gives the word three times and then -1, which
    // means no override.
    std::vector<int32_t> out;
    for (int i = 0; i < n; i++)
        out.push_back(port2 ? debug_server_get_input_override_port2() : debug_server_get_input_override());
    return out;
}

// The overrides sit behind free functions and outlive a fixture object, so they are reset before
// the server starts and again once it has stopped, when no further command can set one.
class DebugInput : public psxtest::DebugServerFixture {
protected:
    void SetUp() override
    {
        debug_input_reset();
        // Fixes the current frame for the route test: a start at frame 100 is already due, one at
        // 105 still lies ahead.
        s_frame_count = 100;
        start();
    }
    void TearDown() override
    {
        stop();
        debug_input_reset();
    }
};

TEST_F(DebugInput, PressHoldsItsWordForExactlyItsFrames)
{
    // 65471 is 0xFFBF, so a decimal number and a hex string reach the same kind of pad word.
    EXPECT_EQ(ask(R"({"cmd":"press","id":1,"buttons":65471,"frames":3,"lx":300,"ry":0})"), plain(1));
    EXPECT_EQ(take(4), (std::vector<int32_t>{0xFFBF, 0xFFBF, 0xFFBF, -1}));
    uint32_t axes = 0;
    ASSERT_EQ(debug_server_get_axis_override(&axes), 1);
    // The axes are packed one per byte, lx lowest, then ly, rx and ry on top. Here lx is 0xFF, ly
    // and rx rest at 0x80 and ry is 0, which makes 0x008080FF.
    EXPECT_EQ(axes, 0x00808000u | 255u) << "lx clamps to 255, ry 0, absent axes centred";

    // no frames left to count: held until cleared; port 3 is port 1
    EXPECT_EQ(ask(R"({"cmd":"press","id":2,"buttons":"0x10","frames":0,"port":3,"pad_type":2,"connected":0})"),
              plain(2));
    EXPECT_EQ(take(5), std::vector<int32_t>(5, 0x10));
    EXPECT_EQ(debug_server_get_pad_type_override(), 2);
    EXPECT_EQ(debug_server_get_pad_connected_override(0), 0);
    // This getter counts ports from zero, so 0 is port 1 and 1 is port 2. An index without a port,
    // such as 7, answers -1 just like a port without an override.
    EXPECT_EQ(debug_server_get_pad_connected_override(1), -1);
    EXPECT_EQ(debug_server_get_pad_connected_override(7), -1);
    EXPECT_EQ(debug_server_get_axis_override(&axes), 0) << "no axis given: the stick override is off again";

    // port 2 keeps the low 16 bits and counts down on its own
    EXPECT_EQ(ask(R"({"cmd":"press","id":3,"buttons":"0x1FFFE","frames":2,"port":2,"connected":1})"), plain(3));
    // 0x1FFFE loses bit 16 and becomes 0xFFFE; the third call is past the budget of two frames.
    EXPECT_EQ(take(3, true), (std::vector<int32_t>{0xFFFE, 0xFFFE, -1}));
    EXPECT_EQ(debug_server_get_pad_connected_override(1), 1);
    EXPECT_EQ(debug_server_get_input_override(), 0x10) << "port 1 untouched";
}

TEST_F(DebugInput, ErrorsComeInTheirOrder)
{
    // Several requests carry two faults, and the expected text shows which check comes first. For
    // press, connected is tested before buttons and buttons before pad_type: pad_type 7 without
    // buttons reports the buttons. A negative word counts as missing. The route's append looks at
    // frames before buttons, and it refuses 65536 where press would cut the word to 16 bits.
    const struct {
        const char *request, *error;
    } cases[] = {
        {R"({"cmd":"press","id":4,"connected":5})", "connected must be -1 (automatic), 0, or 1"},
        {R"({"cmd":"press","id":4,"pad_type":7})", "missing buttons"},
        {R"({"cmd":"press","id":4,"buttons":-3})", "missing buttons"},
        {R"({"cmd":"press","id":4,"buttons":1,"pad_type":3})", "pad_type must be -1 (automatic), 0, 1, or 2"},
        {R"({"cmd":"set_input","id":4,"layer":"host","connected":5})", "connected must be -1 (automatic), 0, or 1"},
        {R"({"cmd":"set_input","id":4,"pad_type":9})", "missing buttons"},
        {R"({"cmd":"set_input","id":4,"buttons":"zz"})", "missing buttons"},
        {R"({"cmd":"set_input","id":4,"buttons":"FFFF","pad_type":-2})", "pad_type must be -1 (automatic), 0, 1, or 2"},
        {R"({"cmd":"input_route_start","id":4})", "input route is empty"},
        {R"({"cmd":"input_route_append","id":4,"buttons":-1})", "frames must be positive"},
        {R"({"cmd":"input_route_append","id":4,"frames":1})", "buttons must be a 16-bit pad word"},
        {R"({"cmd":"input_route_append","id":4,"frames":1,"buttons":65536})", "buttons must be a 16-bit pad word"},
        {R"({"cmd":"turbo","id":4,"enabled":-1})", "missing enabled"},
    };
    for (const auto &c : cases) EXPECT_EQ(ask(c.request), err(4, c.error)) << c.request;
    EXPECT_EQ(debug_server_get_input_override(), -1) << "a refused command sets nothing";
}

TEST_F(DebugInput, SetInputHoldsAndTheHostLayerIsItsOwn)
{
    // A string without a prefix is read as hex, so "ffbf" is 0xFFBF. The triggers clamp to 0..255
    // like the sticks.
    EXPECT_EQ(ask(R"({"cmd":"set_input","id":5,"buttons":"ffbf","lt":400,"rt":-5,"ly":7})"), plain(5));
    EXPECT_EQ(take(3), std::vector<int32_t>(3, 0xFFBF));
    // Both start at -1, a value the clamped result cannot have, so the 0 expected for rt must have
    // been written by the getter. hrt starts at 1 below for the same reason.
    int32_t lt = -1, rt = -1;
    ASSERT_EQ(debug_server_get_trigger_override(&lt, &rt), 1);
    EXPECT_EQ(lt, 255);
    EXPECT_EQ(rt, 0);
    uint32_t axes = 0;
    ASSERT_EQ(debug_server_get_axis_override(&axes), 1);
    EXPECT_EQ(axes, 0x80800780u);

    // With null for each output the call just asks whether the host layer is set. The set_input
    // above named no layer, so it must still be off.
    EXPECT_EQ(debug_server_get_host_pad(nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ask(R"({"cmd":"set_input","id":6,"layer":"host","buttons":"0xBFFF","rx":1000,"lt":9})"), plain(6));
    uint16_t buttons = 0;
    uint8_t hlt = 0, hrt = 1;
    ASSERT_EQ(debug_server_get_host_pad(&buttons, &axes, &hlt, &hrt), 1);
    EXPECT_EQ(buttons, 0xBFFF);
    // rx 1000 clamps to 0xFF in the third byte and the other axes stay centred. An absent trigger
    // rests at 0 instead, as hrt shows.
    EXPECT_EQ(axes, 0x80FF8080u);
    EXPECT_EQ(hlt, 9);
    EXPECT_EQ(hrt, 0);
    EXPECT_EQ(debug_server_get_input_override(), 0xFFBF) << "the host layer leaves the port override";

    // port 1 cleared: the host layer goes, port 2 stays
    EXPECT_EQ(ask(R"({"cmd":"set_input","id":7,"buttons":"0x12345","port":2})"), plain(7));
    EXPECT_EQ(ask(R"({"cmd":"clear_input","id":8,"port":1})"), plain(8));
    EXPECT_EQ(debug_server_get_input_override(), -1);
    EXPECT_EQ(debug_server_get_host_pad(nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(debug_server_get_input_override_port2(), 0x2345);
    EXPECT_EQ(debug_server_get_trigger_override(&lt, &rt), 1) << "clear_input keeps the trigger override";
    // port 2 cleared: port 1's state stays
    ASSERT_EQ(ask(R"({"cmd":"set_input","id":9,"buttons":"1"})"), plain(9));
    EXPECT_EQ(ask(R"({"cmd":"clear_input","id":9,"port":2})"), plain(9));
    EXPECT_EQ(debug_server_get_input_override_port2(), -1);
    EXPECT_EQ(debug_server_get_input_override(), 1);
}

TEST_F(DebugInput, TheRoutePlaysItsStepsAndWaitsForItsFrame)
{
    EXPECT_EQ(ask(R"({"cmd":"input_route_append","id":1,"frames":2,"buttons":"0xFFEF"})"),
              "{\"id\":1,\"ok\":true,\"steps\":1}\n\n");
    ASSERT_EQ(ask(R"({"cmd":"input_route_append","id":2,"frames":1,"buttons":65534})"),
              "{\"id\":2,\"ok\":true,\"steps\":2}\n\n");
    // A press without a frame limit would hold for good. It is placed before the start so that the
    // -1 after the route's last frame proves the start removed it.
    ASSERT_EQ(ask(R"({"cmd":"press","id":3,"buttons":1,"frames":0})"), plain(3));
    // at a frame already reached: plays at once, reporting the current frame
    EXPECT_EQ(ask(R"({"cmd":"input_route_start","id":4,"at_frame":100})"),
              "{\"id\":4,\"ok\":true,\"steps\":2,\"start_frame\":100}\n\n");
    EXPECT_EQ(ask(R"({"cmd":"input_route_append","id":5,"frames":1,"buttons":0})"),
              err(5, "input route is active"));
    // One of the first step's two frames is used here, so the status that follows reports index 0
    // with 1 remaining. The status request itself uses up no frame.
    EXPECT_EQ(take(1), std::vector<int32_t>{0xFFEF});
    EXPECT_EQ(ask(R"({"cmd":"input_route_status","id":6})"),
              "{\"id\":6,\"ok\":true,\"active\":true,\"steps\":2,\"index\":0,\"remaining\":1}\n\n");
    EXPECT_EQ(take(3), (std::vector<int32_t>{0xFFEF, 0xFFFE, -1})) << "the start cleared the press";
    // Once played out, the index equals the number of steps and the route is inactive, but its
    // steps are kept. That is why the next start needs no new append.
    EXPECT_EQ(ask(R"({"cmd":"input_route_status","id":6})"),
              "{\"id\":6,\"ok\":true,\"active\":false,\"steps\":2,\"index\":2,\"remaining\":0}\n\n");

    // stopped and restarted from its first step, later: waits, then plays
    EXPECT_EQ(ask(R"({"cmd":"input_route_start","id":7,"at_frame":105})"),
              "{\"id\":7,\"ok\":true,\"steps\":2,\"start_frame\":105}\n\n");
    // Sent after the start, because a start clears the single override. While the route waits, the
    // getter returns this press and consumes none of the route's frames, so both frames of 0xFFEF
    // are still there at frame 105.
    ASSERT_EQ(ask(R"({"cmd":"press","id":8,"buttons":"0x7","frames":0})"), plain(8));
    EXPECT_EQ(take(2), std::vector<int32_t>(2, 7)) << "waiting: the single override holds";
    s_frame_count = 105;
    EXPECT_EQ(take(3), (std::vector<int32_t>{0xFFEF, 0xFFEF, 0xFFFE}));
    EXPECT_EQ(ask(R"({"cmd":"input_route_stop","id":9})"), plain(9));
    // The count goes on to 3, which shows that stop keeps the steps. Only the clear that follows
    // empties the route, and a start is then refused.
    ASSERT_EQ(ask(R"({"cmd":"input_route_append","id":10,"frames":3,"buttons":0})"),
              "{\"id\":10,\"ok\":true,\"steps\":3}\n\n");
    EXPECT_EQ(ask(R"({"cmd":"input_route_clear","id":11})"), plain(11));
    EXPECT_EQ(ask(R"({"cmd":"input_route_start","id":12})"), err(12, "input route is empty"));
}

TEST_F(DebugInput, TheRouteHoldsAtMost4096Steps)
{
    // the replies of these go nowhere: no command is running
    for (int i = 0; i < DEBUG_INPUT_ROUTE_MAX - 1; i++) handle_input_route_append(0, R"({"frames":1,"buttons":0})");
    EXPECT_EQ(ask(R"({"cmd":"input_route_append","id":1,"frames":1,"buttons":0})"),
              "{\"id\":1,\"ok\":true,\"steps\":4096}\n\n");
    EXPECT_EQ(ask(R"({"cmd":"input_route_append","id":2,"frames":1,"buttons":0})"), err(2, "input route is full"));
}

TEST_F(DebugInput, TurboTakesEnabledBeforeOn)
{
    EXPECT_EQ(ask(R"({"cmd":"turbo","id":1,"on":1})"), "{\"id\":1,\"ok\":true,\"enabled\":1}\n");
    EXPECT_EQ(debug_server_turbo_enabled(), 1);
    // With both keys present and in conflict, enabled decides: on asks for 1, yet the result is 0.
    EXPECT_EQ(ask(R"({"cmd":"turbo","id":2,"on":1,"enabled":0})"), "{\"id\":2,\"ok\":true,\"enabled\":0}\n");
    EXPECT_EQ(ask(R"({"cmd":"turbo_state","id":3})"), "{\"id\":3,\"ok\":true,\"enabled\":0}\n");
}

TEST_F(DebugInput, PadStatusShowsThePortsAndTheOverrides)
{
    sio_set_pad_connected(1, 1);
    sio_set_pad_type(1, 1, 1, 2, 3, 4);
    sio_set_pad_state_slot(1, 0xABCD);
    // The override word 0x1234 differs from the port's own 0xABCD, so the reply must show the two
    // apart. It comes back as decimal 4660 with 5 frames left, so pad_status does not use up a
    // frame.
    ASSERT_EQ(ask(R"({"cmd":"press","id":1,"buttons":"0x1234","frames":5,"port":2})"), plain(1));
    const std::string got = ask(R"({"cmd":"pad_status","id":2})");
    EXPECT_NE(got.find("\"slot1\":{\"buttons\":\"0xABCD\",\"connected\":true,\"analog\":true,\"type\":1,"
                       "\"sticks\":[1,2,3,4],"),
              std::string::npos)
        << got;
    EXPECT_NE(got.find("\"override\":-1,\"override_frames\":0,\"override_pad_type\":-1,\"override_p2\":4660,"
                       "\"override_p2_frames\":5,\"override_axes\":[128,128,128,128],\"override_axes_valid\":false,"
                       "\"host_layer\":false,\"host_buttons\":\"0xFFFF\""),
              std::string::npos)
        << got;
    EXPECT_EQ(got.substr(got.size() - 3), "}\n\n") << "an empty line follows";
    // The connection belongs to the controller port, not to the overrides, so it is undone by
    // hand.
    sio_set_pad_connected(1, 0);
}

TEST_F(DebugInput, TheColdBootPadTypeArmsOnlyForAValidType)
{
    // The whole string must be a number in range: "0x2" is taken, "1x" is not. "-1" arms nothing,
    // although the commands accept it as automatic. A valid type also brings the word 0xFFFF, no
    // button pressed, and centred sticks.
    const struct {
        const char *value;
        int32_t type, word;
    } cases[] = {{"1", 1, 0xFFFF}, {"0x2", 2, 0xFFFF}, {"3", -1, -1}, {"1x", -1, -1}, {"-1", -1, -1}};
    for (const auto &c : cases) {
        // Without this reset, a type armed by an earlier row would still be set when a refused
        // value is checked.
        debug_input_reset();
        psxtest::set_switch("PSX_DEBUG_INITIAL_PAD_TYPE", c.value);
        debug_input_arm_from_env();
        EXPECT_EQ(debug_server_get_pad_type_override(), c.type) << c.value;
        EXPECT_EQ(take(2), std::vector<int32_t>(2, c.word)) << c.value;
        uint32_t axes = 0;
        EXPECT_EQ(debug_server_get_axis_override(&axes), c.type >= 0 ? 1 : 0) << c.value;
        if (c.type >= 0) EXPECT_EQ(axes, 0x80808080u);
    }
    psxtest::set_switch("PSX_DEBUG_INITIAL_PAD_TYPE", nullptr);
}

}  // namespace
