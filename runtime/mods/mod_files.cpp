// read_file, safe_archive_name, fingerprint_text and the resolved-path test.
#include "mods/mod_files.h"

#include <cstdio>
#include <fstream>

#include "config/host_paths.h"
#include "core/psx_sha256.h"
#include "platform/psx_dirs.h"

namespace KelvaniteV4 {

// Gives the package store its file reads, name checks, digests as text and folder test. Failures
// come back as false, and read_file adds a message when the caller passes a place for it.
// safe_archive_name judges the text alone without touching the disk, whereas resolves_inside asks
// the file system where both paths really lead. The functions share no state and can be called in
// any order.
bool read_file(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string* error)
{
    auto fail = [&](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot open " + path_utf8(path));
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    // A failed seek or tell gives -1 and is refused here too, under the same message. The limit is
    // tested before the buffer is sized.
    if (length < 0 || uint64_t(length) > kModReadFileLimit) return fail("archive is too large");
    in.seekg(0, std::ios::beg);
    bytes.resize(size_t(length));
    // An empty file skips the read and succeeds with no bytes.
    if (length > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), length))
        return fail("cannot read " + path_utf8(path));
    return true;
}

bool safe_archive_name(std::string_view name)
{
    if (name.empty() || name.size() > 512) return false;
    if (name[0] == '/' || name[0] == '\\') return false;
    const char c0 = name[0];
    // Drive letters are tested by hand, because only Windows paths treat "C:x" as having a drive.
    if (name.size() >= 2 && name[1] == ':' && ((c0 >= 'a' && c0 <= 'z') || (c0 >= 'A' && c0 <= 'Z'))) return false;
    // Lexical normalisation with either separator: "x/.." cancels, "."
    // goes, and a trailing separator leaves an empty last component.
    std::string generic(name);
    for (char& c : generic)
        if (c == '\\') c = '/';
    // "a/../b" passes as "b", while "a/.." shrinks to ".", "../a" keeps its ".." and "dir/" ends
    // in an empty component, so these three are refused.
    for (const std::filesystem::path& part : std::filesystem::path(generic).lexically_normal())
        if (part.empty() || part == "." || part == "..") return false;
    return true;
}

std::string fingerprint_text(std::string_view bytes)
{
    uint8_t digest[32];
    psx_sha256_compute(bytes.data(), bytes.size(), digest);
    static const char digits[] = "0123456789abcdef";
    std::string out(64, '0');
    for (int i = 0; i < 32; i++) {
        out[size_t(2 * i)] = digits[digest[i] >> 4];
        out[size_t(2 * i + 1)] = digits[digest[i] & 15];
    }
    return out;
}

std::string fingerprint_text(const std::vector<uint8_t>& bytes)
{
    return fingerprint_text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool lower_sha256_text(std::string_view text)
{
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

namespace {

bool resolve(const std::filesystem::path& p, std::string& out)
{
    std::string buf(4096, '\0');
    if (!psx_path_resolve(path_utf8(p).c_str(), buf.data(), buf.size())) return false;
    // Cuts the buffer at the terminator; otherwise the padding zeros would become part of the
    // path.
    buf.resize(std::char_traits<char>::length(buf.c_str()));
    out = std::move(buf);
    return true;
}

} // namespace

bool resolves_inside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    std::string p, f;
    if (!resolve(path, p) || !resolve(folder.empty() ? std::filesystem::path(".") : folder, f)) return false;
    // Compares whole components, not text prefixes: against /mods/a, the path /mods/a/x gives "x",
    // but /mods/ab gives "../ab" and is outside. Paths with no relative form give an empty result,
    // and the folder itself gives ".".
    const std::filesystem::path rel = std::filesystem::path(p).lexically_relative(f);
    if (rel.empty() || rel == ".") return false;
    return *rel.begin() != "..";
}

} // namespace KelvaniteV4
