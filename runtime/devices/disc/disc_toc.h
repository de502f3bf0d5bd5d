// The table-of-contents fingerprint (SHA-256 of a fixed text describing the
// track layout) and the netplay expectation a title can place on its disc.
#pragma once
#include <cstdint>
#include <string>

#include "devices/disc/disc_identity.h"
#include "devices/disc/disc_paths.h"

namespace PS1 {
class ISOReader;
}

namespace KelvaniteV4 {

// Filled from the title's [netplay] keys; absent when it sets none.
struct NetplayDiscExpect {
    bool require_cue = false;
    int32_t required_tracks = 0; // 0 or less: no requirement
    bool has_required_leadout = false;
    uint32_t required_leadout_lba = 0;
    std::string required_disc_fp; // empty: no fingerprint test
};

// The "kelvanite-toc-v1" text of a mounted reader's track layout.
std::string disc_toc_text(const PS1::ISOReader& reader);

// The warning for an image that holds fewer sectors than its ISO 9660
// volume declares, naming its data file and both sizes; empty otherwise.
std::string disc_truncation_text(const PS1::ISOReader& reader);

// Mounts the resolved image once: the resolution flags, the track layout and
// its fingerprint, the boot serial from SYSTEM.CNF and the truncation
// warning; a failed mount sets `error` (the reader's reason) unless an
// earlier text stands.
void fill_toc_from_mount(DiscIdentity& identity, const DiscPathResolution& resolution);

// Sets netplay_ok / netplay_message; the first failing check is reported.
void apply_netplay_disc_expect(DiscIdentity& identity, const NetplayDiscExpect& expect);

} // namespace KelvaniteV4
