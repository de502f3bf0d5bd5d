// The inspection server's scripted input: the port overrides (pad word,
// pad type, connection, sticks, triggers), the host pad layer, a timed
// route of port-1 pad words and the turbo flag, with the getters that
// publish them. The pad sampling does not read them; the getters count the
// frame budgets down, so callers see a held word last exactly its frames.
// Emulation thread only.
#pragma once

#include <stdint.h>

extern "C" {

#define DEBUG_INPUT_ROUTE_MAX 4096

// Port 1's word (-1 none): the route's current step while one plays, else
// the single override; each call counts one frame.
int32_t debug_server_get_input_override(void);
int32_t debug_server_get_input_override_port2(void);
// 1 with lx, ly, rx, ry in the bytes of *packed (lowest first) when the
// stick override is on; *packed untouched otherwise.
int debug_server_get_axis_override(uint32_t *packed);
// 1 with every non-null out filled when the host layer is on.
int debug_server_get_host_pad(uint16_t *buttons, uint32_t *axes, uint8_t *lt, uint8_t *rt);
int32_t debug_server_get_pad_type_override(void);
int32_t debug_server_get_pad_connected_override(uint32_t port);
// 1 with both values written when the trigger override is on.
int debug_server_get_trigger_override(int32_t *lt, int32_t *rt);
int debug_server_turbo_enabled(void);

// PSX_DEBUG_INITIAL_PAD_TYPE at server start: 0, 1 or 2 arms the cold-boot
// override of port 1 (that type, nothing pressed, centred sticks).
void debug_input_arm_from_env(void);
// Everything back to its initial value (tests).
void debug_input_reset(void);

}  // extern "C"
