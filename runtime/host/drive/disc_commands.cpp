// Disc and load commands over the disc tray and the frame loop's load
// acceleration (see disc_commands.h).
#include "host/drive/disc_commands.h"

#include <stdio.h>

#include <string>

#include "core/boot_phase.h"
#include "devices/cdrom/cdrom.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_server.h"
#include "host/drive/disc_tray.h"
#include "host/drive/load_accel_steps.h"

extern "C" {

// Answers the debug server's disc and load commands with JSON and registers them through one
// table. Disc changes and re-insertions go through psx_disc_tray_cycle, so each is logged under
// its own origin, while the turbo and transition commands read the load acceleration's state.
// Replies are built in a DebugReply with a size budget or formatted and sent at once; the
// transition list goes out as several pieces that form one object.
void handle_disc_select(int id, const char* request)
{
    const int count = cdrom_disc_roster_count();
    if (count < 1) {
        debug_server_send_error(id, "no multi-disc roster registered");
        return;
    }
    const int n = json_get_int(request, "n", 0);
    // n = 0, also the default, only queries: it must not reach the tray, where 0 means re-insert.
    const bool ok = n == 0 || psx_disc_tray_cycle(n, DISC_TRAY_FROM_DEBUG_SELECT) == DISC_TRAY_OK;
    constexpr size_t kLimit = 32768;
    DebugReply r;
    if (!r.begin(id, kLimit + 256)) return;
    r.text.replace(r.text.find("\"ok\":true"), 9, ok ? "\"ok\":true" : "\"ok\":false");
    r.add(",\"count\":%d,\"selected\":%d,\"discs\":[", count, cdrom_disc_selected());
    for (int d = 1; d <= count; ++d) {
        const char* path = cdrom_disc_roster_path(d);
        std::string escaped(path ? std::string(path).size() * 6 + 1 : 1, '\0');
        json_escape_string(escaped.data(), escaped.size(), path ? path : "");
        // Counts the whole escape buffer, not the text in it, so the list may end early; count
        // still gives the full number of discs. The 256 bytes beyond kLimit given to begin leave
        // room for the closing fields.
        const size_t need = r.size() + escaped.size() + 128;
        if (need > kLimit) break; // the paths that fit
        r.add("%s\"%s\"", d > 1 ? "," : "", escaped.c_str());
    }
    r.add("],\"has_disc\":%d,\"sectors\":%u,\"tracks\":%d", cdrom_has_disc(), cdrom_mounted_sector_count(),
          cdrom_mounted_track_count());
    r.send();
}

void handle_cd_reinsert(int id, const char*)
{
    const bool ok = psx_disc_tray_cycle(0, DISC_TRAY_FROM_DEBUG_REINSERT) == DISC_TRAY_OK;
    debug_server_send_fmt("{\"id\":%d,\"ok\":%s,\"has_disc\":%d}", id, ok ? "true" : "false", cdrom_has_disc());
}

void handle_disc_tray_log(int id, const char*)
{
    const PsxDiscTrayEvent* ring = nullptr;
    const uint64_t total = psx_disc_tray_log(&ring);
    const uint64_t cap = DISC_TRAY_LOG_SIZE;
    const uint64_t n = total < cap ? total : cap;
    DebugReply r;
    if (!r.begin(id, 12288)) return;
    r.add(",\"total\":%llu,\"events\":[", (unsigned long long)total);
    // Oldest first: with total 40 the entries 8 to 39 are sent, starting at slot 8. If space runs
    // short, the newest are the ones left out.
    for (uint64_t s = total - n; s < total && r.size() + 256 <= 12288; ++s) {
        const PsxDiscTrayEvent& e = ring[s % DISC_TRAY_LOG_SIZE];
        r.add("%s{\"seq\":%llu,\"cycle\":%llu,\"origin\":\"%s\",\"requested\":%d,\"from\":%d,\"to\":%d,"
              "\"result\":\"%s\",\"rewind_dropped\":%d}",
              s == total - n ? "" : ",", (unsigned long long)e.seq, (unsigned long long)e.cycle,
              psx_disc_tray_origin_name(e.origin), e.requested, e.from, e.to, psx_disc_tray_result_name(e.result),
              e.rewind_dropped);
    }
    r.add("]");
    r.send();
}

void handle_turbo_loads(int id, const char* request)
{
    // A missing n reads as -1, and only 0 or 1 changes the setting, so other values just report.
    const int n = json_get_int(request, "n", -1);
    if (n == 0 || n == 1) g_turbo_loads_enabled = n;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"enabled\":%d,\"load_active\":%d,\"game_started\":%d,"
                          "\"turbo_frames\":%llu}\n",
                          id, int(g_turbo_loads_enabled), cdrom_load_in_progress() ? 1 : 0, psx_game_started() ? 1 : 0,
                          (unsigned long long)g_turbo_loads_frames);
}

void handle_load_transitions(int id, const char* request)
{
    const int count = debug_clamp(json_get_int(request, "count", 128), 1, int(LOAD_TRANSITION_RING));
    const uint64_t total = load_transition_total();
    char line[256];
    snprintf(line, sizeof line, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"edges\":[", id, (unsigned long long)total);
    debug_server_send_line(line);
    bool first = true;
    // The comparison avoids unsigned wrap: total 5 with count 128 starts at 0, total 200 at 72.
    for (uint64_t s = total > uint64_t(count) ? total - uint64_t(count) : 0; s < total; ++s) {
        LoadTransition t;
        if (!load_transition_at(s, &t)) continue;
        snprintf(line, sizeof line,
                 "%s{\"seq\":%llu,\"frame\":%u,\"host_ms\":%u,\"read\":%u,\"load\":%u,\"turbo\":%u,\"load_run\":%u}",
                 first ? "" : ",", (unsigned long long)s, t.frame, t.ms, unsigned(t.data_read), unsigned(t.loading),
                 unsigned(t.accelerating), unsigned(t.load_run));
        debug_server_send_line(line);
        // Cleared only after a piece is sent, since skipped entries would make a comma based on s
        // wrong.
        first = false;
    }
    debug_server_send_line("]}\n");
}

// The null row marks the end, as debug_commands_register is given no length.
const DebugCommandRow g_host_disc_commands[] = {
    {"disc_tray_log", handle_disc_tray_log},   {"disc_select", handle_disc_select},
    {"cd_reinsert", handle_cd_reinsert},       {"turbo_loads", handle_turbo_loads},
    {"load_transitions", handle_load_transitions}, {nullptr, nullptr},
};

void host_disc_commands_install(void) { debug_commands_register(g_host_disc_commands); }

} // extern "C"
