// "savestate" queues a save or load of a user slot for the next safe point;
// "savestate_status", "rewind_status" and "netplay_status" report.
#include "state/state_commands.h"

#include <stdio.h>
#include <string.h>

#include "diagnostics/debug_request.h"
#include "diagnostics/debug_server.h"
#include "state/psx_netplay.h"
#include "state/psx_rewind.h"
#include "state/savestate.h"

extern "C" {

// Serves the inspection server's commands: a handler parses its request, asks the save-state,
// rewind or netplay code, and sends one reply. handle_savestate checks the slot, the operation and
// the netplay role in that order and then only queues the work, so its ok means the request was
// accepted, not that a state was saved or loaded. The status handlers change nothing here and
// ignore their request text. The table at the end ties command names to handlers and is what gets
// registered.
void handle_savestate(int id, const char* request)
{
    // A negative slot in the request is answered like an absent one, because -1 is also the
    // default.
    const int slot = json_get_int(request, "slot", -1);
    if (slot < 0) return debug_server_send_error(id, "missing slot");
    if (slot > SAVESTATE_SLOTS - 1) {
        char text[64];
        snprintf(text, sizeof text, "slot %d out of range (0..%d)", slot, SAVESTATE_SLOTS - 1);
        return debug_server_send_error(id, text);
    }
    char op[16];
    if (!json_get_str(request, "op", op, sizeof op)) return debug_server_send_error(id, "missing op");
    const bool save = strcmp(op, "save") == 0;
    if (!save && strcmp(op, "load") != 0) return debug_server_send_error(id, "op must be save|load");
    int queued;
    // During a netplay session the request goes through the session instead of the local queue,
    // and only the host may make it.
    if (psx_netplay_active()) {
        if (!psx_netplay_is_host()) return debug_server_send_error(id, "savestate refused (netplay guest; host-only)");
        queued = save ? psx_netplay_request_save(slot) : psx_netplay_request_load(slot);
    } else {
        queued = save ? savestate_request_save(slot) : savestate_request_load(slot);
    }
    if (!queued)
        return debug_server_send_error(
            id, "savestate request refused (LLE run cannot load states; check slot / configuration / netplay host)");
    // By now op is exactly "save" or "load", so it can go into the JSON without escaping.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"op\":\"%s\",\"slot\":%d}", id, op, slot);
}

void handle_savestate_status(int id, const char*)
{
    char members[256];
    // Emptied first, so the reply is well formed even if no members are written: the comma below
    // is added only before text, and id 7 alone gives {"id":7,"ok":true}.
    members[0] = 0;
    savestate_status_json(members, sizeof members);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true%s%s}", id, members[0] ? "," : "", members);
}

void handle_rewind_status(int id, const char*)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"enabled\":%s,\"open\":%s,\"title_blocked\":%s,\"snaps\":%u}\n", id,
                          psx_rewind_enabled() ? "true" : "false", psx_rewind_is_open() ? "true" : "false",
                          psx_rewind_title_blocked() ? "true" : "false", psx_rewind_snap_count());
}

void handle_netplay_status(int id, const char*)
{
    // the session interface answers as if none ran; an inactive session
    // reports nothing of its own
    const bool active = psx_netplay_active() != 0;
    // Each session query is guarded by active, so without a session none is called: the counts are
    // 0 and architecture and stall read "off". An active lockstep host gives host 1, rollback 0,
    // architecture "lockstep" and stall "none". The desync tick and both hashes are constant zeros
    // in the format.
    debug_server_send_fmt(
        "{\"id\":%d,\"ok\":true,\"active\":%d,\"host\":%d,\"rollback\":%d,\"architecture\":\"%s\",\"max_players\":%d,"
        "\"players\":%d,\"tick\":%u,\"resolved_through\":%u,\"stall\":\"%s\",\"remote_lead\":%d,\"desync\":%d,"
        "\"desync_tick\":0,\"local_hash\":0,\"remote_hash\":0}",
        id, active ? 1 : 0, active && psx_netplay_is_host() ? 1 : 0, active && psx_netplay_rollback_mode() ? 1 : 0,
        active ? (psx_netplay_rollback_mode() ? "rollback" : "lockstep") : "off", active ? psx_netplay_seat_count() : 0,
        active ? psx_netplay_peer_seats() : 0, active ? psx_netplay_sim_tick() : 0u,
        active ? psx_netplay_resolved_through() : 0u, active ? "none" : "off", active ? psx_netplay_remote_lead() : 0,
        active && psx_netplay_input_desync() ? 1 : 0);
}

// The header declares this array without a size, so the null row marks its end; new commands go
// before it.
const DebugCommandRow g_state_debug_commands[] = {
    {"netplay_status", handle_netplay_status},
    {"rewind_status", handle_rewind_status},
    {"savestate", handle_savestate},
    {"savestate_status", handle_savestate_status},
    {nullptr, nullptr},
};

}  // extern "C"
