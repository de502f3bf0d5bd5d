// JogCon haptic back end, force-feedback switch and mod rumble requests.
#include "host/input/host_ffb_neighbours.h"
#include "host/input/jogcon_ffb.h"

#include <stdio.h>

#include "host/input/frame_input.h"
#include "host/frame/host_netplay_neighbours.h"
#include "host/input/host_input_neighbours.h"
#include "psx_mod_input.h"
#include "core/psx_state_hooks.h"

// Force commands for a port pass through a pair of callbacks to the port's haptic device, where
// the constant force and the spring are two separately created effects. Opening creates the
// effects that the device reports, playing updates and runs them, and closing stops them before
// the handle goes. Device calls go through a replaceable table of function pointers, while the
// state of each port lives in its player record. Mod rumble requests are only recorded here,
// stamped with g_rumble_vblank.
int32_t g_jogcon_ffb;
int32_t g_jogcon_ffb_invert;

namespace {

const HostHapticCalls kSdlCalls = {
    psx_sdl_haptic_ready,          psx_sdl_open_haptic_from_gamepad, psx_sdl_close_haptic,
    psx_sdl_haptic_features,       psx_sdl_haptic_create_effect,     psx_sdl_haptic_update_effect,
    psx_sdl_haptic_run_effect,     psx_sdl_haptic_stop_effect,       psx_sdl_haptic_stop_effects,
};
const HostHapticCalls* s_calls = &kSdlCalls;

void play_cb(void* context, const PsxJogconFfb* command, uint32_t ms)
{
    ffb_play(static_cast<PlayerFfb*>(context), command, ms);
}
void stop_cb(void* context) { ffb_stop(static_cast<PlayerFfb*>(context)); }

// One effect kind: a non-zero value updates and runs it once, zero stops it.
void drive(PsxSdlHaptic* h, int id, const PsxHapticEffect& e, bool on)
{
    // A negative id means the effect was not created, so a device with only a spring ignores the
    // constant half of a command.
    if (id < 0) return;
    if (on) {
        // The effect runs only after a successful update; otherwise it would play with its earlier
        // force and length.
        if (s_calls->update_effect(h, id, &e)) s_calls->run_effect(h, id, 1);
    } else {
        s_calls->stop_effect(h, id);
    }
}

PlayerFfb* block_of(int player) { return player >= 0 && player <= 1 ? &g_players[player].ffb : nullptr; }

} // namespace

void host_haptic_calls_set(const HostHapticCalls* calls) { s_calls = calls ? calls : &kSdlCalls; }

bool psx_jogcon_haptic_open(PlayerFfb& block, PsxSdlGamepad* gamepad)
{
    // An earlier handle is forgotten here without being closed, so psx_jogcon_haptic_close has to
    // come first when one is open.
    block.haptic = nullptr;
    block.constant_id = block.spring_id = -1;
    if (!gamepad || !s_calls->ready()) return false;
    PsxSdlHaptic* h = s_calls->open_from_gamepad(gamepad);
    if (!h) return false;
    const uint32_t features = s_calls->features(h);
    if (features & PSX_HAPTIC_CONSTANT) {
        const PsxHapticEffect e = {PSX_HAPTIC_CONSTANT, kJogconEffectMs, 0, 0};
        block.constant_id = s_calls->create_effect(h, &e);
    }
    if (features & PSX_HAPTIC_SPRING) {
        const PsxHapticEffect e = {PSX_HAPTIC_SPRING, kJogconEffectMs, 0, 0};
        block.spring_id = s_calls->create_effect(h, &e);
    }
    // With neither effect the device is of no use: it is closed again and the block's handle stays
    // null, which turns later plays and stops into no-ops.
    if (block.constant_id < 0 && block.spring_id < 0) {
        s_calls->close(h);
        return false;
    }
    block.haptic = h;
    return true;
}

void psx_jogcon_haptic_close(PlayerFfb& block)
{
    if (block.haptic) {
        s_calls->stop_effects(block.haptic);
        s_calls->close(block.haptic);
    }
    block.haptic = nullptr;
    block.constant_id = block.spring_id = -1;
}

void psx_jogcon_haptic_backend(PsxJogconHapticBackend* out, PlayerFfb* block)
{
    if (out) *out = PsxJogconHapticBackend{block, play_cb, stop_cb};
}

