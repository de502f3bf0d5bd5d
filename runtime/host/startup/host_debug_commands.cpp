// The host's inspection commands. Injected input goes into the program's
// own event queue, so it takes the road a real device's events take.
#include "host/startup/host_debug_commands.h"

#include <stdio.h>
#include <string.h>

#include "core/interrupts.h"
#include "devices/cdrom/cdrom.h"
#include "devices/cdrom/cdrom_debug.h"
#include "devices/mdec/mdec.h"
#include "devices/pads/pad_port.h"
#include "devices/spu/audio_trace.h"
#include "devices/spu/spu.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_request.h"
#include "diagnostics/debug_server.h"
#include "host/audio/audio_output.h"
#include "host/drive/disc_tray.h"
#include "host/drive/load_accel_steps.h"
#include "host/frame/host_pause.h"
#include "host/input/pad_shortcuts.h"
#include "host/menu/fallback_menu.h"
#include "host/menu/menu_host.h"
#include "host/menu/runtime_menu.h"
#include "host/probes/host_debug_queries.h"
#include "host/xlate/text_xlate.h"

namespace {

// Commands arrive as a request id and the raw JSON text; a handler picks out the fields it needs,
// calls into the host or a device, and answers under the same id. Short answers are formatted
// straight into debug_server_send_fmt, longer ones grow piece by piece in a DebugReply and leave
// with send. The table at the bottom ties command names to handlers, and nothing here is reachable
// until host_debug_commands_install has registered it.
void send_ok(int id, bool ok) { debug_server_send_fmt("{\"id\":%d,\"ok\":%s}", id, ok ? "true" : "false"); }

// "down" given: one event; absent: a press and, once it was taken, a release.
template <typename Push>
void push_tap(int id, const char *request, Push push)
{
    char name[64];
    // A request without a name still goes to push, as an empty string, and push decides whether
    // that is an error.
    if (!json_get_str(request, "name", name, sizeof name)) name[0] = 0;
    // Negative means absent, so an explicit 0 can still mean a release. Any value above 0 is a
    // press: 5 is passed on as 1.
    const int down = json_get_int(request, "down", -1);
    bool ok;
    // The tap relies on && stopping early: a refused press queues no release, so the queue gets no
    // release without its press.
    if (down >= 0) ok = push(name, down != 0 ? 1 : 0) != 0;
    else ok = push(name, 1) != 0 && push(name, 0) != 0;
    send_ok(id, ok);
}

}  // namespace

