/* The pads on the two controller ports, seen from the host: plugging, the
   per-frame sample (PsxNetPad) that host input applies, immediate setters
   for start-up, the type change with its resets, the legacy configuration
   flag of the title, the motor levels the guest sent for rumble, the netplay
   canonical state, the inert multitap interface and the stick conversion.
   Port numbers above 1 are ignored by the setters and give neutral values
   from the getters. Emulation thread only. */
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

/* Sets the connected bit only. */
void sio_connect_pad(uint32_t port);

/* Applies one sample: buttons and sticks at once, NeGcon values or mouse
   motion by type, and a type request that the pad settles at its next idle
   byte (a pad whose analog mode the guest locked keeps its type). */
void psx_pad_apply_to_sio(uint32_t port, const PsxNetPad* sample);
/* The sample last applied to the port (neutral before the first); 0 for a
   bad port or a null out-pointer. */
int sio_pad_get_sample(uint32_t port, PsxNetPad* out);

/* Changes the port's type (PSX_PAD_TYPE_*) with the resets a change needs. */
void pad_commit_type(uint32_t port, uint32_t type);

/* Immediate type change (types above 4 become digital; a JogCon also
   answers configuration): cancels a pending request and stores the sticks. */
void sio_set_pad_type(uint32_t port, uint32_t type, uint8_t lx, uint8_t ly, uint8_t rx, uint8_t ry);
/* Immediate change to analog (1) or digital (0); cancels a pending request
   and stores the sticks. */
void sio_set_pad_analog(uint32_t port, int analog, uint8_t lx, uint8_t ly, uint8_t rx, uint8_t ry);
/* A type the pad takes at its next idle byte unless its analog lock holds. */
void sio_request_pad_type(uint32_t port, uint32_t type);
void sio_set_pad_state(uint16_t buttons); /* port 0 */
void sio_set_pad_state_slot(uint32_t port, uint16_t buttons);
void sio_set_pad_sticks(uint32_t port, uint8_t lx, uint8_t ly, uint8_t rx, uint8_t ry);
/* The NeGcon's three analog values in reply order. */
void sio_set_pad_negcon(uint32_t port, uint8_t a0, uint8_t a1, uint8_t a2);
/* Mouse motion and the button word (bit 10 left, bit 11 right, active low);
   only for a port whose type is the mouse. Motion the guest has not polled
   for a quarter of a second is dropped. */
void sio_set_pad_mouse(uint32_t port, int32_t dx, int32_t dy, uint16_t buttons);

/* The current type; 0 for a bad port. */
int sio_get_pad_analog(uint32_t port);
uint32_t sio_get_pad_buttons(void); /* port 0 */
/* 0xFFFFFFFF for a bad port. */
uint32_t sio_get_pad_buttons_slot(uint32_t port);
int sio_get_pad_mode_locked(uint32_t port);
/* Four stick bytes (0x80 each for a bad port). */
void sio_get_pad_sticks(uint32_t port, uint8_t out[4]);
/* Three NeGcon values (zeros for a bad port). */
void sio_get_pad_negcon(uint32_t port, uint8_t out[3]);
/* Unreported mouse motion; each out-pointer optional. */
void sio_get_pad_mouse(uint32_t port, int32_t* dx, int32_t* dy);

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

/* Both ports in the same known state on every netplay peer: the pad
   exchange reset, a pad that is the active device dropped, each port a
   connected digital pad with nothing pressed, centred sticks, no rumble,
   no pending request, configuration supported and unlocked. */
void sio_netplay_canonicalize_session_pads(void);

/* No multitap exists: these keep the interface and answer "none". The
   multitap-analog flag is stored and read back. */
void sio_set_multitap(int on);
int sio_get_multitap(void);
void sio_set_multitap_port(int port);
int sio_get_multitap_port(void);
int sio_pad_on_multitap(uint32_t port);
int sio_set_multitap_analog(int flag);
int sio_get_multitap_analog(void);

/* An SDL stick position (signed 16-bit axes) as the console's analog byte
   pair: radial deadzone keeping the direction, the rest of the range
   rescaled so the smallest deflection reported is the anti-deadzone, 0x80
   centre. */
void psx_stick_to_dualshock(int16_t x, int16_t y, int32_t deadzone, int32_t anti_deadzone, uint8_t* out_x,
                            uint8_t* out_y);

#ifdef __cplusplus
}
#endif
