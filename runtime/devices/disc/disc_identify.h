// Disc identification: for the image the player chose, whether it opens,
// its ISO 9660 volume, boot serial and region, the expected-serial test, the
// CRC-32 of its data on request, the table-of-contents fingerprint, the
// netplay verdict, and one sentence for the player when something is wrong.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "devices/disc/disc_identity.h"
#include "devices/disc/disc_toc.h"

namespace KelvaniteV4 {

DiscIdentity identify_disc(const std::filesystem::path& image, const std::string& expected_serial,
                           uint32_t expected_crc32, bool check_crc, bool compute_crc,
                           const NetplayDiscExpect* expect);

} // namespace KelvaniteV4