extern "C" {

void handle_host_button(int id, const char *request) { push_tap(id, request, psx_debug_push_host_button); }

void handle_host_key(int id, const char *request) { push_tap(id, request, psx_debug_push_host_key); }

void handle_host_mouse(int id, const char *request)
{
    const int x = json_get_int(request, "x", 0), y = json_get_int(request, "y", 0);
    send_ok(id, psx_debug_push_host_mouse(x, y, json_get_int(request, "wheel", 0)) != 0);
}

void handle_host_pause(int id, const char *request)
{
    // Only 1 and 0 change anything. Any other value, or none, leaves the pauses alone and just
    // reads the depth. A push can be refused and then clears ok; a pop reports nothing, so ok
    // stays true.
    const int on = json_get_int(request, "on", -1);
    bool ok = true;
    if (on == 1) ok = psx_host_pause_push("debug") != 0;
    else if (on == 0) psx_host_pause_pop();
    debug_server_send_fmt("{\"id\":%d,\"ok\":%s,\"depth\":%d}", id, ok ? "true" : "false", psx_host_pause_depth());
}

void handle_debug_key(int id, const char *request)
{
    const int key = json_get_int(request, "key", -1);
    // Two bytes, so the name is one character and its terminator. Codes 0 to 9 become the digits,
    // and 110 to 112 become b, c and d: 111 gives 'b' + 1, which is 'c'. With any other code the
    // name stays empty, no toggle is tried and the reply says false.
    char name[2] = {0, 0};
    if (key >= 0 && key <= 9) name[0] = char('0' + key);
    else if (key >= 110 && key <= 112) name[0] = char('b' + (key - 110));
    char state[256] = "";
    bool ok = false;
    if (name[0]) {
        ok = psx_debug_toggle_key(name, state, sizeof state) != 0;
        // The state text goes between quotes in the reply without escaping, so a quote or
        // backslash in it would break the JSON. Both are turned into apostrophes first.
        for (char *p = state; *p; p++)
            if (*p == '"' || *p == '\\') *p = '\'';
    }
    debug_server_send_fmt("{\"id\":%d,\"ok\":%s,\"state\":\"%s\"}", id, ok ? "true" : "false", state);
}

void handle_menu_host(int id, const char *)
{
    char members[768];
    // Emptied beforehand so the reply gets a valid string even if nothing is written into it.
    members[0] = 0;
    psx_debug_menu_host_json(members, sizeof members);
    debug_reply_members(id, members);
}

void handle_runtime_menu(int id, const char *request)
{
    char op[32] = "";
    json_get_str(request, "op", op, sizeof op);
    // Stays true for close, status and an absent op, which have no result to report. An unknown op
    // clears it, and the menu and tray figures are sent in either case.
    bool ok = true;
    if (strcmp(op, "open") == 0) ok = psx_runtime_menu_open() != 0;
    else if (strcmp(op, "close") == 0) psx_runtime_menu_close();
    else if (strcmp(op, "select") == 0) ok = psx_runtime_menu_select_disc(json_get_int(request, "n", 0)) != 0;
    else if (strcmp(op, "insert") == 0) ok = psx_runtime_menu_insert() != 0;
    else if (strcmp(op, "input") == 0) {
        const int button = json_get_int(request, "button", -1);
        // Buttons outside 0 to 6 are not passed to the menu; the reply still carries the current
        // state.
        if (button >= 0 && button <= 6) psx_runtime_menu_input(button, 0);
    } else if (op[0] && strcmp(op, "status") != 0)
        ok = false;
    const PsxDiscTrayEvent *log = nullptr;
    const uint64_t events = psx_disc_tray_log(&log);
    // The log is a ring and events is the running total, so the newest entry sits at (events - 1)
    // modulo the size: after one event that is index 0, and after size + 1 events it is index 0
    // again. With no events the subtraction would wrap round, hence the check, which yields 0.
    const int last = events && log ? log[(events - 1) % DISC_TRAY_LOG_SIZE].result : 0;
    debug_server_send_fmt("{\"id\":%d,\"ok\":%s,\"open\":%s,\"selected\":%d,\"mounted\":%d,\"tray_events\":%llu,"
                          "\"last_result\":%d}",
                          id, ok ? "true" : "false", psx_runtime_menu_is_open() ? "true" : "false",
                          psx_runtime_menu_selected_disc(), psx_disc_tray_mounted_disc(), (unsigned long long)events,
                          last);
}

void handle_audio_stats(int id, const char *)
{
    AudioTraceStats st{};
    audio_trace_get_stats(&st);
    DebugReply r;
    if (!r.begin(id, 2048)) return;
    // The pieces must be added in this order, because the array opened here is closed only by the
    // first characters of the text added after the loop.
    r.add(",\"taps\":[");
    for (uint32_t t = 0; t < 3; t++)
        r.add("%s{\"name\":\"%s\",\"frames\":%llu,\"nonzero\":%llu,\"audible\":%llu,\"peak\":%u,\"rate\":%u}",
              t ? "," : "", audio_trace_tap_name(t), (unsigned long long)st.frames[t],
              (unsigned long long)st.nonzero[t], (unsigned long long)st.audible[t], st.peak[t],
              audio_trace_tap_rate(t));
    r.add("],\"pump_calls\":%llu,\"pump_skips\":%llu,\"underruns\":%llu,\"queue_hiwater\":%u,\"queue_lowater\":%u,"
          "\"mutes\":%llu,\"unmutes\":%llu,\"events_total\":%llu",
          (unsigned long long)st.pump_calls, (unsigned long long)st.pump_skips, (unsigned long long)st.underruns,
          st.queue_hiwater, st.queue_lowater, (unsigned long long)st.mute_events, (unsigned long long)st.unmute_events,
          (unsigned long long)st.events_total);
    // These start with usable values so the reply prints defined numbers even where the call
    // leaves one untouched; the rate falls back to the host's configured one.
    double fill = 0, target = 0, correction = 0;
    uint64_t underruns = 0, overruns = 0;
    int legacy = 0, rate = g_audio_host_rate;
    const int active = psx_audio_out_stats(&fill, &target, &underruns, &overruns, &correction, &legacy, &rate);
    r.add(",\"out\":{\"active\":%d,\"mode\":\"%s\",\"host_rate\":%d,\"fill_ms\":%.1f,\"target_ms\":%.1f,"
          "\"underruns\":%llu,\"overflow_drops\":%llu,\"correction\":%.5f}",
          active ? 1 : 0, legacy ? "legacy-push" : "bridge-pull", rate, fill, target, (unsigned long long)underruns,
          (unsigned long long)overruns, correction);
    r.add(",\"spu_out\":{\"queued\":%u,\"drops\":%llu}", spu_output_available(),
          (unsigned long long)spu_output_overflow_drops());
    r.send();
}

void handle_turbo_audio_sink(int id, const char *request)
{
    const int n = json_get_int(request, "n", -1);
    // Other values, or none, change nothing, so the command also serves as a plain query.
    if (n == 0 || n == 1) g_turbo_audio_sink_enabled = n;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"enabled\":%d,\"active\":%d,\"discarded_spu_frames\":%llu}\n", id,
                          g_turbo_audio_sink_enabled, g_turbo_audio_sink_active,
                          (unsigned long long)g_turbo_audio_sink_frames);
}

