/* What native mod code may ask of the host's input: a presentation policy
   that decides per frame whether a port shows an analog or a digital pad,
   a fixed mode for a port, host rumble, gamepad shortcuts without Back, a
   read of a port's local sticks, and a local mouse policy through which
   the host mouse steers port 1's right stick. Plain C; records start with
   their size, and what a mod returns is checked before it is used.
   Players are 0 (first port) and 1 (second port). */
#ifndef PSX_MOD_INPUT_H
#define PSX_MOD_INPUT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What a presentation policy is asked each frame. Modes: 1 analog,
   2 digital. */
typedef struct VUDIvoControllerPolicyQuery {
    uint32_t struct_size; /* 48 */
    uint32_t player;      /* 1 or 2 */
    uint32_t port;        /* 0 or 1 */
    uint32_t base_mode;
    uint32_t current_mode;
    uint32_t stick_active; /* the left stick is out of its dead zone */
    uint32_t dpad_active;
    uint32_t buttons; /* active-low */
    uint32_t lx, ly, rx, ry;
} VUDIvoControllerPolicyQuery;

/* Returns the mode to present, 1 or 2; anything else keeps the base mode. */
typedef uint32_t (*VUDIvoControllerPolicyFn)(const VUDIvoControllerPolicyQuery* query);

int psx_mod_set_controller_presentation_policy(uint32_t player, VUDIvoControllerPolicyFn policy,
                                               uint32_t initial_mode, uint32_t config_capable);
int psx_mod_set_controller_mode_override(uint32_t player, uint32_t mode);

/* Rumbles the player's host gamepad; strength 0..255 (more is 255). The
   request lapses after 7 frames unless renewed. */
int psx_mod_set_host_rumble(uint32_t player, uint32_t on, uint32_t strength);
/* Lets shortcut `index` (0 rewind, 1 save-state menu, 2 fast forward,
   3 fast-forward toggle) fire on its single button without Back. */
int psx_mod_allow_direct_shortcut(uint32_t index);
/* Left X, left Y, right X, right Y from the player's local device; 1 when
   read, else 0 with four 0x80 bytes. */
int psx_mod_read_local_pad_sticks(uint32_t player, uint8_t out[4]);

/* ---- local mouse policy ---- */
enum {
    VUDIVO_MOUSE_HOLD_NONE = 0,
    VUDIVO_MOUSE_HOLD_RIGHT_BUTTON = 1,
    VUDIVO_MOUSE_HOLD_LEFT_ALT = 2,
};
enum {
    VUDIVO_MOUSE_EVENT_RESET = 0,
    VUDIVO_MOUSE_EVENT_CAPTURE = 1,
    VUDIVO_MOUSE_EVENT_MOTION = 2,
    VUDIVO_MOUSE_EVENT_HOLD_BEGIN = 3,
    VUDIVO_MOUSE_EVENT_HOLD_END = 4,
};

typedef struct VUDIvoMouseEvent {
    uint32_t struct_size; /* 32 */
    uint32_t kind;        /* VUDIVO_MOUSE_EVENT_* */
    uint64_t time_ns;     /* 0 for reset and hold end */
    double dx, dy;        /* motion only, in window units */
} VUDIvoMouseEvent;

typedef struct VUDIvoMouseSample {
    uint32_t struct_size; /* 16 */
    uint32_t active;      /* 1: x and y drive port 1's right stick */
    uint32_t x, y;        /* 0..255 */
} VUDIvoMouseSample;

typedef struct VUDIvoMousePolicy {
    uint32_t struct_size; /* 32 */
    uint32_t hold;        /* VUDIVO_MOUSE_HOLD_* */
    /* port 1's active-low buttons -> non-zero when the mouse may drive the pad */
    uint32_t (*allow_fn)(uint32_t buttons);
    void (*event_fn)(const VUDIvoMouseEvent* event);
    void (*sample_fn)(uint64_t now_ns, VUDIvoMouseSample* sample);
} VUDIvoMousePolicy;

int psx_mod_set_local_mouse_policy(const VUDIvoMousePolicy* policy);
int psx_mod_set_local_mouse_persistent_capture(uint32_t on);
int psx_mod_set_local_mouse_capture_across_transitions(uint32_t on);

#ifdef __cplusplus
}
static_assert(sizeof(VUDIvoControllerPolicyQuery) == 48, "policy query is 48 bytes");
static_assert(sizeof(VUDIvoMouseEvent) == 32, "mouse event is 32 bytes");
static_assert(sizeof(VUDIvoMouseSample) == 16, "mouse sample is 16 bytes");
static_assert(sizeof(VUDIvoMousePolicy) == 32, "mouse policy is 32 bytes");
#endif

#endif /* PSX_MOD_INPUT_H */
