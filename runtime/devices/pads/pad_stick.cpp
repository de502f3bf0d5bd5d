// An SDL stick position as the console's analog byte pair: a radial
// deadzone that keeps the stick's direction, and the remaining range
// rescaled so that the smallest deflection reported is the anti-deadzone.
#include <cmath>

#include "devices/pads/pad_port.h"

namespace {

constexpr double kAxisMax = 32767.0;

uint8_t axis_byte(double v)
{
    double r = std::round(v); // half away from zero
    if (r < -32768.0) r = -32768.0;
    if (r > 32767.0) r = 32767.0;
    return (uint8_t)(((int32_t)r + 32768) >> 8);
}

}  // namespace

extern "C" void psx_stick_to_dualshock(int16_t x, int16_t y, int32_t deadzone, int32_t anti_deadzone,
                                       uint8_t* out_x, uint8_t* out_y)
{
    uint8_t bx = 0x80, by = 0x80;
    const double dz = deadzone < 0 ? 0.0 : (double)deadzone;
    const double len = std::sqrt((double)x * x + (double)y * y);
    if (deadzone < 32767 && len > dz) {
        const double m = len < kAxisMax ? len : kAxisMax;
        double t = (m - dz) / (kAxisMax - dz);
        t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
        const double a = anti_deadzone < 0 ? 0.0 : anti_deadzone > 32767 ? kAxisMax : (double)anti_deadzone;
        const double scale = (a + (kAxisMax - a) * t) / len;
        bx = axis_byte(x * scale);
        by = axis_byte(y * scale);
    }
    if (out_x) *out_x = bx;
    if (out_y) *out_y = by;
}