void handle_fmv_state(int id, const char *)
{
    MdecDebugState m{};
    mdec_debug_get_state(&m);
    DebugReply r;
    if (!r.begin(id, 2048)) return;
    char path[1024];
    // A null path is shown as the text "(null)", and a path longer than 1023 characters is cut.
    snprintf(path, sizeof path, "%s", g_active_config_path ? g_active_config_path : "(null)");
    r.add(",\"config_path\":");
    r.add_string(path);
    // The button word is masked to 16 bits so that it prints as exactly four hex digits.
    r.add(",\"auto_skip_fmv\":%d,\"fmv_skip_no_xa_hold\":%d,\"fmv_skip_total_table\":\"0x%08X\","
          "\"fmv_skip_movie_id\":\"0x%08X\",\"mdec_decode_count\":%u,\"mdec_decode_macroblocks\":%u,"
          "\"mdec_dma_out_words\":%u,\"xa_stream_active\":%d,\"cd_dataready_fires\":%llu,\"cd_irq_delivered\":%llu,"
          "\"pad1\":\"0x%04X\"",
          g_auto_skip_fmv, g_fmv_skip_no_xa_hold, g_fmv_skip_total_table, g_fmv_skip_movie_id,
          mdec_get_decode_count(), m.decode_macroblocks, m.dma_out_words, cdrom_xa_stream_active() ? 1 : 0,
          (unsigned long long)cdrom_get_dataready_fires(), (unsigned long long)g_cdrom_deliver_count,
          sio_get_pad_buttons() & 0xFFFFu);
    r.send();
}

void handle_xlate(int id, const char *request)
{
    // One mebibyte is too much to put on a thread's stack, so the buffer is static. All calls
    // share it, which means two of them must not overlap.
    static char s_text[1u << 20];
    char sub[32];
    if (!json_get_str(request, "sub", sub, sizeof sub) || !sub[0]) snprintf(sub, sizeof sub, "%s", "stats");
    s_text[0] = 0;
    const int n = text_xlate_debug_json(sub, s_text, int(sizeof s_text));
    // With no output the word null is put in, so the member still has a valid JSON value.
    if (n <= 0) snprintf(s_text, sizeof s_text, "%s", "null");
    // The strlen below needs a terminator, even if the text filled the whole buffer.
    s_text[sizeof s_text - 1] = 0;
    DebugReply r;
    if (!r.begin(id, strlen(s_text) + 64)) return;
    r.add(",\"xlate\":");
    // Appended as it stands: the text is JSON already, and a percent sign in it must not be read
    // as a format.
    r.text += s_text;
    r.send();
}

// Registration gets only the pointer, so the null row marks the end; new commands go above it.
const DebugCommandRow g_host_debug_commands[] = {
    {"debug_key", handle_debug_key},
    {"host_pause", handle_host_pause},
    {"host_key", handle_host_key},
    {"host_button", handle_host_button},
    {"menu_host", handle_menu_host},
    {"host_mouse", handle_host_mouse},
    {"runtime_menu", handle_runtime_menu},
    {"xlate", handle_xlate},
    {"audio_stats", handle_audio_stats},
    {"fmv_state", handle_fmv_state},
    {"turbo_audio_sink", handle_turbo_audio_sink},
    {nullptr, nullptr},
};

void host_debug_commands_install(void) { debug_commands_register(g_host_debug_commands); }

}  // extern "C"
