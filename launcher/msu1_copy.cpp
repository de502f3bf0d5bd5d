// The MSU-1 copy: patched in memory, published whole.
#include "msu1_copy.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "ips_patch.h"
#include "launcher_read_file.h"
#include "platform/psx_files.h"

namespace {

// Builds the patched copy's path and makes the copy. The ROM and the patch are read fully into
// memory, the patch is applied to a new buffer, and only a complete result is handed to the atomic
// write. The ROM itself is only read, and a copy already there is made anew on each call.
std::string copy_path(const std::string& rom)
{
    const size_t slash = rom.find_last_of("/\\");
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = rom.rfind('.');
    // A dot inside a folder name is no extension: "D:/my.roms/game" becomes
    // "D:/my.roms/game.msu1".
    if (dot == std::string::npos || dot < name) dot = rom.size();
    return rom.substr(0, dot) + ".msu1" + rom.substr(dot);
}

}  // namespace

extern "C" {

void launcher_msu1_copy_path(const char* rom_path, char* out, size_t out_size)
{
    if (!out || !out_size) return;
    snprintf(out, out_size, "%s", rom_path && *rom_path ? copy_path(rom_path).c_str() : "");
}

int launcher_msu1_copy(const char* rom_path, const char* patch_path, char* out, size_t out_size)
{
    // Emptied before any check, so a caller that sees 0 never finds an old path here.
    if (out && out_size) out[0] = 0;
    if (!rom_path || !*rom_path || !patch_path || !*patch_path) return 0;
    std::string rom, patch;
    if (!launcher::read_file(rom_path, rom) || !launcher::read_file(patch_path, patch)) return 0;
    uint8_t* image = nullptr;
    size_t size = 0;
    if (!ips_apply(reinterpret_cast<const uint8_t*>(rom.data()), rom.size(),
                   reinterpret_cast<const uint8_t*>(patch.data()), patch.size(), &image, &size)) {
        fprintf(stderr, "launcher: IPS patch failed (%s)\n", patch_path);
        return 0;
    }
    const std::string path = copy_path(rom_path);
    std::string why;
    const bool written = psx::atomic_write_file(path, image, size, &why);
    // Released before the result is tested, so the failure return doesn't leak it.
    free(image);
    if (!written) {
        fprintf(stderr, "launcher: cannot write %s (%s)\n", path.c_str(), why.c_str());
        return 0;
    }
    fprintf(stderr, "launcher: wrote MSU-1 patched ROM: %s\n", path.c_str());
    if (out && out_size) snprintf(out, out_size, "%s", path.c_str());
    return 1;
}

}  // extern "C"
