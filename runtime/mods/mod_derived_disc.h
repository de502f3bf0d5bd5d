// Derived discs: a plan's VCDIFF delta turned into a whole disc image by the
// external xdelta3 decoder, checked by size and SHA-256 and kept in the
// "cache" folder of the mods root under the plan's fingerprint, so later
// starts with the same plan mount it without decoding again.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace KelvaniteV4 {

struct ModDerivedDiscSpec {
    std::filesystem::path patch;
    std::string patch_sha256;
    uint64_t output_size = 0;
    std::string output_sha256;
    std::string label; // the providing package, for the messages
};

// Builds or finds the derived image of the plan with `fingerprint` from the
// stock image (a cue sheet's first file, or the image itself) and writes its
// path to *out. Without a spec: true and an empty path. False with one
// sentence in *error; nothing half-written is left in the cache.
bool mod_materialize_derived_disc(const std::filesystem::path& mods_root, const std::string& fingerprint,
                                  const std::filesystem::path& stock_image, const ModDerivedDiscSpec* spec,
                                  std::filesystem::path* out, std::string* error);

// The decoder program: KELVANITE_XDELTA3 when set and not empty, else
// xdelta3 beside the mods root's folder, else the one on PATH; the path
// named in the missing-decoder message when none is found.
std::filesystem::path mod_derived_disc_decoder(const std::filesystem::path& mods_root, bool* found);

// Number of times the decoder was started in this process (tests read it).
uint64_t mod_derived_disc_decoder_runs();

} // namespace KelvaniteV4
