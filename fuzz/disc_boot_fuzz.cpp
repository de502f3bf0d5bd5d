// The console's way to a disc's boot executable, as the host follows it:
// the input is the image from sector 16 on (16 empty sectors go before it,
// so small inputs reach the volume descriptor), walked to SYSTEM.CNF, its
// BOOT lines and the path they name. Whatever the bytes, the walk ends;
// an executable it finds holds at least its header sector, has a name of
// an ISO 9660 identifier's length and a path the BOOT line can hold, and
// is found again the same way.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devices/disc/disc_boot_file.h"
#include "devices/disc/disc_iso_reader.h"
#include "fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScratch scratch("disc_boot_fuzz");
    const std::filesystem::path image = scratch.dir / "disc.iso";
    {
        std::ofstream out(image, std::ios::binary | std::ios::trunc);
        const std::vector<uint8_t> lead(16 * 2048, 0);
        out.write(reinterpret_cast<const char*>(lead.data()), std::streamsize(lead.size()));
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    PS1::ISOReader disc;
    if (!disc.Open(image.string())) return 0;
    KelvaniteV4::DiscBootFile file;
    const KelvaniteV4::DiscBootResult r = KelvaniteV4::find_disc_boot_file(disc, file);
    if (r != KelvaniteV4::DiscBootResult::found) return 0;
    if (file.size < 2048 || file.name.empty() || file.name.size() > 31 || file.path.empty() ||
        file.path.size() > KelvaniteV4::kBootPathMax) {
        fprintf(stderr, "disc boot: found %s (%s) at %u, %u bytes\n", file.path.c_str(), file.name.c_str(), file.lba,
                file.size);
        abort();
    }
    // the same disc, asked again, gives the same file
    KelvaniteV4::DiscBootFile again;
    if (KelvaniteV4::find_disc_boot_file(disc, again) != r || again.lba != file.lba || again.path != file.path) abort();
    return 0;
}
