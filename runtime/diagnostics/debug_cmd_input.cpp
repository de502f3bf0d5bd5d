// Scripted input commands: hold or tap pad words on either port, a timed
// route of port-1 words, stick, trigger, pad-type and connection overrides,
// the host pad layer, the turbo flag, and the state of both ports.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/diag_sink.h"
#include "devices/pads/pad_port.h"
#include "diagnostics/debug_cmd_io_families.h"
#include "diagnostics/debug_input_override.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_server.h"
#include "config/psx_switches.h"

namespace {

// One stretch of a route: the word is returned for this many reads of the port-1 override. The
// append command accepts only counts of 1 or more.
struct RouteStep {
    uint32_t frames;
    uint16_t word;
};

// For the words, the pad type and the connections, -1 means no override. A frame count of 0 beside
// a word means it is held until something replaces it. Sticks rest at 128 and host buttons at
// 0xFFFF. The initial values matter beyond start-up, because debug_input_reset assigns a fresh
// object.
struct InputState {
    int32_t override_p1 = -1, frames_p1 = 0;
    int32_t override_p2 = -1, frames_p2 = 0;
    int32_t pad_type = -1;
    int32_t connected[2] = {-1, -1};
    bool axis_on = false;
    uint8_t axes[4] = {128, 128, 128, 128};
    bool trigger_on = false;
    int32_t trigger_lt = 0, trigger_rt = 0;
    bool host_layer = false;
    uint16_t host_buttons = 0xFFFF;
    uint8_t host_axes[4] = {128, 128, 128, 128};
    uint8_t host_lt = 0, host_rt = 0;
    RouteStep route[DEBUG_INPUT_ROUTE_MAX] = {};
    // The index names the step being played, and the remaining count is what is left of that step
    // only.
    uint32_t route_count = 0, route_index = 0, route_remaining = 0;
    bool route_active = false;
    // 0 lets the route begin at the next read; otherwise the route waits until the frame counter
    // reaches this number.
    uint64_t route_start_frame = 0;
    bool turbo = false;
};
InputState s_in;

constexpr const char *kConnectedText = "connected must be -1 (automatic), 0, or 1";
constexpr const char *kPadTypeText = "pad_type must be -1 (automatic), 0, 1, or 2";

// Negative means not given and yields the caller's rest value, 128 for sticks and 0 for triggers.
// Larger numbers are capped, so 300 becomes 255.
uint8_t axis_byte(int v, uint8_t absent) { return v < 0 ? absent : v > 255 ? 255 : uint8_t(v); }

// The first axis lands in the low byte: 1, 2, 3, 4 packs to 0x04030201. The casts come before the
// shifts, because a byte promoted to int and shifted by 24 could reach the sign bit.
uint32_t pack(const uint8_t a[4]) { return a[0] | uint32_t(a[1]) << 8 | uint32_t(a[2]) << 16 | uint32_t(a[3]) << 24; }

// The stick override of port 1: on when any axis is given (0 or more).
void set_stick_override(const char *request)
{
    const int v[4] = {json_get_int(request, "lx", -1), json_get_int(request, "ly", -1), json_get_int(request, "rx", -1),
                      json_get_int(request, "ry", -1)};
    // One axis is enough to override all four, and those not named go to the centre: lx 200 alone
    // gives 200, 128, 128, 128. A request without axes switches the override off again, so a press
    // without sticks also ends an earlier stick setting.
    s_in.axis_on = v[0] >= 0 || v[1] >= 0 || v[2] >= 0 || v[3] >= 0;
    for (int i = 0; i < 4; i++) s_in.axes[i] = axis_byte(v[i], 128);
}

// Hexadecimal with or without "0x", as json_get_str hands numbers over.
bool parse_buttons(const char *text, int64_t *out)
{
    const char *p = text;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    // Refuses empty text and a bare "0x", which would otherwise parse as zero.
    if (!*p) return false;
    char *end = nullptr;
    const unsigned long long v = strtoull(p, &end, 16);
    // The whole text has to be digits. The upper bound keeps the value positive once it is stored
    // as a 32-bit word, where -1 is reserved for no override.
    if (*end || v > 0x7FFFFFFFull) return false;
    *out = int64_t(v);
    return true;
}

// Called when port 1 is cleared and when a route starts. In the second case it also ensures that a
// word held earlier does not come back when the route has run out.
void clear_port1_overrides()
{
    s_in.override_p1 = -1;
    s_in.frames_p1 = 0;
    s_in.axis_on = false;
    memset(s_in.axes, 128, sizeof s_in.axes);
    s_in.pad_type = -1;
    s_in.connected[0] = -1;
}

void send_plain(int id) { debug_server_send_fmt("{\"id\":%d,\"ok\":true}", id); }

// The port counts from 0 here, while the "port" member of the commands uses 1 and 2. "analog" is
// derived from the type: any type other than 0 counts as analog.
void pad_slot_json(DebugReply &r, uint32_t port)
{
    uint8_t sticks[4], negcon[3];
    sio_get_pad_sticks(port, sticks);
    sio_get_pad_negcon(port, negcon);
    int32_t mx = 0, my = 0;
    sio_get_pad_mouse(port, &mx, &my);
    const int type = sio_get_pad_analog(port);
    r.add("{\"buttons\":\"0x%04X\",\"connected\":%s,\"analog\":%s,\"type\":%d,\"sticks\":[%u,%u,%u,%u],"
          "\"negcon\":[%u,%u,%u],\"mode_locked\":%s,\"mouse_owed\":[%d,%d]}",
          sio_get_pad_buttons_slot(port) & 0xFFFFu, sio_get_pad_connected(port) ? "true" : "false",
          type != 0 ? "true" : "false", type, sticks[0], sticks[1], sticks[2], sticks[3], negcon[0], negcon[1],
          negcon[2], sio_get_pad_mode_locked(port) ? "true" : "false", mx, my);
}

}  // namespace

