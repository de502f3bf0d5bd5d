// Mod access to disc files: which image, the read session, the effective
// user view of a sector and the ISO 9660 walk over it.
#include "mods/mod_disc_files.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "mods/mod_disc_patch.h"
#include "mods/mod_runtime_state.h"

namespace KelvaniteV4 {
namespace {

// Finds files by path on the mounted disc and reads them with the disc patches applied. A read
// picks the image, takes a reader from the thread's session or uses the caller's own, walks the
// ISO 9660 directories to the file's extent and then copies it sector by sector. The walk goes
// through the same patched sector read, so patched directory records decide where a file is found.
// While a session is open, its reader is kept across calls on the same thread; the outermost close
// drops it.
void (*g_progress_hook)(void) = nullptr;

// Compares the files themselves, not the text of the paths, so two spellings of one file match; an
// error counts as different.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code ec;
    const bool same = std::filesystem::equivalent(a, b, ec);
    return same && !ec;
}

// Built byte by byte, so it depends on neither the host's byte order nor alignment: 00 08 00 00
// gives 2048.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

std::string upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void progress()
{
    if (g_progress_hook)
        g_progress_hook();
}

} // namespace

void mod_runtime_set_progress_hook(void (*hook)(void)) { g_progress_hook = hook; }

ModDiscReadSessionState& mod_disc_read_session_state()
{
    // One state per thread, so a session opened on one thread has no effect on reads made by
    // another.
    thread_local ModDiscReadSessionState state;
    return state;
}

void mod_disc_read_session_open() { ++mod_disc_read_session_state().depth; }

void mod_disc_read_session_close()
{
    ModDiscReadSessionState& s = mod_disc_read_session_state();
    // A close without an open is ignored, and sessions nest: going from depth 2 to 1 keeps the
    // reader, going from 1 to 0 releases it.
    if (s.depth == 0 || --s.depth != 0)
        return;
    s.reader.reset();
    s.path.clear();
}

// The result is borrowed: it points either to caller or to the session's reader, which lives until
// the outermost close or a request for another path.
PS1::ISOReader* mod_disc_read_reader(const std::string& path, PS1::ISOReader& caller)
{
    ModDiscReadSessionState& s = mod_disc_read_session_state();
    if (s.depth == 0)
        return caller.Open(path) ? &caller : nullptr;
    if (s.reader && s.path == path)
        return s.reader.get();
    // The old reader goes before the new one is opened, so a failed open leaves the session empty
    // and the next call tries again.
    s.reader.reset();
    s.path.clear();
    auto fresh = std::make_unique<PS1::ISOReader>();
    if (!fresh->Open(path))
        return nullptr;
    s.reader = std::move(fresh);
    s.path = path;
    return s.reader.get();
}

std::string mod_disc_files_image_path()
{
    const RuntimeMods& rt = mod_runtime_state();
    if (ModMountedDiscPath resolver = mod_runtime_mounted_disc_path_resolver()) {
        const char* answer = resolver();
        // An empty answer from the resolver means no disc; the stored paths are not used as a
        // fallback.
        if (!answer || !*answer)
            return {};
        const std::filesystem::path mounted = std::filesystem::u8path(answer);
        // The derived image stands in only for the stock image it belongs to; any other mounted
        // disc is read as it is.
        if (!rt.derived_disc_path.empty() && !rt.image_path.empty() && same_file(mounted, rt.image_path))
            return mod_path_utf8(rt.derived_disc_path);
        return answer;
    }
    if (!rt.derived_disc_path.empty())
        return mod_path_utf8(rt.derived_disc_path);
    return mod_path_utf8(rt.image_path);
}

