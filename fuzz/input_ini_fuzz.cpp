// input.ini as outside input: whatever the text, every source the maps end
// up with is a gamepad button 0..25 or an axis 0..5 of a known kind, the
// dead zone stays within 0..32767, and per-device maps are keyed by a
// non-empty lower-case GUID text.
#include <ctype.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "host/input/host_input_ini.h"
#include "host/input/host_input_map.h"

namespace {

void check_map(const PsxButtonMapArray& map)
{
    for (const PsxButtonMap& e : map)
        for (const HostPadSource& s : e.sources) {
            if (s.kind == HOST_SOURCE_BUTTON) {
                if (s.index < 0 || s.index >= PSX_GAMEPAD_BUTTON_COUNT) abort();
            } else if (s.kind == HOST_SOURCE_AXIS_POS || s.kind == HOST_SOURCE_AXIS_NEG) {
                if (s.index < 0 || s.index >= PSX_GAMEPAD_AXIS_COUNT) abort();
            } else {
                abort();
            }
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    host_input_map_reset();
    controller_deadzone = 3277;
    input_ini_apply(std::string(reinterpret_cast<const char*>(data), size));
    if (controller_deadzone < 0 || controller_deadzone > 32767) abort();
    check_map(controller_map);
    for (const auto& [guid, map] : controller_maps_by_guid) {
        if (guid.empty()) abort();
        for (char c : guid)
            if (isupper((unsigned char)c)) abort();
        check_map(map);
    }
    return 0;
}
