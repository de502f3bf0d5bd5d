// Per-frame cost of host input on two virtual SDL gamepads (SDL's dummy
// video driver): SDL's gamepad update, one sampling of both ports into the
// controller port, and one device refresh (what a gamepad hot-plug costs
// the frame).
#include <SDL.h>
#include <stdlib.h>

#include <cstdio>

#include "bench_cpu.h"
#include "devices/cards/memcard_files.h"
#include "devices/sio/sio.h"
#include "host/input/host_input_map.h"
#include "host/input/host_pad_sampling.h"
#include "host/input/host_players.h"
#include "platform/psx_sdl_events.h"
#include "platform/psx_sdl_gamepad.h"

namespace {

void attach_virtual_pad()
{
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = 6;
    d.nbuttons = 15;
    d.name = "Bench Pad";
    SDL_JoystickAttachVirtualEx(&d);
}

} // namespace

int main()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    char err[256];
    if (!psx_sdl_gamepad_init(err, sizeof err)) {
        std::fprintf(stderr, "bench_host_input: %s\n", err);
        return 1;
    }
    memcard_init_slots(nullptr, nullptr);
    sio_init();
    attach_virtual_pad();
    attach_virtual_pad();
    for (PlayerInput& p : g_players) set_player_device(p, "auto", 1);
    refresh_player_devices();

    const double update = bench_best_ns(200000, [](uint32_t) { psx_sdl_update_gamepads(); });
    std::printf("host_input_sdl_gamepad_update %.1f ns/frame\n", update);
    const double sample = bench_best_ns(200000, [](uint32_t) { sample_pad_into_sio(); });
    std::printf("host_input_sample_two_gamepads %.1f ns/frame\n", sample);
    const double refresh = bench_best_ns(20000, [](uint32_t) { refresh_player_devices(); });
    std::printf("host_input_refresh_two_gamepads %.1f ns/call\n", refresh);

    host_players_reset();
    host_pad_sampling_reset();
    psx_sdl_gamepad_quit();
    return 0;
}
