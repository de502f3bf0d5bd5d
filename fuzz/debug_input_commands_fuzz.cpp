// The scripted-input commands on any request line: whatever the members
// say, the overrides the getters publish stay inside their ranges, a held
// word with a frame budget runs out, and the route never holds more steps
// than its table.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "diagnostics/debug_cmd_io_families.h"
#include "diagnostics/debug_input_override.h"
#include "diagnostics/debug_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const size_t n = size > DEBUG_REQUEST_MAX ? DEBUG_REQUEST_MAX : size;
    char line[DEBUG_REQUEST_MAX + 1];
    memcpy(line, data, n);
    line[n] = 0;
    debug_input_reset();
    // no command runs, so the replies go nowhere
    handle_press(0, line);
    // a word held for a budget of frames is gone once it is used
    const int frames = json_get_int(line, "frames", 2);
    if (frames > 0 && frames < 64) {
        for (int i = 0; i < 64; i++) {
            (void)debug_server_get_input_override();
            (void)debug_server_get_input_override_port2();
        }
        if (debug_server_get_input_override() != -1 || debug_server_get_input_override_port2() != -1) abort();
    }
    handle_set_input(0, line);
    handle_input_route_append(0, line);
    handle_input_route_start(0, line);
    handle_turbo(0, line);

    const int32_t type = debug_server_get_pad_type_override();
    if (type < -1 || type > 2) abort();
    for (uint32_t port = 0; port < 3; port++) {
        const int32_t c = debug_server_get_pad_connected_override(port);
        if (c < -1 || c > 1 || (port == 2 && c != -1)) abort();
    }
    int32_t lt = 0, rt = 0;
    if (debug_server_get_trigger_override(&lt, &rt) && (lt < 0 || lt > 255 || rt < 0 || rt > 255)) abort();
    const int32_t p2 = debug_server_get_input_override_port2();
    if (p2 < -1 || p2 > 0xFFFF) abort();
    handle_input_route_clear(0, line);
    debug_input_reset();
    return 0;
}
