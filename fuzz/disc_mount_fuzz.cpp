// A cue sheet mounted with its track files, as the drive mounts a disc: any
// text as the sheet, the track files it names made in its folder, then the
// drive-side disc walked (tracks, sector counts, user, raw and CD audio
// reads). A refused sheet says why; a mounted one reports tracks 1 to N
// that start inside the disc, in order, and reads every sector it counts
// and none past it.
//
// Input: the cue text, a NUL, then per track file one size byte (sectors in
// the low six bits, a short last sector with bit 6, 2048-byte sectors with
// bit 7), then the bytes the files are filled with, in turn.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "devices/disc/disc_cue.h"
#include "devices/disc/disc_drive_io.h"
#include "devices/disc/disc_identify.h"
#include "devices/disc/disc_iso_reader.h"
#include "fuzz_scratch.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxFiles = 4;

void check_drive_side(IsoDisc* disc, const PS1::ISOReader& reader)
{
    const uint32_t count = iso_sector_count(disc);
    const int tracks = iso_track_count(disc);
    if (tracks < 1 || tracks > 99 || count != reader.GetSectorCount()) abort();
    uint32_t last_start = 0;
    for (int t = 1; t <= tracks; ++t) {
        if (reader.Tracks()[size_t(t - 1)].number != t) abort();
        const uint32_t start = iso_track_start_lba(disc, t), pregap = iso_track_pregap_lba(disc, t);
        if (pregap > start || start < last_start || (count > 0 && start >= count)) abort();
        last_start = start;
    }
    static uint8_t a[2352], b[2352];
    std::vector<uint32_t> lbas = {0, 16, count ? count - 1 : 0};
    for (int t = 1; t <= tracks; ++t) {
        lbas.push_back(iso_track_start_lba(disc, t));
        lbas.push_back(iso_track_pregap_lba(disc, t));
    }
    for (uint32_t lba : lbas) {
        if (lba >= count) continue;
        // every counted sector reads; the raw form without ECC is the same bytes on a .bin
        if (!iso_read_sector(disc, int32_t(lba), a, sizeof a)) abort();
        const int raw = iso_read_raw_sector(disc, int32_t(lba), a, sizeof a);
        if (raw != iso_read_raw_sector_no_ecc(disc, int32_t(lba), b, sizeof b)) abort();
        if (raw && memcmp(a, b, sizeof a) != 0) abort();
        iso_read_cdda_sector(disc, int32_t(lba), a, sizeof a);
    }
    if (iso_read_sector(disc, int32_t(count), a, sizeof a) || iso_read_raw_sector(disc, int32_t(count), a, sizeof a))
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScratch scratch("disc_mount_fuzz");
    const uint8_t* nul = static_cast<const uint8_t*>(memchr(data, 0, size));
    const size_t cue_size = nul ? size_t(nul - data) : size;
    const uint8_t* rest = nul ? nul + 1 : data + size;
    size_t rest_size = size_t(data + size - rest);

    // a fresh folder holding only this input's files
    const fs::path dir = scratch.dir / "disc";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directory(dir, ec);
    const std::string text(reinterpret_cast<const char*>(data), cue_size);
    std::istringstream in(text);
    const KelvaniteV4::CueSheet sheet = KelvaniteV4::parse_cue_sheet_stream(in, dir);
    const size_t files = sheet.files.size() < kMaxFiles ? sheet.files.size() : kMaxFiles;
    const size_t sizes = rest_size < files ? rest_size : files;
    const uint8_t* fill = rest + sizes;
    const size_t fill_size = rest_size - sizes;
    size_t at = 0;
    for (size_t i = 0; i < sizes; ++i) {
        const fs::path& p = sheet.files[i].path;
        if (p.empty() || p.parent_path() != dir || fs::exists(p, ec)) continue;
        const uint8_t s = rest[i];
        const size_t sector = (s & 0x80) ? 2048 : 2352;
        std::vector<uint8_t> bytes(size_t(s & 0x3F) * sector + ((s & 0x40) ? sector / 2 : 0), 0);
        for (uint8_t& b : bytes)
            if (fill_size) b = fill[at++ % fill_size];
        if (bytes.size() >= 12 && sector == 2352) {  // raw files start with the sync pattern
            bytes[0] = bytes[11] = 0;
            memset(&bytes[1], 0xFF, 10);
        }
        // a name the file system refuses (too long, say) just leaves the file missing
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const fs::path cue = scratch.write("disc/game.cue", data, cue_size);

    PS1::ISOReader reader;
    const bool opened = reader.Open(cue.string());
    if (!opened && reader.LastError().empty()) abort();
    if (opened && !sheet.error.empty()) abort();
    IsoDisc* disc = iso_open(cue.string().c_str());
    if ((disc != nullptr) != opened) abort();
    if (disc) {
        check_drive_side(disc, reader);
        iso_close(disc);
    }
    const KelvaniteV4::DiscIdentity id = KelvaniteV4::identify_disc(cue, "", 0, false, false, nullptr);
    if (!id.image_opened && id.error.empty()) abort();
    return 0;
}