bool read_effective_user_sector(PS1::ISOReader& reader, uint32_t lba, uint8_t out[2048])
{
    uint8_t raw[2352];
    if (reader.ReadRawSector(lba, raw)) {
        // The mode byte follows 12 bytes of sync and 3 of address.
        const uint8_t mode = raw[15];
        if (mode == 2) {
            // This submode bit marks a Form 2 sector, whose user data is longer than 2048 bytes
            // and does not fit this view.
            if (raw[18] & 0x20)
                return false;
            mod_disc_patch_sector(lba, 1, raw, sizeof raw);
            // Mode 2 data starts at 24, after an 8-byte subheader; in mode 1 it starts at 16.
            std::memcpy(out, raw + 24, 2048);
        } else if (mode == 1) {
            mod_disc_patch_sector(lba, 1, raw, sizeof raw);
            std::memcpy(out, raw + 16, 2048);
            mod_disc_patch_sector(lba, 0, out, 2048);
        } else {
            return false;
        }
    } else {
        // Without a raw sector there are only the 2048 user bytes to patch.
        if (!reader.ReadSector(lba, out))
            return false;
        mod_disc_patch_sector(lba, 0, out, 2048);
    }
    // Asked after patching, so a plan found rejected by then fails the read even though out has
    // been written.
    return !mod_disc_plan_rejected();
}

