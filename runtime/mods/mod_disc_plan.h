// The disc side of a committed mod plan as plain data: the guarded disc
// writes and the overlays in plan order, the plan's fingerprint for the
// messages, and the disc the plan was made for. Positions are absolute bytes
// of one view: disc_raw counts LBA * 2352 + offset, disc_user LBA * 2048 +
// offset.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "mods/mod_package.h"

namespace KelvaniteV4 {

struct ModDiscField {
    uint32_t offset = 0; // from the write's position
    std::vector<uint8_t> bytes;
};

// main_exe writes go to guest RAM at the boot entry; the disc ones to the
// drive's sectors.
struct ModDiscWrite {
    ModPatchTarget target = ModPatchTarget::disc_raw;
    uint64_t position = 0;
    std::vector<uint8_t> expected; // the guard
    std::vector<uint8_t> replace;  // unused when there are fields
    std::vector<ModDiscField> fields;
};

struct ModDiscOverlay {
    ModPatchTarget target = ModPatchTarget::disc_raw;
    uint64_t position = 0;
    std::vector<uint8_t> payload;
    std::string expected_sha256; // of the stock bytes it covers; empty: unchecked
    std::string package, feature;
};

struct ModDiscPlan {
    std::string fingerprint;
    // the image the plan was measured on (the derived disc when it has one):
    // the patches apply only while that disc is in the drive
    std::string disc_path;
    std::vector<ModDiscWrite> writes;
    std::vector<ModDiscOverlay> overlays;
};

} // namespace KelvaniteV4
