// Disc images: mount any bytes as a single image and walk it the way the
// host does (volume descriptor, directory listings, file lookups and reads,
// sector reads, identification). The first byte chooses the layout: odd
// puts the rest at sector 16 behind 16 empty sectors, so that small inputs
// reach the volume descriptor and the directories.
#include <stdint.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devices/disc/disc_identify.h"
#include "devices/disc/disc_iso_reader.h"
#include "fuzz_scratch.h"

namespace fs = std::filesystem;

namespace {

void walk(PS1::ISOReader& r)
{
    static std::vector<uint8_t> buf(64 * 1024);
    std::vector<PS1::ISOFileEntry> root = r.ListFiles("");
    int dirs = 0;
    for (const PS1::ISOFileEntry& e : root) {
        if (e.is_directory && dirs++ < 8) r.ListFiles(e.name);
        if (r.ReadFile(e.name, buf.data(), buf.size()) > buf.size()) abort();
    }
    PS1::ISOFileEntry entry;
    r.FindFile("SYSTEM.CNF", entry);
    r.FindFile("MOVIES/INTRO.STR", entry);
    if (r.ReadFile("SYSTEM.CNF", buf.data(), 100) > 100) abort();
    uint8_t sector[2352];
    const uint32_t n = r.GetSectorCount();
    for (uint32_t i = 0; i < n && i < 40; i++) {
        r.ReadSector(i, sector);
        r.ReadRawSector(i, sector);
    }
    if (r.ReadSector(n, sector)) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScratch scratch("disc_fuzz");
    const fs::path image = scratch.dir / "disc.iso";
    {
        std::ofstream out(image, std::ios::binary | std::ios::trunc);
        if (size > 0 && (data[0] & 1)) {
            const std::vector<uint8_t> lead(16 * 2048, 0);
            out.write(reinterpret_cast<const char*>(lead.data()), (std::streamsize)lead.size());
        }
        if (size > 1) out.write(reinterpret_cast<const char*>(data + 1), (std::streamsize)(size - 1));
    }
    PS1::ISOReader r;
    if (r.Open(image.string())) walk(r);

    KelvaniteV4::NetplayDiscExpect expect;
    expect.required_tracks = 1;
    const KelvaniteV4::DiscIdentity id = KelvaniteV4::identify_disc(image, "SLUS-00001", 0, true, true, &expect);
    if (!id.serial.empty() && (id.serial.size() != 10 || id.serial[4] != '-')) abort();
    if (id.toc_opened && id.toc_fingerprint.size() != 64) abort();
    if (!id.image_opened && id.error.empty()) abort();
    return 0;
}