void ffb_play(PlayerFfb* block, const PsxJogconFfb* command, uint32_t length_ms)
{
    if (!block || !block->haptic || !command) return;
    const PsxHapticEffect constant = {PSX_HAPTIC_CONSTANT, length_ms, command->constant, 0};
    // Both halves are driven for each command: {500, 0} runs the constant effect and stops the
    // spring, so one kind replaces the other.
    drive(block->haptic, block->constant_id, constant, command->constant != 0);
    const PsxHapticEffect spring = {PSX_HAPTIC_SPRING, length_ms, 0, command->spring};
    drive(block->haptic, block->spring_id, spring, command->spring != 0);
}

void ffb_stop(PlayerFfb* block)
{
    if (block && block->haptic) s_calls->stop_effects(block->haptic);
}

void jogcon_ffb_stop_playing(PlayerFfb& block)
{
    if (block.playing) {
        PsxJogconHapticBackend b;
        psx_jogcon_haptic_backend(&b, &block);
        b.stop(b.context);
    }
    // The levels are forgotten even when nothing was playing.
    block.last_constant = block.last_spring = 0;
    block.playing = 0;
}

void psx_jogcon_ffb_set_player_enabled(int on)
{
    const int32_t v = on ? 1 : 0;
    // An unchanged setting returns early, so neither the stop nor the message is repeated.
    if (v == g_jogcon_ffb) return;
    g_jogcon_ffb = v;
    if (!v)
        for (PlayerInput& p : g_players) jogcon_ffb_stop_playing(p.ffb);
    printf("kelvanite: EXPERIMENTAL JogCon wheel force feedback %s (player setting)\n", v ? "on" : "off");
}

int psx_jogcon_ffb_player_enabled(void) { return g_jogcon_ffb; }

int jogcon_frame_haptic_open(int player, int* has_constant, int* has_spring)
{
    if (has_constant) *has_constant = 0;
    if (has_spring) *has_spring = 0;
    PlayerFfb* b = block_of(player);
    if (!b || b->open_attempted) return 0;
    // Marked before the attempt, so a device that fails to open is not tried again until the mark
    // is cleared.
    b->open_attempted = 1;
    if (!psx_jogcon_haptic_open(*b, g_players[player].gamepad)) return 0;
    if (has_constant) *has_constant = b->constant_id >= 0;
    if (has_spring) *has_spring = b->spring_id >= 0;
    return 1;
}

void jogcon_frame_play(int player, int effect, int level, uint32_t ms)
{
    PlayerFfb* b = block_of(player);
    if (!b) return;
    // The clamp is symmetric: 40000 becomes 32767 and -40000 becomes -32767, so the sign can be
    // reversed without leaving int16_t.
    const int16_t v = (int16_t)(level < -32767 ? -32767 : level > 32767 ? 32767 : level);
    // An effect other than HOST_FFB_SPRING counts as a constant force. The half left at 0 makes
    // ffb_play stop that effect.
    const PsxJogconFfb command = effect == HOST_FFB_SPRING ? PsxJogconFfb{0, v} : PsxJogconFfb{v, 0};
    PsxJogconHapticBackend back;
    psx_jogcon_haptic_backend(&back, b);
    back.play(back.context, &command, ms);
    b->last_constant = command.constant;
    b->last_spring = command.spring;
    // This records the request, not the device's answer: the port counts as playing even if no
    // haptic device is open, and level 0 counts as stopped.
    b->playing = v != 0;
}

void jogcon_frame_stop(int player)
{
    PlayerFfb* b = block_of(player);
    if (!b) return;
    PsxJogconHapticBackend back;
    psx_jogcon_haptic_backend(&back, b);
    back.stop(back.context);
    b->last_constant = b->last_spring = 0;
    b->playing = 0;
}

extern "C" int psx_mod_set_host_rumble(uint32_t player, uint32_t on, uint32_t strength)
{
    if (player > 1) return 0;
    if (psx_netplay_active()) {
        // only the local player's own request counts, and never while resimulating
        if (host_netplay_neighbours()->netplay_resimulating()) return 1;
        // A dropped request still answers 1, so the result does not tell a mod which player is
        // local.
        if ((int)player != host_input_neighbours()->netplay_local_player()) return 1;
    }
    HostModRumble& r = g_mod_rumble[player];
    r.small_on = on ? 1 : 0;
    // The large motor takes the strength, capped so that 300 is stored as 255; the small one is
    // only on or off.
    r.large = (int32_t)(strength > 255 ? 255 : strength);
    r.active = 1;
    r.vblank = g_rumble_vblank;
    return 1;
}