bool find_effective_file(PS1::ISOReader& reader, const std::string& path, uint32_t& lba, uint32_t& size,
                         bool& is_directory)
{
    uint8_t sector[2048];
    // Sector 16 holds the primary volume descriptor, which has type 1 and the mark "CD001".
    if (!read_effective_user_sector(reader, 16, sector))
        return false;
    if (sector[0] != 1 || std::memcmp(sector + 1, "CD001", 5) != 0)
        return false;
    // The root directory's record starts at byte 156; its extent is at +2 and its size at +10,
    // hence 158 and 166.
    uint32_t cur_lba = le32(sector + 158), cur_size = le32(sector + 166);
    bool cur_dir = true;

    size_t at = 0;
    // Empty components are skipped, so "/A//B" means the same as "A/B" and an empty path gives the
    // root directory. For "DATA/X.BIN", at goes 0, 5, 11 and ends the loop past the length of 10.
    while (at <= path.size()) {
        const size_t end = path.find_first_of("/\\", at);
        const size_t stop = end == std::string::npos ? path.size() : end;
        const std::string component = upper(path.substr(at, stop - at));
        at = stop + 1;
        if (component.empty())
            continue;
        // A component is left but the last match was a file, so the path cannot continue.
        if (!cur_dir)
            return false;
        // Widened to 64 bits so that rounding up cannot wrap; 2049 bytes take 2 sectors.
        const uint32_t sectors = uint32_t((uint64_t(cur_size) + 2047) / 2048);
        if (sectors == 0)
            return false;
        bool found = false;
        for (uint32_t i = 0; i < sectors && !found; ++i) {
            if (!read_effective_user_sector(reader, cur_lba + i, sector))
                return false;
            for (uint32_t off = 0; off < 2048;) {
                const uint8_t len = sector[off];
                // Records do not cross sectors; a zero length means the rest of this one is
                // padding, and the search goes on in the next.
                if (len == 0)
                    break;
                // A record has 33 fixed bytes and at least one of name. This has to hold before
                // the name length at byte 32 is read.
                if (len < 34 || off + len > 2048)
                    return false;
                const uint8_t* rec = sector + off;
                const uint8_t name_len = rec[32];
                if (len < name_len + 33u)
                    return false;
                // Moved on before the continue statements below, which would otherwise read the
                // same record forever.
                off += len;
                // The one-byte names 0 and 1 stand for the directory itself and its parent.
                if (name_len == 1 && (rec[33] == 0 || rec[33] == 1))
                    continue;
                std::string name(reinterpret_cast<const char*>(rec + 33), name_len);
                // The version is cut from the disc's name only: "MAIN.EXE;1" matches "main.exe",
                // but not a path that spells out ";1".
                name = upper(name.substr(0, name.find(';')));
                if (name != component)
                    continue;
                cur_lba = le32(rec + 2);
                cur_size = le32(rec + 10);
                cur_dir = (rec[25] & 0x02) != 0;
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    // The outputs are set only when the whole path was found.
    lba = cur_lba;
    size = cur_size;
    is_directory = cur_dir;
    return true;
}

bool mod_runtime_read_disc_file_sectors(const std::string& path, uint32_t maximum, std::vector<uint8_t>& out,
                                        uint32_t& lba, uint32_t& size, std::string* error)
{
    out.clear();
    lba = size = 0;
    auto fail = [&](const std::string& reason) {
        out.clear();
        if (error)
            *error = path + ": " + reason;
        return false;
    };
    try {
        const std::string image = mod_disc_files_image_path();
        if (image.empty())
            return fail("no disc mounted");
        // Must live as long as the reader pointer, which points here when no session is open.
        PS1::ISOReader own;
        PS1::ISOReader* reader = mod_disc_read_reader(image, own);
        if (!reader)
            return fail("cannot open disc");
        bool dir = false;
        if (!find_effective_file(*reader, path, lba, size, dir) || dir)
            return fail("not found on the disc");
        // A maximum of 0 sets no limit beyond the general one.
        if (size < 1 || size > kModDiscFileLimit || (maximum != 0 && size > maximum))
            return fail("unsupported size " + std::to_string(size));
        const uint32_t sectors = uint32_t((uint64_t(size) + 2047) / 2048);
        // Holds whole sectors, so it can be longer than the file: a size of 3000 gives 4096 bytes,
        // and size tells where the file ends.
        out.resize(size_t(sectors) * 2048);
        for (uint32_t i = 0; i < sectors; ++i) {
            // Reports before the first sector and then every 1024 sectors, which is 2 MiB.
            if (i % 1024 == 0)
                progress();
            if (!read_effective_user_sector(*reader, lba + i, out.data() + size_t(i) * 2048))
                return fail("unreadable sector " + std::to_string(lba + i));
        }
        return true;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

} // namespace KelvaniteV4

using namespace KelvaniteV4;

namespace {

// The reader of the image files come from, with path found on it as a file
// of 1..limit bytes; null otherwise.
PS1::ISOReader* open_readable(const char* path, PS1::ISOReader& own, uint32_t& lba, uint32_t& size)
{
    const std::string image = mod_disc_files_image_path();
    if (image.empty())
        return nullptr;
    PS1::ISOReader* reader = mod_disc_read_reader(image, own);
    bool dir = false;
    if (!reader || !find_effective_file(*reader, path, lba, size, dir) || dir)
        return nullptr;
    return size >= 1 && size <= kModDiscFileLimit ? reader : nullptr;
}

} // namespace

extern "C" int psx_mod_read_disc_file(const char* path, void* buffer, uint32_t capacity, uint32_t* out_size)
{
    if (!out_size)
        return 0;
    // A null buffer with capacity 0 asks for the size only. These early returns leave *out_size
    // alone; a failure further down leaves it at 0.
    if (!path || !*path || (!buffer && capacity != 0))
        return 0;
    *out_size = 0;
    try {
        PS1::ISOReader own;
        uint32_t lba = 0, size = 0;
        PS1::ISOReader* reader = open_readable(path, own, lba, size);
        if (!reader)
            return 0;
        if (!buffer) {
            *out_size = size;
            return 1;
        }
        // A buffer that is too small gets nothing, not a partial file; the size query gives the
        // capacity needed.
        if (capacity < size)
            return 0;
        // Sectors pass through this local buffer because the last one may be longer than the room
        // left in the caller's.
        uint8_t sector[2048];
        auto* dst = static_cast<uint8_t*>(buffer);
        for (uint32_t o = 0; o < size; o += 2048) {
            if (o % 0x200000u == 0)
                progress();
            if (!read_effective_user_sector(*reader, lba + o / 2048, sector))
                return 0;
            // The last copy is cut to the file's end: with a size of 3000 the second one takes 952
            // bytes.
            std::memcpy(dst + o, sector, std::min<uint32_t>(2048, size - o));
        }
        progress();
        *out_size = size;
        return 1;
    } catch (...) {
        // No exception may leave a function with C linkage that C code can call, so each becomes a
        // plain failure.
        return 0;
    }
}

extern "C" int psx_mod_disc_file_extent(const char* path, uint32_t* out_lba, uint32_t* out_size)
{
    if (!out_lba || !out_size)
        return 0;
    *out_lba = *out_size = 0;
    // Both outputs are already zero here, so a caller that ignores the result does not see old
    // values.
    if (!path || !*path)
        return 0;
    try {
        PS1::ISOReader own;
        uint32_t lba = 0, size = 0;
        PS1::ISOReader* reader = open_readable(path, own, lba, size);
        if (!reader)
            return 0;
        *out_lba = lba;
        *out_size = size;
        return 1;
    } catch (...) {
        return 0;
    }
}
