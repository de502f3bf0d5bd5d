// Netplay glue of a build without netplay: a requested session is reported
// as impossible; nothing else runs.
#include "host/netplay_glue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/keybinds.h"
#include "config/psx_switches.h"
#include "diagnostics/diag_hooks.h"
#include "platform/psx_sdl_events.h"
#include "host/host_players.h"
#include "host/startup_state.h"

namespace {

// Answers the netplay calls with fixed results: a start gives -1, and its failure text is logged
// and kept in this one static buffer. On the way out, a reason key is turned into a sentence, the
// runtime is shut down and the process ends. The Start button query reads the device assigned to
// the player directly. The buffer outlives the call that returns it, but the next failure
// overwrites its text.
char s_reason[192];

struct ReasonText {
    const char* reason;
    const char* text;
};
const ReasonText k_reasons[] = {
    {"netplay_boot_mismatch", "The two consoles did not boot the same way (BIOS, disc or mods differ)."},
    {"netplay_peer_disconnect", "The other player disconnected."},
    {"netplay_load_failed", "A shared save state could not be loaded."},
    {"netplay_load_stall", "Loading a shared save state took too long."},
    {"netplay_link_stall", "The connection to the other player stopped."},
    {"netplay_admit_stall", "The other player stopped sending input."},
};

} // namespace

void netplay_apply_env(PsxNetplayConfig* config)
{
    // The switch can only turn netplay on; a config that is already enabled stays so when the
    // switch is off.
    if (config && psx_switch(PSX_SW_NETPLAY)) config->enabled = 1;
}

int netplay_start(const PsxNetplayConfig*) { return -1; }

const char* netplay_start_failure_text(int)
{
    return "This build has no netplay: it was built without the netplay library.";
}

const char* netplay_start_failure(int code, const PsxNetplayConfig* config)
{
    std::snprintf(s_reason, sizeof s_reason, "%s", netplay_start_failure_text(code));
    std::fprintf(stderr, "kelvanite: netplay start failed (%d) \xE2\x80\x94 %s%s%s%s (slot=%d bind=%s peer=%s)\n", code,
                 s_reason, "", "", "", config ? config->local_slot : -1, config ? config->bind : "",
                 config ? config->peer : "");
    return s_reason;
}

const char* netplay_exit_reason_text(const char* reason)
{
    if (!reason) return nullptr;
    // Keys must match exactly, case included. An unknown reason gives null, and netplay_soft_exit
    // then prints no sentence but still exits.
    for (const ReasonText& r : k_reasons)
        if (std::strcmp(r.reason, reason) == 0) return r.text;
    return nullptr;
}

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
        // The pad word is active low, so a clear bit means held: 0xFFF7 & 0x0008 is 0 and gives
        // true, 0xFFFF leaves 8 and gives false. The key bindings count players from 1, hence
        // player + 1.
        return keys && !(psx_keybinds_pad_word(keys, player + 1) & 0x0008u);
    }
    return false;
}

void netplay_note_present(void) {}
