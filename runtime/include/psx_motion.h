/* Motion capture for in-between frames, offered to native mods: once per
   guest frame a mod records the guest values that drive the picture
   (matrices, vectors, angles, words), the library pairs each with the same
   value of the previous frame, and during an interpolation pass writes the
   blend back into guest RAM before the game draws. Rotations blend as
   rotations (quaternion slerp), not element by element. */
#ifndef PSX_MOTION_H
#define PSX_MOTION_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The console's 32-byte matrix: 4.12 rotation row by row, translation. */
typedef struct PSXMatrix {
    int16_t m[9];
    int16_t pad;
    int32_t t[3];
} PSXMatrix;

enum {
    PSX_MOTION_MATRIX = 1,      /* rotation and translation */
    PSX_MOTION_TRANSLATION = 2, /* a matrix; only its translation is written back */
    PSX_MOTION_VEC32 = 3,       /* 3 words */
    PSX_MOTION_VEC16 = 4,       /* 3 halfwords */
    PSX_MOTION_ANGLES = 5,      /* 3 halfwords of 12-bit angles, 4096 a turn */
    PSX_MOTION_WORD = 6,
    PSX_MOTION_ROTATION = 7, /* 9 halfwords */
};

typedef struct PSXMotionSet PSXMotionSet;

/* Pairing tolerances: distance per frame (0 or less: none) and angle in
   radians (0 or less: the default). */
typedef struct PSXMotionTolerance {
    double distance;
    double angle;
} PSXMotionTolerance;

typedef struct PSXMotionStats {
    uint32_t entries, pairs, rejected, unmatched, gap;
} PSXMotionStats;

PSXMotionSet* psx_motion_set_create(uint32_t capacity);
void psx_motion_set_destroy(PSXMotionSet* set);
void psx_motion_invalidate(PSXMotionSet* set);
void psx_motion_begin(PSXMotionSet* set, uint32_t frame);
int psx_motion_track(PSXMotionSet* set, uint8_t kind, uint32_t address, uint32_t tag);
/* tolerances and stats may be null; returns the pair count */
uint32_t psx_motion_prepare(PSXMotionSet* set, const PSXMotionTolerance* tolerances, PSXMotionStats* stats);
void psx_motion_apply(PSXMotionSet* set, double t);
/* out: a PSXMatrix for kinds 1, 2, 7, else three int32 (one for kind 6).
   1 blended, 0 the current value, -1 not tracked. */
int psx_motion_blend_at(PSXMotionSet* set, uint8_t kind, uint32_t address, double t, void* out);
/* 1 blended; 0 out is b. max_angle of 0 or less means pi. */
int psx_motion_blend_matrix(const PSXMatrix* a, const PSXMatrix* b, double t, double max_angle, PSXMatrix* out);
void psx_motion_read_matrix(uint32_t address, PSXMatrix* out);
void psx_motion_write_matrix(uint32_t address, const PSXMatrix* m, int with_rotation);
/* FNV-1a over the twelve bytes of a, b, c, least significant first. */
uint32_t psx_motion_identity(uint32_t a, uint32_t b, uint32_t c);

#ifdef __cplusplus
}
#endif

#endif /* PSX_MOTION_H */
