// Netplay glue of a build without netplay: a requested session is reported
// as impossible; nothing else runs.
#include "host/state_glue/netplay_glue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/keybinds.h"
#include "config/psx_switches.h"
#include "diagnostics/diag_hooks.h"
#include "platform/psx_sdl_events.h"
#include "host/input/host_players.h"
#include "host/startup/startup_state.h"
#include "state/netplay_exit_reason.h"

namespace {

// Answers the host's netplay calls without ever opening a session: a start returns -1, the failure
// is put into words, and an exit request ends the process. The Start probe reads the player's own
// device. The failure text lives in this one buffer, so the returned pointer stays valid but the
// next failure overwrites its text.
char s_reason[192];

} // namespace

void netplay_apply_env(PsxNetplayConfig* config) { psx_netplay_apply_env(config); }

int netplay_start(const PsxNetplayConfig*) { return -1; }

const char* netplay_start_failure(int code, const PsxNetplayConfig* config)
{
    // this build has no netplay library
    netplay_start_failure_text(code, 0, config ? config->bind : "", config ? config->peer : "", 0, 0, "", s_reason,
                               sizeof s_reason);
    std::fprintf(stderr, "kelvanite: netplay start failed (%d) \xE2\x80\x94 %s%s%s%s (slot=%d bind=%s peer=%s)\n", code,
                 s_reason, "", "", "", config ? config->local_slot : -1, config ? config->bind : "",
                 config ? config->peer : "");
    return s_reason;
}

// Does not return. A reason without a text of its own prints nothing, but the shut-down goes
// ahead.
void netplay_soft_exit(const char* reason)
{
    psx_crash_trace_set_exit_origin(reason);
    if (const char* text = netplay_exit_reason_text(reason)) std::fprintf(stderr, "kelvanite: %s\n", text);
    shutdown_runtime();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(0);
}

bool netplay_sdl_start_held(int player)
{
    if (player < 0 || player > 1) return false;
    const PlayerInput& p = g_players[player];
    if (p.kind == HOST_DEVICE_GAMEPAD)
        return psx_sdl_gamepad_button(p.gamepad, psx_sdl_gamepad_button_from_string("start")) != 0;
    if (p.kind == HOST_DEVICE_KEYBOARD) {
        const uint8_t* keys = psx_sdl_get_keyboard_state(nullptr);
        // The keyboard word is active low, so a clear bit means held. Players count from 0 here
        // and from 1 in the key bindings.
        return keys && !(psx_keybinds_pad_word(keys, player + 1) & 0x0008u);
    }
    return false;
}

void netplay_note_present(void) {}
