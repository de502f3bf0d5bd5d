// Byte patterns of CD sectors shared by the disc image units.
#pragma once
#include <cstdint>
#include <cstring>

namespace PS1 {

// The 12-byte sync pattern that starts every raw data sector.
inline bool disc_has_sync(const uint8_t* bytes)
{
    static const uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    return std::memcmp(bytes, kSync, sizeof kSync) == 0;
}

// A primary volume descriptor: type 1, "CD001", version 1.
inline bool disc_is_pvd(const uint8_t* sector)
{
    return sector[0] == 1 && std::memcmp(sector + 1, "CD001", 5) == 0 && sector[6] == 1;
}

} // namespace PS1
