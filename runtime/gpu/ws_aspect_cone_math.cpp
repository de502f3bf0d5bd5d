// The angular forms of widening: a half-angle whose tangent grows by
// (160 + extra) / 160, and a point inside a view cone whose horizontal
// opening grows by the same factor. Pure functions in double precision.
#include <math.h>

#include "gpu/ws_engine.h"

extern "C" {

int32_t psx_ws_widen_angle_q12(int32_t a, int32_t extra) {
    if (extra < 1 || a == 0) return a;
    if ((uint32_t)a > 1023u) return 1023;
    const double turn = 6.283185307179586 / 4096.0;  // one step of a 4096-step turn
    const double t = ((extra + 160.0) / 160.0) * tan(a * turn);
    const long c = lround(atan(t) / turn);
    return (int32_t)(c < 1 ? 1 : c > 1023 ? 1023 : c);
}

int psx_ws_aspect_cone_contains(int32_t x, int32_t z, int32_t y, int32_t fx, int32_t fz, int32_t fy, int32_t cos_q10,
                                int32_t extra) {
    if (cos_q10 < 1 || cos_q10 > 1023 || extra < 0) return 0;
    const double h = hypot((double)fx, (double)fz);
    if (h < 1.0) return 0;
    const double along = (double)fx * x + (double)fz * z;
    const double depth = (along + (double)fy * y) / 4096.0;
    if (depth <= 0.0) return 0;
    const double c = cos_q10 / 1024.0;
    const double half = sqrt((1.0 - c * c) / (c * c)) * depth;
    if (fabs((double)fy * along - h * h * y) / (4096.0 * h) > half) return 0;
    return fabs((double)fz * x - (double)fx * z) / h <= ((extra + 160.0) / 160.0) * half;
}

}  // extern "C"
