// Table-of-contents text and fingerprint, and the netplay disc test.
#include "devices/disc/disc_toc.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "config/host_paths.h"
#include "core/psx_sha256.h"
#include "devices/disc/disc_file_check.h"
#include "devices/disc/disc_iso_reader.h"
#include "devices/disc/disc_sector.h"

namespace fs = std::filesystem;

namespace KelvaniteV4 {

namespace {

// Writes the high half of each byte first: 0xA5 becomes "a5", and a 32-byte digest becomes 64
// characters.
std::string hex_lower(const uint8_t* bytes, size_t n)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; i++) {
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 15]);
    }
    return out;
}

// An empty track table counts as one track, so the TOC text has a t=1 line even then, with the
// reader's zero answers in it.
int32_t toc_track_count(const PS1::ISOReader& reader)
{
    return reader.TrackCount() > 0 ? reader.TrackCount() : 1;
}

} // namespace

std::string disc_truncation_text(const PS1::ISOReader& reader)
{
    const uint32_t declared = reader.VolumeSectors(), held = reader.DataFileSectors();
    // Silent when there is no volume to compare with or the image holds enough. If 300000 sectors
    // are declared and 250000 held, the text is produced.
    if (declared == 0 || held >= declared) return {};
    const fs::path file = path_from_utf8(reader.DataFilePath());
    std::error_code ec;
    const uintmax_t bytes = fs::file_size(file, ec);
    std::string text = disc_quoted_name(file);
    // A failed size query only drops the byte count; the warning itself still stands.
    if (!ec) text += " (" + std::to_string(bytes) + " bytes)";
    return text + " holds " + std::to_string(held) + " sectors of the disc, but its ISO 9660 volume declares " +
           std::to_string(declared) + ": the image looks cut short, and reads past its end will fail.";
}

// The fingerprint is a hash of these exact bytes, so changing a field, its order or a line break
// changes it for every disc. One data track of 2000 sectors gives, after the version line,
// tracks=1, leadout=2000 and t=1,a=0,start=0,pregap=0, each ending in a newline.
std::string disc_toc_text(const PS1::ISOReader& reader)
{
    const int32_t tracks = toc_track_count(reader);
    std::string text = "kelvanite-toc-v1\n";
    text += "tracks=" + std::to_string(tracks) + "\n";
    text += "leadout=" + std::to_string(reader.GetSectorCount()) + "\n";
    for (int32_t t = 1; t <= tracks; t++) {
        text += "t=" + std::to_string(t) + ",a=" + (reader.TrackIsAudio(t) ? "1" : "0") +
                ",start=" + std::to_string(reader.TrackStartLBA(t)) +
                ",pregap=" + std::to_string(reader.TrackPregapLBA(t)) + "\n";
    }
    return text;
}

void fill_toc_from_mount(DiscIdentity& id, const DiscPathResolution& resolution)
{
    // Copied before the mount, so they describe the resolution even when opening fails.
    id.via_cue = resolution.via_cue;
    id.cue_fallback = resolution.cue_fallback;
    id.switched_to_cue = resolution.switched_to_cue;
    PS1::ISOReader reader;
    if (!reader.Open(path_utf8(resolution.mount_path))) {
        id.toc_opened = false;
        // An error recorded earlier is kept; otherwise the reader's own reason is preferred to the
        // general text.
        if (id.error.empty())
            id.error = !reader.LastError().empty()
                           ? reader.LastError()
                           : "Could not mount the disc image for TOC inspection (missing track FILE or unreadable cue).";
        return;
    }
    id.toc_opened = true;
    id.truncation = disc_truncation_text(reader);
    uint8_t pvd[2048];
    // Without a primary volume descriptor the serial is left untouched, but the track count,
    // lead-out and fingerprint are still filled in.
    if (reader.ReadSector(16, pvd) && PS1::disc_is_pvd(pvd)) {
        std::vector<uint8_t> cnf(4096, 0);
        // At most 4096 bytes are read, and the scan is given only the number that arrived.
        const uint64_t got = reader.ReadFile("SYSTEM.CNF", cnf.data(), cnf.size());
        id.serial = scan_boot_serial(cnf.data(), (size_t)got);
    }
    id.track_count = toc_track_count(reader);
    id.leadout_lba = reader.GetSectorCount();
    const std::string text = disc_toc_text(reader);
    uint8_t digest[32];
    psx_sha256_compute(text.data(), text.size(), digest);
    id.toc_fingerprint = hex_lower(digest, sizeof digest);
}

// The checks run from general to specific and stop at the first failure, so the message names the
// broadest problem. The TOC test comes first because the later ones compare values that only a
// successful mount fills in.
void apply_netplay_disc_expect(DiscIdentity& id, const NetplayDiscExpect& expect)
{
    id.netplay_ok = true;
    id.netplay_message.clear();
    char msg[160];
    if (!id.toc_opened) {
        id.netplay_ok = false;
        id.netplay_message = "Disc TOC could not be opened for netplay.";
        return;
    }
    // The sheet itself must be what was mounted; a bare image or a fallback from an unusable cue
    // fails.
    if (expect.require_cue && !(id.via_cue && !id.cue_fallback)) {
        id.netplay_ok = false;
        id.netplay_message =
            "Netplay requires the full .cue (with all track files), not a bare .bin / incomplete dump.";
        return;
    }
    // Zero means no track count is required.
    if (expect.required_tracks > 0 && expect.required_tracks != id.track_count) {
        std::snprintf(msg, sizeof msg,
                      "Disc has %d track(s); netplay requires %d (use the supported multi-track .cue dump).",
                      (int)id.track_count, (int)expect.required_tracks);
        id.netplay_ok = false;
        id.netplay_message = msg;
        return;
    }
    // A separate flag marks the requirement, so no lead-out value has to stand for "not set".
    if (expect.has_required_leadout && id.leadout_lba != expect.required_leadout_lba) {
        std::snprintf(msg, sizeof msg, "Disc lead-out LBA %u != required %u.", (unsigned)id.leadout_lba,
                      (unsigned)expect.required_leadout_lba);
        id.netplay_ok = false;
        id.netplay_message = msg;
        return;
    }
    // An empty expectation passes. The comparison is exact, so the expected text must use
    // lowercase hex as hex_lower writes it.
    if (expect.required_disc_fp.empty() || id.toc_fingerprint == expect.required_disc_fp) return;
    id.netplay_ok = false;
    id.netplay_message = "Disc TOC fingerprint does not match this build's required dump.";
}

} // namespace KelvaniteV4
