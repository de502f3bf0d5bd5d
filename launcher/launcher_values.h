// Small value helpers the model's units share.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string.h>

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

// The text cut to size - 1 bytes and terminated; null gives "". The text
// may overlap the output.
inline void copy_cut(char* out, size_t size, const char* text)
{
    size_t n = text ? strlen(text) : 0;
    if (n > size - 1) n = size - 1;
    if (n) memmove(out, text, n);
    out[n] = 0;
}

// A text into a fixed field, cut to it and terminated.
template <size_t N> inline void put(char (&dst)[N], const char* text) { copy_cut(dst, N, text); }

} // namespace launcher_values