extern "C" {

// Reading has a side effect: each call uses up one count of the current route step or of the held
// word. Durations are therefore right only when this is called once per frame. A running route
// wins over the held word, which is used again before the route's start frame and after its end.
int32_t debug_server_get_input_override(void)
{
    InputState &s = s_in;
    if (s.route_active && s.route_index < s.route_count && s_frame_count >= s.route_start_frame) {
        // Taken before the counters move, so the last read of a step still returns that step's
        // word. For a route of 2 reads of A and 1 of B, the calls return A, A, B; the third sets
        // the index to 2 and ends the route, and the fourth falls through to the held word.
        const int32_t word = s.route[s.route_index].word;
        // A zero count holds the word and does not move on; without this test the unsigned
        // decrement below would wrap.
        if (s.route_remaining == 0) return word;
        if (--s.route_remaining > 0) return word;
        if (++s.route_index < s.route_count) s.route_remaining = s.route[s.route_index].frames;
        else s.route_active = false;
        return word;
    }
    const int32_t word = s.override_p1;
    // With frames 2 the first call leaves 1, and the second reaches 0 and drops the override but
    // still returns the word, so it is seen exactly twice. A count of 0 skips this and the word
    // stays.
    if (word >= 0 && s.frames_p1 > 0 && --s.frames_p1 == 0) s.override_p1 = -1;
    return word;
}

// Counts down in the same way as port 1 and is likewise meant for one call per frame, but routes
// do not apply to this port.
int32_t debug_server_get_input_override_port2(void)
{
    const int32_t word = s_in.override_p2;
    if (word != -1 && s_in.frames_p2 > 0 && --s_in.frames_p2 == 0) s_in.override_p2 = -1;
    return word;
}

int debug_server_get_axis_override(uint32_t *packed)
{
    // The return value tells whether an override exists. The output pointer may be null when only
    // that is wanted.
    if (!s_in.axis_on) return 0;
    if (packed) *packed = pack(s_in.axes);
    return 1;
}

int debug_server_get_host_pad(uint16_t *buttons, uint32_t *axes, uint8_t *lt, uint8_t *rt)
{
    if (!s_in.host_layer) return 0;
    if (buttons) *buttons = s_in.host_buttons;
    if (axes) *axes = pack(s_in.host_axes);
    if (lt) *lt = s_in.host_lt;
    if (rt) *rt = s_in.host_rt;
    return 1;
}

int32_t debug_server_get_pad_type_override(void) { return s_in.pad_type; }

// Ports other than 0 and 1 get -1, the automatic setting, instead of an index past the array.
int32_t debug_server_get_pad_connected_override(uint32_t port) { return port < 2 ? s_in.connected[port] : -1; }

int debug_server_get_trigger_override(int32_t *lt, int32_t *rt)
{
    // Unlike the stick and host pad readers, this one needs both pointers: with either of them
    // null it reports no override.
    if (!s_in.trigger_on || !lt || !rt) return 0;
    *lt = s_in.trigger_lt;
    *rt = s_in.trigger_rt;
    return 1;
}

int debug_server_turbo_enabled(void) { return s_in.turbo ? 1 : 0; }

// Applies a pad type from the environment before any command arrives. An unset or empty switch
// changes nothing, and a bad value is reported and ignored. debug_input_reset would undo it, so a
// reset has to come first.
void debug_input_arm_from_env(void)
{
    const char *v = psx_switch_text(PSX_SW_DEBUG_INITIAL_PAD_TYPE);
    if (!v || !v[0]) return;
    char *end = nullptr;
    const long type = strtol(v, &end, 0);
    // The first test catches text without a number and the second catches trailing characters, as
    // in "1x". Base 0 lets the value be written in hexadecimal or octal too.
    if (end == v || *end || type < 0 || type > 2) {
        fprintf(stderr, "kelvanite: invalid PSX_DEBUG_INITIAL_PAD_TYPE='%s' (expected 0, 1, or 2)\n", v);
        return;
    }
    s_in.pad_type = int32_t(type);
    // The pad type comes with a neutral word and centred sticks, held without a time limit until a
    // command replaces them.
    s_in.override_p1 = 0xFFFF;
    s_in.frames_p1 = 0;
    s_in.axis_on = true;
    memset(s_in.axes, 0x80, sizeof s_in.axes);
    printf("kelvanite: debug cold-boot pad type=%ld\n", type);
    fflush(stdout);
}

// Besides the overrides this also empties the route and turns turbo off.
void debug_input_reset(void) { s_in = InputState{}; }

// All checks come before the first write, so a refused request leaves the current input as it was.
// A port-1 press replaces the connection, pad type and sticks as well as the word: members left
// out go back to automatic or centre.
void handle_press(int id, const char *request)
{
    const int connected = json_get_int(request, "connected", -1);
    if (connected < -1 || connected > 1) return debug_server_send_error(id, kConnectedText);
    const int buttons = json_get_int(request, "buttons", -1);
    if (buttons < 0) return debug_server_send_error(id, "missing buttons");
    const int pad_type = json_get_int(request, "pad_type", -1);
    if (pad_type < -1 || pad_type > 2) return debug_server_send_error(id, kPadTypeText);
    // Without "frames" the word lasts for two reads, a short tap. A count of 0 holds it.
    const int frames = json_get_int(request, "frames", 2);
    // Port 2 takes only the connection, the word and its duration. A pad type is still checked for
    // range but has no effect there.
    if (json_get_int(request, "port", 1) == 2) {
        s_in.connected[1] = connected;
        s_in.override_p2 = buttons & 0xFFFF;
        s_in.frames_p2 = frames;
    } else {
        s_in.connected[0] = connected;
        s_in.pad_type = pad_type;
        s_in.override_p1 = buttons;
        s_in.frames_p1 = frames;
        set_stick_override(request);
    }
    send_plain(id);
}

void handle_set_input(int id, const char *request)
{
    const int connected = json_get_int(request, "connected", -1);
    if (connected < -1 || connected > 1) return debug_server_send_error(id, kConnectedText);
    char layer[16] = "", text[32];
    json_get_str(request, "layer", layer, sizeof layer);
    const bool has_buttons = json_get_str(request, "buttons", text, sizeof text) != nullptr;
    int64_t buttons = 0;
    // The host layer is kept apart from the port overrides and leaves them alone. Buttons are
    // optional here: missing or unreadable text gives the neutral 0xFFFF, whereas the port path
    // below refuses the request.
    if (strcmp(layer, "host") == 0) {
        s_in.host_layer = true;
        s_in.host_buttons = has_buttons && parse_buttons(text, &buttons) ? uint16_t(buttons) : 0xFFFF;
        static const char *const keys[4] = {"lx", "ly", "rx", "ry"};
        for (int i = 0; i < 4; i++) s_in.host_axes[i] = axis_byte(json_get_int(request, keys[i], -1), 128);
        s_in.host_lt = axis_byte(json_get_int(request, "lt", -1), 0);
        s_in.host_rt = axis_byte(json_get_int(request, "rt", -1), 0);
        return send_plain(id);
    }
    if (!has_buttons || !parse_buttons(text, &buttons)) return debug_server_send_error(id, "missing buttons");
    const int pad_type = json_get_int(request, "pad_type", -1);
    if (pad_type < -1 || pad_type > 2) return debug_server_send_error(id, kPadTypeText);
    if (json_get_int(request, "port", 1) == 2) {
        s_in.connected[1] = connected;
        s_in.override_p2 = int32_t(buttons & 0xFFFF);
        // Zero means held until replaced or cleared, which is the difference from a press.
        s_in.frames_p2 = 0;
        return send_plain(id);
    }
    s_in.connected[0] = connected;
    s_in.pad_type = pad_type;
    s_in.override_p1 = int32_t(buttons);
    s_in.frames_p1 = 0;
    set_stick_override(request);
    const int lt = json_get_int(request, "lt", -1), rt = json_get_int(request, "rt", -1);
    // One trigger is enough to switch the override on for both, and the other is then 0. A port-1
    // request with neither of them switches it off.
    s_in.trigger_on = lt >= 0 || rt >= 0;
    s_in.trigger_lt = axis_byte(lt, 0);
    s_in.trigger_rt = axis_byte(rt, 0);
    send_plain(id);
}

void handle_clear_input(int id, const char *request)
{
    // Without a port, or with 0, both ports are cleared. 2 clears that port alone, and any other
    // value clears port 1 together with the host layer.
    const int port = json_get_int(request, "port", 0);
    if (port == 0 || port == 2) {
        s_in.override_p2 = -1;
        s_in.frames_p2 = 0;
        s_in.connected[1] = -1;
    }
    if (port != 2) {
        // The route stops, but its steps are kept, so it can be started again without being sent
        // anew.
        s_in.route_active = false;
        s_in.route_index = s_in.route_remaining = 0;
        clear_port1_overrides();
        s_in.host_layer = false;
        s_in.host_buttons = 0xFFFF;
        memset(s_in.host_axes, 128, sizeof s_in.host_axes);
        s_in.host_lt = s_in.host_rt = 0;
    }
    send_plain(id);
}

void handle_input_route_append(int id, const char *request)
{
    // The array is not changed while the override reader is walking it. Stop or clear the route
    // first.
    if (s_in.route_active) return debug_server_send_error(id, "input route is active");
    const int frames = json_get_int(request, "frames", 0);
    if (frames < 1) return debug_server_send_error(id, "frames must be positive");
    const int buttons = json_get_int(request, "buttons", -1);
    if (buttons < 0 || buttons > 0xFFFF) return debug_server_send_error(id, "buttons must be a 16-bit pad word");
    if (s_in.route_count >= DEBUG_INPUT_ROUTE_MAX) return debug_server_send_error(id, "input route is full");
    s_in.route[s_in.route_count++] = {uint32_t(frames), uint16_t(buttons)};
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"steps\":%u}\n", id, s_in.route_count);
}

