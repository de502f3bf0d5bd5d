// Shared set-up of the host-input tests on virtual SDL gamepads: a fresh
// controller port, both ports' host records, the default map and no mod
// sources, transforms or policies; everything closed again afterwards.
#pragma once
#include <gtest/gtest.h>

#include "devices/cards/memcard_files.h"
#include "devices/pads/pad_ext.h"
#include "devices/pads/pad_port.h"
#include "devices/sio/sio.h"
#include "host/input/frame_input.h"
#include "host/input/host_input_install.h"
#include "host/input/host_input_map.h"
#include "host/input/host_pad_sampling.h"
#include "host/input/host_players.h"
#include "host/input/virtual_pads.h"

namespace hostinput {

constexpr uint16_t kCross = 0x4000, kCircle = 0x2000, kL2 = 0x0100, kStart = 0x0008, kLeft = 0x0080;

class HostInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        memcard_init_slots(nullptr, nullptr);
        sio_init();
        host_players_reset();
        host_input_map_reset();
        controller_deadzone = 3277;
        host_input_game_start_reset();
        frame_input_reset();
        // A source or transform an earlier test removed still owes its port
        // one release: deliver it here, not in this test's first sample.
        mod_controller_source_begin_frame();
        for (uint32_t p = 0; p < 2; p++) {
            VUDIvoControllerState s{};
            mod_controller_source_sample(p, &s, nullptr);
            const VUDIvoPadFrame frame{};
            VUDIvoPadOutput out{};
            mod_pad_transform_run(p, &frame, nullptr, &out);
        }
        mod_controller_source_begin_frame();
    }
    void TearDown() override
    {
        host_input_game_start_reset();
        host_input_uninstall();
        host_players_reset();
        host_pad_sampling_reset();
    }
    // Port `port` on a gamepad (mode 1 analog, 2 digital), announced.
    void gamepad_port(int port, int mode = 1, const char* device = "auto")
    {
        set_player_device(g_players[port], device, mode);
        refresh_player_devices();
    }
    PsxNetPad sampled(int port)
    {
        psxtest::VirtualPads::update();
        sample_pad_into_sio();
        PsxNetPad s{};
        sio_pad_get_sample((uint32_t)port, &s);
        return s;
    }
    psxtest::VirtualPads pads_;
};

} // namespace hostinput
