// Small value helpers the model's units share.
#pragma once
#include <stdint.h>

#include <initializer_list>

namespace launcher_values {

inline int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline bool one_of(int32_t v, std::initializer_list<int32_t> set)
{
    for (int32_t s : set)
        if (v == s) return true;
    return false;
}

} // namespace launcher_values
