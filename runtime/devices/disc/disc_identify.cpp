// Disc identification: resolve the chosen path, take the table of contents,
// then inspect the data through the CHD reader or the data file directly.
#include "devices/disc/disc_identify.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <vector>

#include "config/host_paths.h"
#include "core/crc32.h"
#include "devices/disc/disc_cue.h"
#include "devices/disc/disc_iso_reader.h"
#include "devices/disc/disc_sector.h"

namespace fs = std::filesystem;

namespace KelvaniteV4 {

namespace {

constexpr size_t kScanBytes = 16u * 1024 * 1024;
constexpr uint32_t kScanSectors = 8192;
constexpr size_t kCrcPiece = 1024 * 1024;

std::string volume_of(const uint8_t* pvd)
{
    std::string v(reinterpret_cast<const char*>(pvd + 40), 32);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
    return v;
}

bool contains(const std::vector<uint8_t>& hay, const std::string& needle)
{
    if (needle.empty() || needle.size() > hay.size()) return false;
    const uint8_t* end = hay.data() + hay.size();
    const uint8_t* at = std::search(hay.data(), end, needle.begin(), needle.end());
    return at != end;
}

void serial_test(DiscIdentity& id, const std::string& expected, const std::vector<uint8_t>& bytes)
{
    std::string needle = expected;
    for (char& c : needle)
        if (c >= 'a' && c <= 'z') c = (char)(c - 32);
    std::string alternate = needle;
    if (needle.size() == 10 && needle[4] == '-')
        alternate = needle.substr(0, 4) + "_" + needle.substr(5, 3) + "." + needle.substr(8, 2);
    id.expected_serial_found = contains(bytes, needle) || contains(bytes, alternate) ||
                               (!id.serial.empty() && id.serial == needle);
}

// The serial scan and region of both branches over the data read; an
// unreadable scan leaves `unreadable` as the verdict and tests nothing.
void scan_data(DiscIdentity& id, const std::string& expected, bool read_ok, const std::vector<uint8_t>& bytes,
               const char* unreadable)
{
    if (!read_ok) {
        id.error = unreadable;
    } else {
        if (id.serial.empty()) id.serial = scan_boot_serial(bytes.data(), bytes.size());
        if (id.expected_serial_given) serial_test(id, expected, bytes);
    }
    id.region = region_from_serial(id.serial.empty() ? expected : id.serial);
}

void finish_crc(DiscIdentity& id, uint32_t crc, uint32_t expected_crc)
{
    id.crc32 = crc;
    id.crc_computed = true;
    if (id.crc_check) id.crc_matches = id.crc32 == expected_crc;
}

// Netplay verdict at the end of either branch: the expectation when given,
// else a disc whose image and table of contents both failed is refused.
void netplay_verdict(DiscIdentity& id, const NetplayDiscExpect* expect, bool image_failed)
{
    if (expect)
        apply_netplay_disc_expect(id, *expect);
    else if (image_failed && !id.toc_opened)
        id.netplay_ok = false;
}

// The CHD data track through the reader.
void identify_chd(DiscIdentity& id, const DiscPathResolution& res, const std::string& expected,
                  uint32_t expected_crc, bool compute_crc, const NetplayDiscExpect* expect)
{
    PS1::ISOReader reader;
    if (!reader.Open(path_utf8(res.mount_path))) {
        id.error = PS1::ISOReader::CHDSupported() ? reader.LastError() : "CHD images are not supported in this build.";
        netplay_verdict(id, expect, true);
        return;
    }
    id.image_opened = true;
    uint8_t pvd[2048];
    const bool read = reader.ReadSector(16, pvd);
    if (!read || !PS1::disc_is_pvd(pvd)) {
        id.error = "No ISO9660 CD001 header was found in the CHD data track.";
        if (!read) id.error += " " + reader.LastError();
        id.region = region_from_serial(expected);
        netplay_verdict(id, expect, false);
        return;
    }
    id.iso_header = true;
    id.volume_id = volume_of(pvd);

    const uint32_t count = reader.GetSectorCount();
    const uint32_t n = count < kScanSectors ? count : kScanSectors;
    std::vector<uint8_t> buf((size_t)n * 2048, 0);
    bool scanned = true;
    for (uint32_t i = 0; i < n && scanned; i++) scanned = reader.ReadSector(i, buf.data() + (size_t)i * 2048);
    const std::string unscanned = "The CHD header is present, but its data track could not be scanned. " +
                                  reader.LastError();
    scan_data(id, expected, scanned, buf, unscanned.c_str());

    if (compute_crc) {
        uint32_t crc = 0xFFFFFFFFu;
        uint8_t raw[2352];
        bool ok = true;
        for (uint32_t i = 0; i < count && ok; i++) {
            ok = reader.ReadRawSector(i, raw);
            if (ok) crc = crc32_update(crc, raw, sizeof raw);
        }
        if (!ok) {
            id.crc_computed = false;
            id.error = "The CHD opened, but a raw sector could not be decoded. " + reader.LastError();
        } else {
            finish_crc(id, count ? ~crc : 0, expected_crc);
        }
    }
    netplay_verdict(id, expect, false);
}

// Reads exactly `n` bytes at `offset`; false on a failed seek or short read.
bool read_at(std::ifstream& in, uint64_t offset, uint8_t* out, size_t n)
{
    in.clear();
    in.seekg((std::streamoff)offset);
    if (!in) return false;
    in.read(reinterpret_cast<char*>(out), (std::streamsize)n);
    const bool ok = in.gcount() == (std::streamsize)n;
    in.clear();
    return ok;
}

// Sector 16 of a raw image (its user data after the Mode 1 header or the
// Mode 2 subheader) or of a 2048-byte image.
bool find_pvd(std::ifstream& in, uint64_t size, uint8_t* pvd)
{
    if (size > 39703) {
        uint8_t raw[24 + 2048];
        if (read_at(in, 16u * 2352, raw, sizeof raw)) {
            const uint8_t* data = raw + (raw[15] == 1 ? 16 : 24);
            if (PS1::disc_is_pvd(data)) {
                std::memcpy(pvd, data, 2048);
                return true;
            }
        }
    }
    return size > 34815 && read_at(in, 16u * 2048, pvd, 2048) && PS1::disc_is_pvd(pvd);
}

void identify_file(DiscIdentity& id, const DiscPathResolution& res, const std::string& expected,
                   uint32_t expected_crc, bool compute_crc, const NetplayDiscExpect* expect)
{
    std::ifstream in;
    // A cue sheet left as the data path resolved to no image: its text is not disc data.
    if (!path_has_extension_ci(res.data_path, ".cue") && disc_is_regular_file(res.data_path))
        in.open(res.data_path, std::ios::binary);
    if (!in.is_open()) {
        id.error = !res.note.empty() ? res.note : "Could not open the disc image or its CUE-referenced BIN file.";
        netplay_verdict(id, expect, true);
        return;
    }
    id.image_opened = true;
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    const uint64_t size = end > 0 ? (uint64_t)end : 0;

    uint8_t pvd[2048];
    if (!find_pvd(in, size, pvd)) {
        id.error = "No ISO9660 CD001 header was found at the standard PS1 disc locations.";
        id.region = region_from_serial(expected);
        if (expect) apply_netplay_disc_expect(id, *expect);
        return;
    }
    id.iso_header = true;
    id.volume_id = volume_of(pvd);

    const size_t len = size < kScanBytes ? (size_t)size : kScanBytes;
    std::vector<uint8_t> buf(len, 0);
    scan_data(id, expected, read_at(in, 0, buf.data(), len), buf,
              "The ISO header is present, but the image could not be scanned.");

    if (compute_crc) {
        std::vector<uint8_t> piece(kCrcPiece);
        uint32_t crc = 0xFFFFFFFFu;
        in.clear();
        in.seekg(0);
        while (in) {
            in.read(reinterpret_cast<char*>(piece.data()), (std::streamsize)piece.size());
            const std::streamsize got = in.gcount();
            if (got <= 0) break;
            crc = crc32_update(crc, piece.data(), (size_t)got);
        }
        finish_crc(id, ~crc, expected_crc);
    }
    if (expect) apply_netplay_disc_expect(id, *expect);
}

} // namespace

DiscIdentity identify_disc(const fs::path& image, const std::string& expected_serial, uint32_t expected_crc32,
                           bool check_crc, bool compute_crc, const NetplayDiscExpect* expect)
{
    DiscIdentity id;
    id.expected_serial_given = !expected_serial.empty();
    id.crc_check = check_crc;
    const DiscPathResolution res = resolve_disc_path(image);
    fill_toc_from_mount(id, res);
    if (!id.toc_opened) {
        // What the drive cannot mount is no disc, whatever bytes the data
        // file holds; the note of a cue sheet that cannot be used says why
        // better than the mount does.
        if (!res.note.empty() && !res.via_cue && !res.cue_fallback) id.error = res.note;
        netplay_verdict(id, expect, true);
        return id;
    }
    std::string ext = path_utf8(res.mount_path.extension());
    for (char& c : ext) c = (char)std::tolower((unsigned char)c);
    if (ext == ".chd")
        identify_chd(id, res, expected_serial, expected_crc32, compute_crc, expect);
    else
        identify_file(id, res, expected_serial, expected_crc32, compute_crc, expect);
    return id;
}

} // namespace KelvaniteV4
