// A built-in plug-in that answers the guest's reads of chosen disc files
// from a resident pack: once a disc is in the drive it prepares a pack of
// the files its option "files" names (ISO 9660 paths, comma-separated), and
// at every VBlank hands a running double-speed ReadN the sector at its read
// position when the pack holds it. The drive takes only proven copies of
// the disc's own sectors, so the guest reads the same bytes, sooner.
// Activated only when a plan lists "kelvanite.resident_feed".
#pragma once

namespace KelvaniteV4 {

constexpr const char* kResidentFeedId = "kelvanite.resident_feed";

// Registers the VBlank callback (install time).
void mod_resident_feed_register();
void mod_resident_feed_activate();

} // namespace KelvaniteV4
