// Rotation blending of 4.12 matrices. An improper rotation (a mirrored
// model) is made proper by negating its third row so it can be a
// quaternion, and negated back after the blend.
#include "gpu/motion_rotation.h"

#include <math.h>

#include <algorithm>

#include "gpu/vr_pose.h"

namespace motion {
namespace {

constexpr double kOne = 4096.0;

struct Quat {
    double x, y, z, w;
};

// Computed in double because three products of 16-bit sized elements can exceed int32_t.
double row_dot(const int32_t r[9], int i, int j)
{
    return double(r[i * 3]) * r[j * 3] + double(r[i * 3 + 1]) * r[j * 3 + 1] + double(r[i * 3 + 2]) * r[j * 3 + 2];
}

// Negating one row flips the determinant's sign, and a proper matrix is copied unchanged.
void make_proper(const int32_t in[9], int32_t out[9])
{
    for (int i = 0; i < 9; i++) out[i] = i >= 6 && improper(in) ? -in[i] : in[i];
}

// Each branch divides by a value built from the largest quaternion component, which keeps s well
// away from zero. A half turn about x has diagonal 1, -1, -1: the trace is -1, so the second
// branch gives s = 4 and x = 1.
Quat to_quat(const int32_t r[9])
{
    double m[9];
    for (int i = 0; i < 9; i++) m[i] = r[i] / kOne;
    const double trace = m[0] + m[4] + m[8];
    Quat q;
    if (trace > 0) {
        const double s = sqrt(trace + 1.0) * 2.0;
        q = {(m[7] - m[5]) / s, (m[2] - m[6]) / s, (m[3] - m[1]) / s, s / 4};
    } else if (m[0] > m[4] && m[0] > m[8]) {
        const double s = sqrt(1.0 + m[0] - m[4] - m[8]) * 2.0;
        q = {s / 4, (m[1] + m[3]) / s, (m[2] + m[6]) / s, (m[7] - m[5]) / s};
    } else if (m[4] > m[8]) {
        const double s = sqrt(1.0 + m[4] - m[0] - m[8]) * 2.0;
        q = {(m[1] + m[3]) / s, s / 4, (m[5] + m[7]) / s, (m[2] - m[6]) / s};
    } else {
        const double s = sqrt(1.0 + m[8] - m[0] - m[4]) * 2.0;
        q = {(m[2] + m[6]) / s, (m[5] + m[7]) / s, s / 4, (m[3] - m[1]) / s};
    }
    // Input rows may be slightly off unit length, so the result is normalised before any acos or
    // slerp.
    const double n = sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

int32_t to_q12(double v)
{
    const double r = std::round(v * kOne);
    return int32_t(std::clamp(r, -32768.0, 32767.0));
}

void from_quat(const Quat& q, int32_t out[9])
{
    const double v[4] = {q.x, q.y, q.z, q.w};
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    vr_quat_matrix(v, m); // a slerp of unit quaternions is unit
    for (int i = 0; i < 9; i++) out[i] = to_q12(m[i]);
}

double quat_dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

} // namespace

// Tolerances are 4%: row lengths within 0.04 * 4096 = 163.84, and row dot products within 0.04 *
// 4096 * 4096 = 671088.64.
bool orthonormal(const int32_t r[9])
{
    for (int i = 0; i < 3; i++)
        if (fabs(sqrt(row_dot(r, i, i)) - kOne) > 163.84) return false;
    return fabs(row_dot(r, 0, 1)) <= 671088.64 && fabs(row_dot(r, 0, 2)) <= 671088.64 &&
           fabs(row_dot(r, 1, 2)) <= 671088.64;
}

// The sign of the determinant, expanded along the first row.
bool improper(const int32_t r[9])
{
    const double a = r[0], b = r[1], c = r[2], d = r[3], e = r[4], f = r[5], g = r[6], h = r[7], i = r[8];
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g) < 0;
}

// Radians. The absolute value is taken because q and -q are the same rotation, and min keeps
// rounding above 1 from making acos return NaN.
double angle_between(const int32_t a[9], const int32_t b[9])
{
    return 2.0 * acos(std::min(1.0, fabs(quat_dot(to_quat(a), to_quat(b)))));
}

int32_t lerp_round(int32_t a, int32_t b, double t)
{
    return int32_t(llround(a + (double(b) - a) * t));
}

// Returns true when out holds a blend, false when out is simply b because the two poses are too
// far apart. A max_angle of zero or less selects kPi.
bool blend_rotation(const int32_t a[9], const int32_t b[9], double t, double max_angle, int32_t out[9])
{
    const double limit = max_angle > 0 ? max_angle : kPi;
    if (orthonormal(a) && orthonormal(b)) {
        const bool ia = improper(a), ib = improper(b);
        // No continuous rotation joins a mirrored and an unmirrored matrix.
        if (ia != ib) {
            std::copy(b, b + 9, out);
            return false;
        }
        int32_t pa[9], pb[9];
        make_proper(a, pa);
        make_proper(b, pb);
        const Quat qa = to_quat(pa);
        Quat qb = to_quat(pb);
        double dot = quat_dot(qa, qb);
        // Flipping one sign keeps the rotation but takes the shorter arc.
        if (dot < 0) {
            qb = {-qb.x, -qb.y, -qb.z, -qb.w};
            dot = -dot;
        }
        const double angle = acos(std::min(1.0, dot));
        // The angle between quaternions is half the rotation: a 90 degree turn gives 45 here,
        // hence the doubling.
        if (2.0 * angle > limit) {
            std::copy(b, b + 9, out);
            return false;
        }
        double wa = 1.0 - t, wb = t;
        // Below this, sin(angle) nears zero and the linear weights are kept.
        if (angle > 1e-6) {
            wa = sin((1.0 - t) * angle) / sin(angle);
            wb = sin(t * angle) / sin(angle);
        }
        from_quat({wa * qa.x + wb * qb.x, wa * qa.y + wb * qb.y, wa * qa.z + wb * qb.z, wa * qa.w + wb * qb.w},
                  out);
        if (ia)
            for (int i = 6; i < 9; i++) out[i] = -out[i];
        return true;
    }
    // Matrices with scale or shear blend per element, unless one element moves by more than 1.0.
    for (int i = 0; i < 9; i++)
        if (fabs(double(b[i]) - a[i]) > kOne) {
            std::copy(b, b + 9, out);
            return false;
        }
    for (int i = 0; i < 9; i++) out[i] = lerp_round(a[i], b[i], t);
    return true;
}

} // namespace motion