// Playback begins at the first step, also when a route is already running or was stopped halfway.
void handle_input_route_start(int id, const char *request)
{
    if (s_in.route_count == 0) return debug_server_send_error(id, "input route is empty");
    const int at = json_get_int(request, "at_frame", 0);
    clear_port1_overrides();
    s_in.route_index = 0;
    s_in.route_remaining = s_in.route[0].frames;
    uint64_t reply_frame;
    // A start frame counts only when it lies ahead. At frame 500, at_frame 600 waits and answers
    // 600, while 400 or no member starts at once and answers 500.
    if (at > 0 && uint64_t(at) > s_frame_count) {
        s_in.route_start_frame = uint64_t(at);
        reply_frame = uint64_t(at);
    } else {
        s_in.route_start_frame = 0;
        reply_frame = s_frame_count;
    }
    // Set after the index, count and start frame are in place, since the reader uses those as soon
    // as this flag is on.
    s_in.route_active = true;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"steps\":%u,\"start_frame\":%llu}\n", id, s_in.route_count,
                          (unsigned long long)reply_frame);
}

void handle_input_route_stop(int id, const char *)
{
    // Steps and index stay, so the status still shows where playback stopped, and new steps can be
    // appended.
    s_in.route_active = false;
    s_in.route_remaining = 0;
    send_plain(id);
}

