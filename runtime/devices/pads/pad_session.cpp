// Pad state that does not come from the host's devices: the canonical state
// netplay peers start from, and the multitap interface, which is kept while
// no multitap exists (every seat is a plain port).
#include <cstring>

#include "devices/pads/pad_internal.h"
#include "devices/pads/pad_port.h"
#include "devices/sio/sio_internal.h"

namespace {

uint8_t sio_multitap_analog_hack;

}  // namespace

extern "C" {

void sio_netplay_canonicalize_session_pads(void)
{
    pad_reset_exchange();
    pad_active_logical = 0;
    selected_slot = 0;
    std::memset(pad_response, 0, sizeof pad_response);
    if (active_device == 1) active_device = 0; // a card keeps its transfer
    for (uint32_t port = 0; port < kPadPorts; ++port) {
        pad_connected |= (uint8_t)(1u << port);
        pad_commit_type(port, 0);
        pad_buttons[port] = 0xFFFF;
        std::memset(pad_stick[port], 0x80, 4);
        std::memset(pad_rumble_map[port], 0xFF, 6);
        pad_rumble_small[port] = pad_rumble_large[port] = 0;
        pad_type_req[port] = -1;
        pad_supports_config[port] = 1;
        pad_in_config[port] = 0;
        analog_mode_locked[port] = 0;
        pad_analog_device[port] = 1;
    }
}

void sio_set_multitap(int) {}
int sio_get_multitap(void) { return 0; }
void sio_set_multitap_port(int) {}
int sio_get_multitap_port(void) { return 0; }
int sio_pad_on_multitap(uint32_t) { return 0; }

int sio_set_multitap_analog(int flag)
{
    sio_multitap_analog_hack = flag != 0;
    return sio_multitap_analog_hack;
}

int sio_get_multitap_analog(void) { return sio_multitap_analog_hack; }

}  // extern "C"
