// Donor disc images made in memory: a volume of 2048-byte sectors with a
// primary volume descriptor at sector 16, and the same volume as raw
// 2352-byte sectors (mode 2 by default) that a cue sheet can follow with
// an audio track. Shared by the loader's tests and its fuzz seeds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace donorfix {

constexpr size_t kUser = 2048, kRaw = 2352;

inline std::vector<uint8_t> user_volume(uint32_t sectors, uint32_t le_size, uint32_t be_size)
{
    std::vector<uint8_t> v(size_t(sectors) * kUser);
    for (size_t i = 0; i < v.size(); i++)
        v[i] = uint8_t(i / kUser * 7 + i * 13);
    uint8_t* pvd = v.data() + 16 * kUser;
    std::fill(pvd, pvd + kUser, 0);
    pvd[0] = 1;
    std::copy_n("CD001", 5, pvd + 1);
    pvd[6] = 1;
    for (int i = 0; i < 4; i++) {
        pvd[80 + i] = uint8_t(le_size >> (8 * i));
        pvd[84 + i] = uint8_t(be_size >> (8 * (3 - i)));
    }
    pvd[128] = 0x00;
    pvd[129] = 0x08;
    pvd[130] = 0x08;
    pvd[131] = 0x00;
    return v;
}

// Each user sector wrapped in a raw sector of `mode` (1: data at 16, 2:
// at 24 with a form 2 sub-header on odd sectors). `extra` raw sectors of
// audio follow.
inline std::vector<uint8_t> raw_image(const std::vector<uint8_t>& user, uint8_t mode, uint32_t extra = 0)
{
    const size_t n = user.size() / kUser;
    std::vector<uint8_t> raw((n + extra) * kRaw, 0);
    for (size_t s = 0; s < n; s++) {
        uint8_t* r = raw.data() + s * kRaw;
        std::fill(r + 1, r + 11, 0xFF);
        r[15] = mode;
        if (mode == 2 && (s & 1))
            r[18] = r[22] = 0x20; // form 2
        std::copy_n(user.data() + s * kUser, kUser, r + (mode == 1 ? 16 : 24));
    }
    for (size_t i = n * kRaw; i < raw.size(); i++)
        raw[i] = uint8_t(i * 31);
    return raw;
}

} // namespace donorfix