void handle_input_route_clear(int id, const char *)
{
    s_in.route_active = false;
    // A count of 0 is enough to empty the route. The old steps remain in the array until appends
    // overwrite them.
    s_in.route_count = s_in.route_index = s_in.route_remaining = 0;
    send_plain(id);
}

void handle_input_route_status(int id, const char *)
{
    // After a route has run to its end, the index equals the number of steps and the remaining
    // count is 0.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"active\":%s,\"steps\":%u,\"index\":%u,\"remaining\":%u}\n", id,
                          s_in.route_active ? "true" : "false", s_in.route_count, s_in.route_index,
                          s_in.route_remaining);
}

void handle_pad_status(int id, const char *)
{
    DebugReply r;
    if (!r.begin(id, 1024)) return;
    r.add(",\"pad\":\"0x%04X\",\"slot0\":", sio_get_pad_buttons() & 0xFFFFu);
    pad_slot_json(r, 0);
    r.add(",\"slot1\":");
    pad_slot_json(r, 1);
    const uint8_t *a = s_in.axes, *h = s_in.host_axes;
    // These values come straight from the state and not through the override readers, so asking
    // for the status uses up no frame of a held word or route. -1 in an override field means none
    // is set.
    r.add(",\"override\":%d,\"override_frames\":%d,\"override_pad_type\":%d,\"override_p2\":%d,"
          "\"override_p2_frames\":%d,\"override_axes\":[%u,%u,%u,%u],\"override_axes_valid\":%s,\"host_layer\":%s,"
          "\"host_buttons\":\"0x%04X\",\"host_axes\":[%u,%u,%u,%u],\"host_lt\":%u,\"host_rt\":%u",
          s_in.override_p1, s_in.frames_p1, s_in.pad_type, s_in.override_p2, s_in.frames_p2, a[0], a[1], a[2], a[3],
          s_in.axis_on ? "true" : "false", s_in.host_layer ? "true" : "false", s_in.host_buttons, h[0], h[1], h[2],
          h[3], s_in.host_lt, s_in.host_rt);
    // This reply is closed by hand, with its own brace and newline, and goes out as a finished
    // line.
    r.text += "}\n";
    debug_server_send_line(r.text.c_str());
}

void handle_turbo(int id, const char *request)
{
    int v = json_get_int(request, "enabled", -1);
    // "on" is accepted as a second spelling, but only when "enabled" is absent or negative. Any
    // positive number counts as on.
    if (v < 0) v = json_get_int(request, "on", -1);
    if (v < 0) return debug_server_send_error(id, "missing enabled");
    s_in.turbo = v != 0;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"enabled\":%d}", id, s_in.turbo ? 1 : 0);
}

void handle_turbo_state(int id, const char *)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"enabled\":%d}", id, s_in.turbo ? 1 : 0);
}

}  // extern "C"
