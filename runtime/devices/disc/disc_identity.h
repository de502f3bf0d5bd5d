// The judgement of one disc image (boot serial, region, CRC-32, track layout,
// table-of-contents fingerprint, netplay verdict) and the two text rules that
// give a disc its identity: the boot serial and the region of a serial.
#pragma once
#include <cstdint>
#include <cstddef>
#include <string>

namespace KelvaniteV4 {

struct DiscIdentity {
    bool image_opened = false;
    bool iso_header = false;
    std::string volume_id;         // trailing spaces and tabs removed
    std::string serial;            // "ABCD-12345" or empty
    std::string region;            // "NTSC-U", "PAL", "NTSC-J" or empty
    bool expected_serial_given = false;
    bool expected_serial_found = false;
    bool crc_computed = false;
    uint32_t crc32 = 0;
    bool crc_check = false;
    bool crc_matches = false;
    bool via_cue = false;
    bool cue_fallback = false;
    bool switched_to_cue = false;
    bool toc_opened = false;
    int32_t track_count = 0;
    uint32_t leadout_lba = 0;
    std::string toc_fingerprint;   // 64 lower-case hex digits
    bool netplay_ok = true;
    std::string netplay_message;   // UTF-8
    std::string error;             // UTF-8 verdict text of the last problem met
    // A warning, naming the file and both sizes, when the image holds fewer
    // sectors than its ISO 9660 volume declares (a dump cut short); empty
    // when it is whole or has no volume.
    std::string truncation;
};

// The serial named by the first "cdrom:" boot line in `bytes` whose file
// name has four letters and five digits ("ABCD-12345"); empty when none.
std::string scan_boot_serial(const uint8_t* bytes, size_t size);

// "NTSC-U", "PAL" or "NTSC-J" from the serial's first four characters (any
// case); empty for an unknown prefix.
std::string region_from_serial(const std::string& serial);

} // namespace KelvaniteV4
