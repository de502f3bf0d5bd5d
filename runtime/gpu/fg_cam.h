// Camera fit of frame generation: per view (one distinct draw area), the
// rigid camera motion between two real frames, estimated robustly from the
// vertices the geometry coprocessor projected in both, and the record of
// how every vertex of the later frame is to be placed at an in-between
// time. Pure computation on caller-owned data; work arrays live per call.
#pragma once
#include <stdint.h>

#include "gpu/fg_prims.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { FG_MAX_VIEWS = 4 };

// Placement kinds of FgVertexPlace.kind.
enum {
    FG_PLACE_UNCHANGED = 0,  // drawn where it is
    FG_PLACE_CAMERA = 1,     // follows its view's camera motion
    FG_PLACE_OBJECT = 2,     // follows its own motion from old x, y, z
    FG_PLACE_NEIGHBOUR = 3,  // borrows the motion of placed geometry around it
};

typedef struct FgCamParams {
    int32_t iterations;       // random 3-point samples per view
    float tol_px;             // inlier tolerance, screen pixels
    float min_inlier_frac;    // inliers needed as a fraction of the pairs
    uint32_t min_pairs;       // pairs and inliers a view needs; size that fails the fit
    float max_angle;          // largest accepted rotation, radians
    float max_shift;          // largest translation over the median depth
    float object_radius;      // own-motion radius over depth of a moving object
    int32_t partial;          // drop failed views instead of failing the fit
    int32_t reproject;        // copied into the fit: the small-view rule
} FgCamParams;

typedef struct FgView {
    int32_t key;  // view_key of the view
    uint32_t items;
    uint32_t pairs;
    uint32_t inliers;
    int32_t ok;
    float area[4];
    double q[4];  // unit quaternion w, x, y, z with w >= 0
    double t[3];
    const char* why;
} FgView;

typedef struct FgCamFit {
    int32_t ok;
    int32_t reproject;
    const char* why;
    uint32_t views;
    uint32_t prims;
    uint32_t place_camera, place_object, place_neighbour, place_unchanged;
    uint32_t clamped;  // written by the placement
    uint32_t guessed;  // written by the placement
    FgView view[FG_MAX_VIEWS];
} FgCamFit;

typedef struct FgVertexPlace {
    uint8_t kind;
    int8_t view;  // -1 = none
    uint8_t matched;
    uint8_t spare;
    float old_x, old_y, old_z;  // list-A position of an object vertex
} FgVertexPlace;

void fg_cam_defaults(FgCamParams* params);
// Unit quaternion (w, x, y, z) to its row-major rotation matrix.
void q_to_m(const double q[4], double m[9]);
// list_a is time 0, list_b (whose vertices are placed) time 1; places holds
// 3 records per primitive of list_b. 1 when fit->ok.
int fg_cam_fit(const FgPrimList* list_a, const FgPrimList* list_b, const FgCamParams* params, FgCamFit* fit,
               FgVertexPlace* places);

#ifdef __cplusplus
}
static_assert(sizeof(FgVertexPlace) == 16, "FgVertexPlace is a 16-byte record");
#endif
