// Image fingerprints, stock range digests and the raw file behind a cue sheet.
#include "mods/mod_image_digest.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <vector>

#include "config/host_paths.h"
#include "core/psx_sha256.h"
#include "devices/disc/disc_cue.h"
#include "devices/disc/disc_iso_reader.h"
#include "devices/disc/disc_paths.h"
#include "diagnostics/launch_timing.h"
#include "mods/psx_sha256_file.h"

using namespace KelvaniteV4;
namespace fs = std::filesystem;

namespace {

// Computes SHA-256 digests of whole disc images and of byte ranges within them, and finds the file
// a cue sheet names. CHD images are decoded sector by sector through the ISO reader, others are
// read straight from their file. mod_measured_disc_digest wraps mod_image_sha256 in a timing
// scope, and mod_disc_range_sha256 resolves a cue through mod_raw_image_path before it seeks. The
// digest is cleared first and written only once all bytes are hashed, so a failure leaves it
// empty. A null `error` drops the message.
void set(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

std::string utf8(const fs::path& p) { return KelvaniteV4::path_utf8(p); }

bool is_chd(const fs::path& p) { return KelvaniteV4::path_has_extension_ci(p, ".chd"); }

} // namespace

// Writes the high nibble of each byte first, in lower case: 0xA7 becomes "a7".
std::string mod_hex_digest(const uint8_t digest[32])
{
    static const char hex[] = "0123456789abcdef";
    std::string out(64, '0');
    for (int i = 0; i < 32; ++i) {
        out[size_t(2 * i)] = hex[digest[i] >> 4];
        out[size_t(2 * i + 1)] = hex[digest[i] & 15];
    }
    return out;
}

bool mod_image_sha256(const fs::path& image, std::string* digest, std::string* error)
{
    digest->clear();
    if (image.empty())
        return true;
    // The resolved mount path, not the path passed in, decides between the CHD branch and the
    // plain file branch.
    const KelvaniteV4::DiscPathResolution r = KelvaniteV4::resolve_disc_path(image);
    uint8_t out[32];
    if (is_chd(r.mount_path)) {
        PS1::ISOReader reader;
        if (!reader.Open(utf8(r.mount_path))) {
            set(error, "cannot decode image fingerprint: " + utf8(r.mount_path));
            return false;
        }
        PsxSha256Ctx ctx;
        psx_sha256_init(&ctx);
        // Holds one whole raw sector of 2352 bytes. The hash covers decoded sectors, so it does
        // not depend on how the CHD compressed them.
        std::vector<uint8_t> sector(2352);
        const uint32_t count = reader.GetSectorCount();
        for (uint32_t lba = 0; lba < count; ++lba) {
            if (!reader.ReadRawSector(lba, sector.data())) {
                set(error, "cannot finish decoding image fingerprint: " + utf8(r.mount_path));
                return false;
            }
            psx_sha256_update(&ctx, sector.data(), sector.size());
        }
        psx_sha256_final(&ctx, out);
    } else {
        // Falls back to the mount path when the resolver names no separate data file.
        const fs::path data = r.data_path.empty() ? r.mount_path : r.data_path;
        const PsxFileHashResult got = psx_sha256_file(data, out);
        if (got == PSX_FILE_HASH_NO_OPEN) {
            set(error, "cannot fingerprint image: " + utf8(data));
            return false;
        }
        if (got != PSX_FILE_HASH_OK) {
            set(error, "cannot finish fingerprinting image: " + utf8(data));
            return false;
        }
    }
    *digest = mod_hex_digest(out);
    return true;
}

bool mod_measured_disc_digest(const fs::path& image, std::string* digest, std::string* error)
{
    KelvaniteV4::HostLaunchTimingScope scope(KelvaniteV4::HOST_LAUNCH_DISC_HASH);
    // An empty path returns true here, so the scope is marked ok in that case too.
    const bool ok = mod_image_sha256(image, digest, error);
    if (ok)
        scope.mark_ok();
    return ok;
}

fs::path mod_raw_image_path(const fs::path& image, std::string* error)
{
    // Anything without the .cue extension comes back unchanged, without a check that it exists.
    if (!KelvaniteV4::path_has_extension_ci(image, ".cue"))
        return image;
    std::ifstream in(image, std::ios::binary);
    if (!in) {
        set(error, "cannot open disc CUE: " + utf8(image));
        return {};
    }
    std::string line;
    while (std::getline(in, line)) {
        size_t i = line.find_first_not_of(" \t");
        // Blank lines and lines with fewer than four characters left cannot hold the FILE keyword.
        if (i == std::string::npos || line.size() - i < 4)
            continue;
        std::string word = line.substr(i, 4);
        std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        if (word != "FILE")
            continue;
        i = line.find_first_not_of(" \t", i + 4);
        if (i == std::string::npos)
            continue;
        std::string name;
        // A quoted name runs to the next quote and may hold spaces: FILE "My Game.bin" BINARY
        // gives My Game.bin. A line with no closing quote is skipped and the search goes on.
        if (line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            if (close == std::string::npos)
                continue;
            name = line.substr(i + 1, close - i - 1);
        } else {
            // The sheet is opened in binary mode, so a CRLF line still ends in "\r", which must
            // not become part of the name.
            const size_t end = line.find_first_of(" \t\r", i);
            name = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
        }
        if (name.empty())
            continue;
        // The name is taken relative to the cue sheet's folder, though an absolute name replaces
        // that folder. Normalising works on the text alone and does not look at the disk.
        return (image.parent_path() / KelvaniteV4::path_from_utf8(name)).lexically_normal();
    }
    set(error, "disc CUE has no source file: " + utf8(image));
    return {};
}

// Walks the range in chunks that stay within one sector wherever sector layout matters, feeding
// each to a single hash. A zero length still opens the image, then gives the digest of no bytes.
bool mod_disc_range_sha256(const fs::path& image, ModPatchTarget view, uint64_t position, uint64_t length,
                           std::string* digest, std::string* error)
{
    digest->clear();
    const bool user = view == ModPatchTarget::disc_user;
    const uint64_t sector_bytes = user ? 2048 : 2352;
    PsxSha256Ctx ctx;
    psx_sha256_init(&ctx);
    std::vector<uint8_t> buf(2352);
    if (is_chd(image)) {
        PS1::ISOReader reader;
        if (!reader.Open(utf8(image))) {
            set(error, "cannot open stock CHD range: " + utf8(image));
            return false;
        }
        while (length) {
            const uint64_t lba = position / sector_bytes;
            // Compared at 64 bits before the casts below, so a huge position cannot wrap round to
            // a valid sector number.
            if (lba >= reader.GetSectorCount()) {
                set(error, "overlay expected range exceeds stock CHD");
                return false;
            }
            const bool ok = user ? reader.ReadSector(uint32_t(lba), buf.data())
                                 : reader.ReadRawSector(uint32_t(lba), buf.data());
            if (!ok) {
                set(error, "cannot decode stock CHD overlay range");
                return false;
            }
            // Only the first chunk can start inside a sector. In the user view, position 5000 with
            // length 3000 gives sector 2, offset 904 and 1144 bytes, then 1856 bytes from the
            // start of sector 3.
            const uint64_t at = position % sector_bytes;
            const uint64_t n = std::min(length, sector_bytes - at);
            psx_sha256_update(&ctx, buf.data() + at, size_t(n));
            position += n;
            length -= n;
        }
    } else {
        const fs::path file = mod_raw_image_path(image, error);
        if (file.empty())
            return false;
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            set(error, "cannot open stock image range: " + utf8(file));
            return false;
        }
        in.seekg(0, std::ios::end);
        const std::streamoff end = in.tellg();
        if (end < 0) {
            set(error, "cannot size stock image: " + utf8(file));
            return false;
        }
        const uint64_t size = uint64_t(end);
        bool raw = false;
        // Sector geometry matters only for the user view. In the raw view the position is already
        // the offset in the file.
        if (user && !PS1::ISOReader::FirstFileIsRaw(utf8(image), &raw)) {
            set(error, "cannot determine stock image sector geometry: " + utf8(image));
            return false;
        }
        while (length) {
            uint64_t offset = position;
            // Without sector headers to skip, the range is contiguous in the file and is read in
            // pieces of up to 2048 bytes, which fit `buf`.
            uint64_t step = std::min<uint64_t>(length, 2048);
            if (user && raw) {
                const uint64_t lba = position / 2048;
                const uint64_t at = position % 2048;
                // A chunk must end with its sector, because headers and check bytes separate its
                // user data from that of the next one.
                step = std::min(length, 2048 - at);
                // the mode byte says where the user data begins
                uint8_t mode = 0;
                in.clear();
                in.seekg(std::streamoff(lba * 2352 + 15));
                // The mode is byte 15 of the sector, so the file has to reach at least 16 bytes
                // into it.
                if (size < lba * 2352 + 16 || !in.read(reinterpret_cast<char*>(&mode), 1)) {
                    set(error, "overlay expected range exceeds stock image");
                    return false;
                }
                // User position 5000 in a Mode 2 image is sector 2, offset 904: 4704 + 24 + 904 =
                // 5632 in the file.
                offset = lba * 2352 + (mode == 2 ? 24 : 16) + at;
            }
            if (size < offset + step) {
                set(error, "overlay expected range exceeds stock image");
                return false;
            }
            in.clear();
            in.seekg(std::streamoff(offset));
            if (!in.read(reinterpret_cast<char*>(buf.data()), std::streamsize(step))) {
                set(error, "cannot read stock image overlay range");
                return false;
            }
            psx_sha256_update(&ctx, buf.data(), size_t(step));
            position += step;
            length -= step;
        }
    }
    uint8_t out[32];
    psx_sha256_final(&ctx, out);
    *digest = mod_hex_digest(out);
    return true;
}
