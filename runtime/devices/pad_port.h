/* The pads on the two controller ports, seen from the host: plugging, the
   per-frame sample (PsxNetPad) that host input applies, the type change with
   its resets, the legacy configuration flag of the title, and the motor
   levels the guest sent for rumble. Port numbers above 1 are ignored by the
   setters and give neutral values from the getters. Emulation thread only. */
#pragma once
#include <stdint.h>

#include "psx_net_pad.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Plug or unplug; unplugging zeroes the motor levels, the JogCon motor and
   steering and the mouse state. */
void sio_set_pad_connected(uint32_t port, int connected);
int sio_get_pad_connected(uint32_t port);
/* Whether the pad answers configuration commands; 0 also leaves
   configuration mode and stops both motors. */
void sio_set_pad_config_capable(uint32_t port, int capable);

/* Applies one sample: buttons and sticks at once, NeGcon values or mouse
   motion by type, and a type request that the pad settles at its next idle
   byte (a pad whose analog mode the guest locked keeps its type). */
void psx_pad_apply_to_sio(uint32_t port, const PsxNetPad* sample);
/* The sample last applied to the port (neutral before the first); 0 for a
   bad port or a null out-pointer. */
int sio_pad_get_sample(uint32_t port, PsxNetPad* out);

/* Changes the port's type (PSX_PAD_TYPE_*) with the resets a change needs. */
void pad_commit_type(uint32_t port, uint32_t type);
/* The current type; 0 for a bad port. */
int sio_get_pad_analog(uint32_t port);

/* Motor levels last received (zeros for an unplugged port); the JogCon's
   motor command and strength nibbles (zeros unless a plugged JogCon). Each
   out-pointer is optional. */
void sio_get_pad_rumble(uint32_t port, uint8_t* small_motor, uint8_t* large_motor);
void sio_get_pad_jogcon_motor(uint32_t port, uint8_t* command, uint8_t* strength);

/* Legacy pad configuration (title setting): configuration commands are
   answered without configuration mode. Setting it takes both pads out of
   configuration mode. */
void sio_set_legacy_cfg(int flag);
int sio_get_legacy_cfg(void);

#ifdef __cplusplus
}
#endif
