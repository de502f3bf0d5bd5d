/* The records through which native mod code takes part in what a controller
   port presents to the game: a controller source that replaces a player's
   host pad with a state the mod computes, and a pad transform that rewrites
   a player's pad after it was sampled. Plain C; every record starts with its
   size, and what a mod returns is checked before it reaches the port.
   Players are 0 (first port) and 1 (second port). */
#ifndef PSX_MOD_PAD_H
#define PSX_MOD_PAD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A controller source's state: active-low buttons, stick bytes (0x80
   centre) that count only when `analog` is 1. */
typedef struct VUDIvoControllerState {
    uint32_t struct_size; /* 28 */
    uint32_t buttons;     /* 0..0xFFFF */
    uint32_t lx, ly, rx, ry; /* 0..255 */
    uint32_t analog;      /* 0 or 1 */
} VUDIvoControllerState;

/* Called at most once per player and frame with a neutral state to fill;
   a zero return delivers the neutral state. */
typedef uint32_t (*VUDIvoControllerSourceFn)(VUDIvoControllerState* state);

/* What a pad transform sees: the player's pad as sampled. */
typedef struct VUDIvoPadFrame {
    uint32_t struct_size; /* 44 */
    uint32_t player;      /* 0 or 1 */
    uint32_t buttons;
    uint32_t lx, ly, rx, ry; /* the pad's four axis bytes */
    uint32_t type;           /* the pad's type */
    uint32_t flags; /* VUDIVO_PAD_FRAME_* */
    uint32_t trigger_left, trigger_right; /* 0..255 */
} VUDIvoPadFrame;

#define VUDIVO_PAD_FRAME_HOST_GAMEPAD 0x1u  /* the port has an open host gamepad */
#define VUDIVO_PAD_FRAME_TRIGGER_LEFT 0x2u  /* trigger_left holds a value */
#define VUDIVO_PAD_FRAME_TRIGGER_RIGHT 0x4u /* trigger_right holds a value */
#define VUDIVO_PAD_FRAME_FROM_SOURCE 0x8u   /* a mod controller source supplied the pad */

/* What a pad transform hands back. A NeGcon (type 3) replies lx, negcon0,
   negcon1, negcon2. */
typedef struct VUDIvoPadOutput {
    uint32_t struct_size; /* 40 */
    uint32_t buttons;     /* 0..0xFFFF */
    uint32_t type;        /* 0..3, allowed by the descriptor */
    uint32_t lx, ly, rx, ry;
    uint32_t negcon0, negcon1, negcon2; /* all 0..255 */
} VUDIvoPadOutput;

/* Non-zero when `output` was filled; zero keeps the pad as it came. */
typedef uint32_t (*VUDIvoPadTransformFn)(const VUDIvoPadFrame* frame, VUDIvoPadOutput* output);

/* The descriptor a mod installs for a player's pad transform. */
typedef struct VUDIvoPadTransform {
    uint32_t struct_size;   /* 24 */
    uint32_t allowed_types; /* bit n allows output type n; 1..15 */
    uint32_t initial_type;  /* 0..3 and allowed */
    uint32_t reserved;
    VUDIvoPadTransformFn callback;
} VUDIvoPadTransform;

/* Installs (or, with null, removes) a player's controller source; removing
   one delivers one neutral, released state. 0 for players above 1. */
int psx_mod_set_controller_source(uint32_t player, VUDIvoControllerSourceFn source);
/* 0 when the player is above 1, no source is installed or the flag is not
   0 or 1. */
int psx_mod_set_controller_source_connected(uint32_t player, uint32_t connected);
/* Installs a copy of the descriptor (or, with null, removes the transform);
   a descriptor that fails its checks is refused with a message and changes
   nothing. */
int psx_mod_set_pad_transform(uint32_t player, const VUDIvoPadTransform* transform);

#ifdef __cplusplus
}
static_assert(sizeof(VUDIvoControllerState) == 28, "controller state is 28 bytes");
static_assert(sizeof(VUDIvoPadFrame) == 44, "pad frame is 44 bytes");
static_assert(sizeof(VUDIvoPadOutput) == 40, "pad output is 40 bytes");
static_assert(sizeof(VUDIvoPadTransform) == 24, "pad transform descriptor is 24 bytes");
#endif

#endif /* PSX_MOD_PAD_H */
