// VR pose to coprocessor view and transform. The runtime's axes have y up
// and z toward the viewer; the coprocessor's y down and z forward, hence the
// diag(1, -1, -1) change on both sides.
#include "gpu/vr_pose.h"

#include <math.h>

namespace {

// Diagonal of the axis change S. Multiplying by S on both sides just scales entry (i, j) by
// kSign[i] * kSign[j], so no further matrix product is needed.
constexpr double kSign[3] = {1.0, -1.0, -1.0};

bool finite_all(const double* v, int n)
{
    // A null vector counts as not finite, which is how the public functions turn down null inputs.
    if (!v) return false;
    for (int i = 0; i < n; i++)
        if (!isfinite(v[i])) return false;
    return true;
}

// Halves away from zero.
int32_t round_i32(double v) { return int32_t(llround(v)); }

// M = S * Ra^T * Rb * S
void relative(const double ra[9], const double rb[9], double m[9])
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            double sum = 0.0;
            // Both indices step down a column, which gives the transpose of ra without building
            // it. Since m is filled while ra and rb are still being read, it must not overlap
            // them.
            for (int k = 0; k < 3; k++) sum += ra[k * 3 + i] * rb[k * 3 + j];
            m[i * 3 + j] = kSign[i] * kSign[j] * sum;
        }
}

// T = u * S * R^T * (a - b); false when a component exceeds 65536.
bool offset(const double r[9], const double a[3], const double b[3], double u, double t[3])
{
    for (int i = 0; i < 3; i++) {
        double sum = 0.0;
        for (int k = 0; k < 3; k++) sum += r[k * 3 + i] * (a[k] - b[k]);
        // With no rotation, u = 1000 and a point 0.1 above b, the y component is -100, since y
        // points down here.
        t[i] = u * kSign[i] * sum;
        // Leaves t partly written on failure, so callers pass a local array and copy it out after
        // success.
        if (fabs(t[i]) > 65536.0) return false;
    }
    return true;
}

} // namespace

int vr_quat_matrix(const double q[4], double out[9])
{
    if (!out || !finite_all(q, 4)) return 0;
    const double n = (((0.0 + q[0] * q[0]) + q[1] * q[1]) + q[2] * q[2]) + q[3] * q[3];
    // Refuses the zero quaternion before the division below, yet tolerates drift: (0, 0, 0, 1.1)
    // has a squared norm of 1.21 and is normalised to the identity.
    if (n < 0.5 || n > 1.5) return 0;
    const double l = sqrt(n);
    const double x = q[0] / l, y = q[1] / l, z = q[2] / l, w = q[3] / l;
    const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - w * z),     2 * (x * z + w * y),
                         2 * (x * y + w * z),     1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
                         2 * (x * z - w * y),     2 * (y * z + w * x),     1 - 2 * (x * x + y * y)};
    for (int i = 0; i < 9; i++) out[i] = r[i];
    return 1;
}

// Works in locals and assigns the result as the last step, so each failing check leaves out as it
// was. The origin's inverse rotation is applied to both the eye's rotation and its offset, giving
// a view relative to the origin.
int vr_pose_to_view(const double origin_q[4], const double origin_p[3], const double eye_q[4],
                    const double eye_p[3], const double fov[4], double u, int32_t width, int32_t height,
                    PsxOpenXrView* out)
{
    if (!out) return 0;
    double ro[9], re[9];
    if (!vr_quat_matrix(origin_q, ro) || !vr_quat_matrix(eye_q, re)) return 0;
    if (!isfinite(u) || u < 1.0 || u > 65536.0 || height < 1 || height > 512 || width < 1 || width > 1024)
        return 0;
    if (!finite_all(origin_p, 3) || !finite_all(eye_p, 3) || !finite_all(fov, 4)) return 0;
    // Stays short of a quarter turn, about 1.5708, where the tangent runs off to infinity.
    for (int i = 0; i < 4; i++)
        if (!(fabs(fov[i]) < 1.56)) return 0;
    const double tl = tan(fov[0]), tr = tan(fov[1]), tu = tan(fov[2]), td = tan(fov[3]);
    // Right must exceed left and up must exceed down by a real amount, which keeps the divisors
    // below positive and the focal lengths bounded.
    if (!(tr - tl > 0.05) || !(tu - td > 0.05)) return 0;
    double m[9], t[3];
    relative(ro, re, m);
    if (!offset(ro, eye_p, origin_p, u, t)) return 0;
    const double fx = width / (tr - tl), fy = height / (tu - td);
    if (!isfinite(fx) || !isfinite(fy)) return 0;
    // The centre's shift from the middle of the picture. Tangents -1 and 1 at width 320 give fx
    // 160 and cx 0; tangents -1.2 and 0.8 give the same fx but cx 192 - 160 = 32.
    const double cx = -tl * fx - width / 2.0, cy = tu * fy - height / 2.0;
    // Keeps the 16.16 conversion inside 32 bits: 32767 * 65536 is just under 2^31. The focal
    // lengths fit as well, being at most about 1024 / 0.05 = 20480.
    if (fabs(cx) > 32767.0 || fabs(cy) > 32767.0) return 0;
    PsxOpenXrView v{};
    v.size = sizeof(PsxOpenXrView);
    for (int i = 0; i < 9; i++) {
        v.rotation[i] = m[i];
        // Twelve fraction bits, so 1.0 becomes 4096; the unrounded value is kept beside it.
        v.rotation_q12[i] = round_i32(m[i] * 4096.0);
    }
    for (int i = 0; i < 3; i++) {
        v.translation_f[i] = t[i];
        v.translation[i] = round_i32(t[i]);
    }
    v.pose_flag = 1;
    const double proj[4] = {fx, fy, cx, cy};
    for (int i = 0; i < 4; i++) v.projection_q16[i] = round_i32(proj[i] * 65536.0);
    v.projection_flag = 1;
    *out = v;
    return 1;
}

// Same mathematics as the view, with the reference in the origin's place, but the result stays in
// double precision and has no projection.
int vr_pose_to_transform(const double pose_q[4], const double pose_p[3], const double ref_q[4],
                         const double ref_p[3], double u, double out_rotation[9], double out_translation[3])
{
    if (!out_rotation || !out_translation) return 0;
    double rp[9], rr[9];
    if (!vr_quat_matrix(pose_q, rp) || !vr_quat_matrix(ref_q, rr)) return 0;
    if (!isfinite(u) || u < 1.0 || u > 65536.0 || !finite_all(pose_p, 3) || !finite_all(ref_p, 3)) return 0;
    double t[3], m[9];
    if (!offset(rr, pose_p, ref_p, u, t)) return 0;
    relative(rr, rp, m);
    // Copied after the last check that can fail, so a refusal leaves both outputs untouched.
    for (int i = 0; i < 9; i++) out_rotation[i] = m[i];
    for (int i = 0; i < 3; i++) out_translation[i] = t[i];
    return 1;
}
