// The patched-ROM cache. The copy is published through a temporary and a
// rename, so a game never boots a half-written image.
#include "rom_patch_cache.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/crc32.h"
#include "ips_patch.h"
#include "launcher_read_file.h"
#include "platform/psx_files.h"
#include "core/psx_sha1.h"

namespace {

// Turns a source ROM and a patch file into a patched image in the cache folder and reports its
// path, SHA-1 and CRC-32. rom_patch_prepare checks the request, reads both files, patches in
// memory and compares the digest before it writes to disk, so a refusal up to that point leaves
// the cache as it was. The helpers build the cache name and record why a request was refused.
bool has(const char* s) { return s && *s; }

std::string sha1_hex(const void* data, size_t size)
{
    // Twenty digest bytes become 40 hex digits, so the text needs 41 with its terminator.
    uint8_t digest[20];
    char hex[41];
    deduzoui_sha1_compute(data, size, digest);
    deduzoui_sha1_hex(digest, hex);
    return hex;
}

// The ROM's extension when its file name has one of at most 12 characters
// (the dot included), else ".rom".
std::string extension(const std::string& rom)
{
    const size_t slash = rom.find_last_of("/\\");
    // The folders go first, so a dot in one is not taken for an extension: "/roms.d/game" gives
    // ".rom".
    const std::string name = slash == std::string::npos ? rom : rom.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.size() - dot > 12) return ".rom";
    return name.substr(dot);
}

int refuse(RomPatchPrepared* out, const char* why)
{
    snprintf(out->status, sizeof out->status, "%s", why);
    return 0;
}

}  // namespace

extern "C" int rom_patch_prepare(const RomPatchRequest* request, RomPatchPrepared* out)
{
    if (!out) return 0;
    // Clearing first means a refusal, which sets only the status, hands back empty path, sha1 and
    // crc32 texts.
    memset(out, 0, sizeof *out);
    if (!request || !request->rom_verified || !has(request->rom_path) || !has(request->rom_sha1))
        return refuse(out, "The source ROM must verify before applying a patch.");
    if (!has(request->patch_path) || !has(request->cache_dir))
        return refuse(out, "Patch file or cache directory is unavailable.");
    std::string rom, patch;
    if (!launcher::read_file(request->rom_path, rom) || !launcher::read_file(request->patch_path, patch))
        return refuse(out, "Could not read the source ROM or patch file.");
    uint8_t* image = nullptr;
    size_t size = 0;
    if (!rom_patch_apply(reinterpret_cast<const uint8_t*>(rom.data()), rom.size(),
                         reinterpret_cast<const uint8_t*>(patch.data()), patch.size(), &image, &size))
        return refuse(out, "Patch rejected: wrong source, invalid data, or checksum failure.");
    const std::string patched(reinterpret_cast<const char*>(image), size);
    // The image is this function's to free; the string copy lets that happen before the later
    // returns.
    free(image);
    const std::string image_sha1 = sha1_hex(patched.data(), patched.size());
    // An exact text comparison, so the letter case of expected_sha1 matters too.
    if (has(request->expected_sha1) && image_sha1 != request->expected_sha1)
        return refuse(out, "This executable was built for a different patch release.");

    std::string dir = request->cache_dir;
    const char last = dir.back();
    if (last != '/' && last != '\\') dir += "/";
    // With the patch's own digest in the name, an edited patch under the same file name gets a new
    // cache file.
    const std::string path = dir + request->rom_sha1 + "-" + sha1_hex(patch.data(), patch.size()) +
                             extension(request->rom_path);
    // out->path holds 511 characters and a terminator; a longer path would be cut and name another
    // file.
    if (path.size() > 511) return refuse(out, "The patched-ROM cache path is too long.");
    std::string why;
    if (!psx::atomic_write_file(path, patched, &why)) {
        // Only the start of the error text tells a failed rename from a failed write, so it must
        // match the writer's wording.
        const bool published = why.rfind("atomic replace failed", 0) == 0;
        fprintf(stderr, "[launcher] patched-ROM cache %s: %s\n", path.c_str(), why.c_str());
        return refuse(out, published ? "Could not publish the patched-ROM cache." : "Could not write the patched-ROM cache.");
    }
    snprintf(out->path, sizeof out->path, "%s", path.c_str());
    snprintf(out->sha1, sizeof out->sha1, "%s", image_sha1.c_str());
    snprintf(out->crc32, sizeof out->crc32, "%08x", crc32_compute(patched.data(), patched.size()));
    snprintf(out->status, sizeof out->status, "%s", "Patch prepared and checksum-verified.");
    return 1;
}
