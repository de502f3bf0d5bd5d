// Pose mathematics of the VR layer: runtime poses (metres, unit
// quaternions x y z w, view angles in radians left right up down) turned
// into what the geometry coprocessor works with. No state.
#pragma once
#include <stdint.h>

#include "gpu/vr_openxr.h"

// Row-major rotation of a quaternion; 0 when its squared norm is outside
// 0.5..1.5 or a component is not finite.
int vr_quat_matrix(const double q[4], double out[9]);

// One eye's view relative to the origin; 0 leaves out untouched.
int vr_pose_to_view(const double origin_q[4], const double origin_p[3], const double eye_q[4],
                    const double eye_p[3], const double fov_lrud[4], double units_per_metre, int32_t width,
                    int32_t height, PsxOpenXrView* out);

// A pose relative to a reference in coprocessor axes; 0 writes neither.
int vr_pose_to_transform(const double pose_q[4], const double pose_p[3], const double ref_q[4],
                         const double ref_p[3], double units_per_metre, double out_rotation[9],
                         double out_translation[3]);
