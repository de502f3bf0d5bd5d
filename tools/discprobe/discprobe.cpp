// psx_discprobe: resolves a disc image the way start-up does and prints its
// tracks (or why it cannot be mounted), volume identifier, boot serial,
// region and table-of-contents fingerprint, and warns when it is cut short;
// with --crc also the CRC-32 of its data.
//   psx_discprobe [--crc] <image>
// Exit status: 0 identified, 1 the image could not be opened, 2 usage.
#include <cstdio>
#include <cstring>
#include <string>

#include "config/host_paths.h"
#include "devices/disc/disc_cue.h"
#include "devices/disc/disc_identify.h"
#include "devices/disc/disc_iso_reader.h"
#include "devices/disc/disc_paths.h"

using namespace KelvaniteV4;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: psx_discprobe [--crc] <image (.cue, .bin, .img, .iso, .car, .chd)>\n");
    return 2;
}

void print_tracks(const DiscPathResolution& res)
{
    PS1::ISOReader reader;
    if (!reader.Open(path_utf8(res.mount_path))) {
        std::printf("not mounted: %s\n", reader.LastError().c_str());
        return;
    }
    std::printf("tracks: %d, lead-out %u\n", reader.TrackCount(), reader.GetSectorCount());
    for (const PS1::CDTrack& t : reader.Tracks())
        std::printf("  track %02d  %-5s  start %-8u pregap %u\n", t.number, t.audio ? "audio" : "data", t.start_lba,
                    t.pregap_lba);
}

} // namespace

int main(int argc, char** argv)
{
    bool crc = false;
    const char* image = nullptr;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--crc") == 0)
            crc = true;
        else if (!image && argv[i][0] != '-')
            image = argv[i];
        else
            return usage();
    }
    if (!image) return usage();

    const DiscPathResolution res = resolve_disc_path(path_from_utf8(image));
    std::printf("image: %s\n", path_utf8(res.requested).c_str());
    std::printf("mounted: %s%s\n", path_utf8(res.mount_path).c_str(),
                res.via_cue ? " (cue sheet)" : (res.cue_fallback ? " (cue fallback)" : ""));
    if (!res.note.empty()) std::printf("note: %s\n", res.note.c_str());
    print_tracks(res);

    const DiscIdentity id = identify_disc(res.requested, "", 0, false, crc, nullptr);
    std::printf("volume: %s\n", id.volume_id.c_str());
    std::printf("serial: %s\n", id.serial.empty() ? "(none)" : id.serial.c_str());
    std::printf("region: %s\n", id.region.empty() ? "(unknown)" : id.region.c_str());
    if (id.toc_opened) std::printf("toc: %s\n", id.toc_fingerprint.c_str());
    if (id.crc_computed) std::printf("crc32: %08X\n", id.crc32);
    if (!id.error.empty()) std::fprintf(stderr, "psx_discprobe: %s\n", id.error.c_str());
    if (!id.truncation.empty()) std::fprintf(stderr, "psx_discprobe: warning: %s\n", id.truncation.c_str());
    return id.image_opened || id.toc_opened ? 0 : 1;
}
