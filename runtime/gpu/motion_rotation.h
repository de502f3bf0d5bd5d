// Rotation arithmetic of motion blending over 4.12 matrices: the
// orthonormal and proper tests, quaternions, and the rotation blend.
#pragma once
#include <stdint.h>

namespace motion {

constexpr double kPi = 3.14159265358979323846;

bool orthonormal(const int32_t r[9]);
bool improper(const int32_t r[9]);
// The angle between two rotations, both orthonormal and proper.
double angle_between(const int32_t a[9], const int32_t b[9]);
// Blends rotation a to b at t; false leaves out = b.
bool blend_rotation(const int32_t a[9], const int32_t b[9], double t, double max_angle, int32_t out[9]);
int32_t lerp_round(int32_t a, int32_t b, double t);

} // namespace motion
