// The steps that turn one selected patch into a guarded write and one
// selected overlay into its checked payload, and the verified-media loader
// they share with the resource step of resolution. Each runs for one
// package of one resolve call and appends to the plan's lists.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "mods/mod_resolution.h"

namespace KelvaniteV4 {

// (resource feature, resource id) -> loaded bytes, one per package.
using ModMediaCache = std::map<std::pair<std::string, std::string>, ModMediaBytes>;

// v + addend as the encoding's bytes (little-endian; the LUI/ORI pair as
// its two halves, high then low). False when v is no canonical integer,
// the sum overflows or does not fit.
bool encode_option_value(const std::string& text, int64_t addend, ModValueEncoding encoding,
                         std::vector<uint8_t>& bytes);

void patch_step(const ModPackage& package, const ModSelection& selection, const ModPatch& patch,
                std::vector<ModResolution::Write>& writes, std::vector<std::string>& errors);
void overlay_step(const ModPackage& package, const ModSelection& selection, const ModOverlay& overlay,
                  ModMediaCache& cache, std::vector<ModResolution::Overlay>& overlays,
                  std::vector<std::string>& errors);
bool load_verified_media(const ModPackage& package, const ModSelection& selection, const ModResource& resource,
                         ModMediaCache& cache, ModMediaBytes& bytes, std::string& message);

} // namespace KelvaniteV4
