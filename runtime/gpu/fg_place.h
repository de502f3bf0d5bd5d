// Vertex placement of frame generation: where every vertex of a frame list
// is drawn at an in-between time t, from the camera fit against the other
// real frame (t = 0 is that reference frame, t = 1 the list itself), and
// the same interpolated camera motion as a transform for shaders that
// reproject whole pictures. Pure computation on caller-owned arrays.
#pragma once
#include "gpu/fg_cam.h"

#ifdef __cplusplus
extern "C" {
#endif

// Strips that open between a view's border and geometry that touched it.
typedef struct FgEdgeGap {
    float left, top, right, bottom;
} FgEdgeGap;

// out_x, out_y: 3 floats per primitive (3 * primitive + vertex). edges,
// when not null, holds FG_MAX_VIEWS records, one per view. Writes
// fit->clamped and fit->guessed.
void fg_cam_place(const FgPrimList* list, FgCamFit* fit, const FgVertexPlace* places, double t, float* out_x,
                  float* out_y, FgEdgeGap* edges);
// m (row-major 3x3) and c take a camera-space position of the fit's later
// list to time t; 0 for a missing fit or a view out of range.
int fg_view_affine(const FgCamFit* fit, int view, double t, float m[9], float c[3]);
// The same from the reference (earlier) list.
int fg_view_affine_older(const FgCamFit* fit, int view, double t, float m[9], float c[3]);

#ifdef __cplusplus
}
#endif
