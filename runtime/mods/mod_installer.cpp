// The archive installer: a ZIP of stored and deflated entries is checked
// whole in memory, extracted into a fresh private staging folder with
// no-follow exclusive creates, read as a package, and published into
// installed/<id>/<version> by one rename.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "config/host_paths.h"
#include "core/crc32.h"
#include "mods/mod_files.h"
#include "mods/mod_inflate.h"
#include "mods/mod_installer.h"
#include "mods/mod_package_manager.h"
#include "platform/psx_files.h"

namespace fs = std::filesystem;

namespace KelvaniteV4 {

namespace {

// Unpacks a ZIP held in memory into a staging folder and publishes that folder as an installed
// package. install_archive drives the work: the listing is checked first, each entry is then
// decoded and written, the manifest is read from the staged files, and the folder is moved into
// place. ZipEntry records carry names, sizes and offsets from the listing to the extraction, so
// both must work on the same bytes. The little-endian readers do no bounds check, so callers test
// the range first.
uint32_t u16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }
uint32_t u32(const std::vector<uint8_t>& b, size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

// Returns false in every case, so a caller can report and leave in one statement. A null `error`
// drops the message.
bool fail(std::string* error, std::string message)
{
    if (error) *error = std::move(message);
    return false;
}

// One id or version as a single plain folder name: a version's
// pre-release text may hold "/", ".." or NUL.
bool plain_component(const std::string& text)
{
    if (text.empty() || text == "." || text == ".." || text.size() > 255) return false;
    for (const char c : text)
        if (c == '/' || c == '\\' || c == '\0' || c == ':') return false;
    return true;
}

// Removes the staging folder unless the install got published.
struct StagingGuard {
    // Empty means there is nothing to remove. Errors from the removal are discarded.
    fs::path path;
    ~StagingGuard()
    {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

} // namespace

// Finds the end record, then walks the central directory and checks each record before storing it.
// After a failure `entries` may hold the records read so far.
bool read_zip_listing(const std::vector<uint8_t>& zip, std::vector<ZipEntry>& entries, const ZipLimits& limits,
                      const char* empty_error, std::string* error)
{
    entries.clear();
    const size_t n = zip.size();
    if (n < 22) return fail(error, "not a ZIP archive");
    // The end record is 22 bytes plus a comment of up to 65535, so it must start within the last
    // 65557 bytes.
    const size_t lowest = n > 65557 ? n - 65557 : 0;
    size_t end = SIZE_MAX;
    // The test decrements after comparing, so the first position tried is n - 22 and the last is
    // `lowest`. Searching backwards picks the signature nearest the end.
    for (size_t at = n - 22 + 1; at-- > lowest;)
        if (u32(zip, at) == 0x06054b50) {
            end = at;
            break;
        }
    if (end == SIZE_MAX) return fail(error, "ZIP end record is missing");
    const uint32_t count = u16(zip, end + 10);
    // Widened to 64 bits so that the sum of two 32-bit fields cannot wrap in the range check
    // below.
    const uint64_t dir_size = u32(zip, end + 12), dir_offset = u32(zip, end + 16);
    if (count > limits.entries || dir_offset + dir_size > n) return fail(error, "ZIP central directory is invalid");
    if (count == 0) return fail(error, empty_error);
    uint64_t expanded = 0;
    size_t at = size_t(dir_offset);
    for (uint32_t i = 0; i < count; i++) {
        if (uint64_t(at) + 46 > n || u32(zip, at) != 0x02014b50) return fail(error, "ZIP entry record is invalid");
        // Bit 0 of the flags marks an encrypted entry.
        if (u16(zip, at + 8) & 1) return fail(error, "encrypted ZIP entries are not supported");
        ZipEntry e;
        e.method = uint16_t(u16(zip, at + 10));
        if (e.method != 0 && e.method != 8) return fail(error, "ZIP compression method is not supported");
        e.crc = u32(zip, at + 16);
        e.compressed = u32(zip, at + 20);
        e.size = u32(zip, at + 24);
        const size_t name_len = u16(zip, at + 28), extra = u16(zip, at + 30), comment = u16(zip, at + 32);
        e.local_offset = u32(zip, at + 42);
        // Only when the creator's system byte is 3 (Unix) do the upper 16 bits of the external
        // attributes hold a file mode. Otherwise unix_mode keeps its default.
        if ((u16(zip, at + 4) >> 8) == 3) e.unix_mode = u32(zip, at + 38) >> 16;
        if (uint64_t(at) + 46 + name_len + extra + comment > n) return fail(error, "ZIP entry name is truncated");
        e.name.assign(reinterpret_cast<const char*>(zip.data() + at + 46), name_len);
        // Done before the path check, so the check sees the same separators as the extraction:
        // data\x.bin is tested as data/x.bin.
        for (char& c : e.name)
            if (c == '\\') c = '/';
        e.directory = !e.name.empty() && e.name.back() == '/';
        // A directory's closing slash is cut off so that the test sees a plain path.
        const std::string tested = e.directory ? e.name.substr(0, e.name.size() - 1) : e.name;
        if (tested.find('\0') != std::string::npos || !safe_archive_name(tested))
            return fail(error, "unsafe ZIP path: " + e.name);
        // "a/../b" is safe but must land on its normal form, never on the
        // spelled-out path
        e.target = path_utf8(path_from_utf8(tested).lexically_normal());
        // Adds up declared sizes. read_zip_entry later holds each entry to its declared size, so
        // the limit also bounds what is really unpacked.
        expanded += e.size;
        if (expanded > limits.expanded) return fail(error, "expanded archive exceeds the size limit");
        entries.push_back(std::move(e));
        // The next record follows directly after the three variable-length fields.
        at += 46 + name_len + extra + comment;
    }
    return true;
}

bool read_zip_directory(const std::vector<uint8_t>& zip, std::vector<ZipEntry>& entries, std::string* error)
{
    const char kNoManifest[] = "archive root does not contain manifest.toml";
    if (!read_zip_listing(zip, entries, ZipLimits{}, kNoManifest, error)) return false;
    // The manifest must be a file at the root under exactly this name; "sub/manifest.toml" does
    // not count.
    for (const ZipEntry& e : entries)
        if (!e.directory && e.name == "manifest.toml") return true;
    entries.clear();
    return fail(error, kNoManifest);
}

bool read_zip_entry(const std::vector<uint8_t>& zip, const ZipEntry& e, std::vector<uint8_t>& content,
                    std::string* error)
{
    const uint64_t n = zip.size();
    if (uint64_t(e.local_offset) + 30 > n || u32(zip, e.local_offset) != 0x04034b50)
        return fail(error, "ZIP local entry is invalid");
    // Uses the local header's own name and extra lengths, which may differ from those in the
    // central directory. Offset 100 with 8 and 4 bytes puts the payload at 142.
    const uint64_t payload = uint64_t(e.local_offset) + 30 + u16(zip, e.local_offset + 26) + u16(zip, e.local_offset + 28);
    if (payload + e.compressed > n) return fail(error, "ZIP entry payload is invalid");
    const uint8_t* data = zip.data() + payload;
    if (e.method == 0) {
        // The range check above covered `compressed` bytes while the copy takes `size` bytes, so
        // the two must agree.
        if (e.compressed != e.size) return fail(error, "stored ZIP entry has inconsistent size");
        content.assign(data, data + e.size);
    } else if (!inflate_deflate(data, e.compressed, e.size, content) || content.size() != e.size) {
        return fail(error, "cannot inflate ZIP entry: " + e.name);
    }
    // The checksum covers the expanded bytes, whichever method produced them.
    if (crc32_compute(content.data(), content.size()) != e.crc) return fail(error, "ZIP entry checksum failed: " + e.name);
    return true;
}

// Stops at the first failure and leaves what it has written; install_archive's guard removes the
// folder.
bool extract_zip_entries(const std::vector<uint8_t>& zip, const std::vector<ZipEntry>& entries, const fs::path& dest,
                         std::string* error)
{
    std::error_code ec;
    std::vector<uint8_t> content;
    for (const ZipEntry& e : entries) {
        const fs::path target = dest / path_from_utf8(e.target);
        if (e.directory) {
            fs::create_directories(target, ec);
            if (ec) return fail(error, "cannot create archive directory: " + ec.message());
            // A target of "." is `dest` itself, so it is exempt from the test.
            if (!resolves_inside(target, dest) && e.target != ".")
                return fail(error, "cannot create archive directory: it leads outside the package");
            continue;
        }
        // a link entry would point a later write anywhere
        if ((e.unix_mode & 0170000) == 0120000) return fail(error, "cannot extract archive entry: " + e.name);
        if (!read_zip_entry(zip, e, content, error)) return false;
        const fs::path parent = target.parent_path();
        // Archives may list a file without entries for its folders.
        fs::create_directories(parent, ec);
        if (ec) return fail(error, "cannot create archive parent directory: " + ec.message());
        // nothing planted in the staging folder may redirect a write
        if (parent != dest && !resolves_inside(parent, dest))
            return fail(error, "cannot extract archive entry: " + e.name);
        // symlink_status does not follow links, so a link at this place is removed itself, not the
        // file it points to. The exclusive create below needs the name to be free.
        if (fs::exists(fs::symlink_status(target, ec))) fs::remove(target, ec); // a repeated name overwrites
        if (!psx::create_file_exclusive(target, content.data(), content.size(), nullptr))
            return fail(error, "cannot extract archive entry: " + e.name);
        // The owner's execute bit turns on execution for owner, group and others. Other mode bits
        // are not carried over, and a failure here does not stop the install.
        if (e.unix_mode & 0100)
            fs::permissions(target, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                            fs::perm_options::add, ec);
    }
    return true;
}

// Nothing is written to disk before the whole listing has passed, and the out strings are set only
// on success.
bool ModPackageManager::install_archive(const fs::path& archive, std::string* id_out, std::string* version_out,
                                        std::string* error)
{
    std::vector<uint8_t> zip;
    if (!read_file(archive, zip, error)) return false;
    std::vector<ZipEntry> entries;
    if (!read_zip_directory(zip, entries, error)) return false;

    const fs::path staging_root = root / ".staging";
    std::error_code ec;
    fs::create_directories(staging_root, ec);
    if (ec) return fail(error, "cannot create install staging root: " + ec.message());
    // folders of installs that a killed process left behind
    for (fs::directory_iterator it(staging_root, ec), end; !ec && it != end; it.increment(ec))
        if (path_utf8(it->path().filename()).rfind("install-", 0) == 0) {
            // A separate error code, because the loop condition tests `ec` and one folder that
            // cannot be removed would end the sweep.
            std::error_code ignore;
            fs::remove_all(it->path(), ignore);
        }
    // Declared before the folder is created, so each later return removes it.
    StagingGuard staging;
    std::string why;
    if (!psx::create_private_dir(staging_root, "install-", staging.path, &why))
        return fail(error, "cannot create staging directory: " + why);

    if (!extract_zip_entries(zip, entries, staging.path, error)) return false;

    ModPackage package;
    if (!read_manifest(staging.path / "manifest.toml", package, error)) return false;
    if (!allow_developer_features && !strip_developer_features(package))
        return fail(error, "this package contains only developer-channel features, which are not available in this build");
    // Both texts come from the manifest and become folder names below. A version such as
    // "1.0.0-a/b" parses as valid but would make two folder levels.
    if (!plain_component(package.id) || !plain_component(package.version))
        return fail(error, "package id or version is not a plain folder name");
    const fs::path id_dir = installed_root() / path_from_utf8(package.id);
    const fs::path dest = id_dir / path_from_utf8(package.version);
    // An installed version is not overwritten. symlink_status makes even a dangling link count as
    // present.
    if (fs::exists(fs::symlink_status(dest, ec))) return fail(error, "package version is already installed");
    fs::create_directories(id_dir, ec);
    if (ec) return fail(error, "cannot create package directory: " + ec.message());
    // Checked after the creation, which also succeeds when the id folder already exists as a link
    // to a directory elsewhere.
    if (!resolves_inside(id_dir, installed_root()))
        return fail(error, "cannot create package directory: it leads outside " + path_utf8(installed_root()));
    // The finished folder moves as a whole, after every check. If the fallback rename works where
    // the durable move did not, the install carries on as a success.
    if (!psx::move_durable(staging.path, dest)) {
        // the durable move gives no reason: a plain rename tells it
        fs::rename(staging.path, dest, ec);
        if (ec) return fail(error, "cannot publish installed package: " + ec.message());
    }
    // The folder now lives at `dest`, so the guard has nothing left to remove.
    staging.path.clear();
    package.folder = dest;
    package.origin = ModPackageOrigin::installed;
    package.also_bundled = std::find(bundled_ids_.begin(), bundled_ids_.end(), package.id) != bundled_ids_.end();
    // Copied first, because the move on the next line empties `package` while the key and the out
    // strings are still needed. insert_or_assign replaces a catalog entry that already has this
    // version.
    const std::string id = package.id, version = package.version;
    catalog[id].insert_or_assign(version, std::move(package));
    if (id_out) *id_out = id;
    if (version_out) *version_out = version;
    return true;
}

} // namespace KelvaniteV4
