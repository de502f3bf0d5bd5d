// The console's way to the boot executable, step for step: the volume
// descriptor's root record, directory records read sector by sector (a
// zero length ends a sector, a record shorter than 34 bytes or crossing
// the sector's end stops the walk), names compared up to their ";version"
// without a trailing dot and without regard to case, only SYSTEM.CNF's
// first sector read and split into lines.
#include "devices/disc/disc_boot_file.h"

#include <cstring>

#include "devices/disc/disc_iso_reader.h"

namespace KelvaniteV4 {

namespace {

constexpr uint32_t kSector = 2048;

uint32_t le32(const uint8_t* p) { return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }
bool component_end(char c) { return c == 0 || c == '\\' || c == '/' || c == ';'; }

struct Entry {
    uint32_t lba = 0, size = 0;
    bool directory = false;
    std::string name;
};

// `word` (upper case) at the start of `s`, letters in any case.
bool starts_with(const char* s, const char* word)
{
    for (; *word; s++, word++)
        if (upper(*s) != *word) return false;
    return true;
}

// "BOOT = cdrom:PATH": sets `path`, even to nothing, when the line is one.
bool boot_line(const char* line, std::string& path)
{
    if (!starts_with(line, "BOOT")) return false;
    line += 4;
    while (*line == ' ' || *line == '\t') line++;
    if (*line++ != '=') return false;
    while (*line == ' ' || *line == '\t') line++;
    if (!starts_with(line, "CDROM:")) return false;
    line += 6;
    path.clear();
    while (*line && *line != ' ' && *line != '\t' && path.size() < kBootPathMax) path += *line++;
    return true;
}

// The record name `want` (up to its component's end) against identifier `id`.
bool name_matches(const char* want, const uint8_t* id, uint32_t len)
{
    uint32_t n = 0;
    while (n < len && id[n] != ';') n++;
    if (n && id[n - 1] == '.') n--;
    uint32_t i = 0;
    for (; i < n; i++)
        if (component_end(want[i]) || upper(want[i]) != upper(char(id[i]))) return false;
    return component_end(want[i]);
}

enum class Scan { hit, miss, fault };

// One directory's sectors for the record named like `want`.
Scan scan_directory(PS1::ISOReader& disc, const Entry& dir, const char* want, Entry& out)
{
    // 32-bit arithmetic, as the shell counts: a size near 4 GiB wraps to few sectors
    const uint32_t sectors = (dir.size + (kSector - 1)) >> 11;
    uint8_t s[kSector];
    for (uint32_t k = 0; k < sectors; k++) {
        if (uint64_t(dir.lba) + k > UINT32_MAX || !disc.ReadSector(dir.lba + k, s)) return Scan::fault;
        for (uint32_t pos = 0; pos < kSector;) {
            const uint32_t len = s[pos];
            if (len == 0) break; // the rest of this sector is padding
            if (len < 34 || pos + len > kSector) return Scan::fault;
            const uint8_t* rec = s + pos;
            const uint32_t id_len = rec[32];
            if (33 + id_len > len) return Scan::fault;
            pos += len;
            // a name of 32 bytes or more is never matched (the shell keeps 31 and its end)
            if (id_len < 32 && name_matches(want, rec + 33, id_len)) {
                out.lba = le32(rec + 2);
                out.size = le32(rec + 10);
                out.directory = (rec[25] & 2) != 0;
                uint32_t n = 0;
                while (n < id_len && rec[33 + n] != ';') n++;
                out.name.assign(reinterpret_cast<const char*>(rec + 33), n);
                return Scan::hit;
            }
        }
    }
    return Scan::miss;
}

// Walks `path` ("\\DIR\\FILE.EXE;1") from the root.
Scan walk(PS1::ISOReader& disc, const char* path, Entry& out)
{
    uint8_t pvd[kSector];
    static const uint8_t kId[6] = {1, 'C', 'D', '0', '0', '1'};
    if (!disc.ReadSector(16, pvd) || std::memcmp(pvd, kId, 6) != 0) return Scan::fault;
    Entry cur;
    cur.lba = le32(pvd + 156 + 2);
    cur.size = le32(pvd + 156 + 10);
    cur.directory = (pvd[156 + 25] & 2) != 0;
    for (const char* p = path;;) {
        while (*p == '\\' || *p == '/') p++;
        if (!cur.directory || component_end(*p)) return Scan::miss;
        Entry next;
        const Scan r = scan_directory(disc, cur, p, next);
        if (r != Scan::hit) return r;
        cur = next;
        while (!component_end(*p)) p++;
        if (*p != '\\' && *p != '/') break;
    }
    if (cur.directory) return Scan::miss;
    out = cur;
    return Scan::hit;
}

} // namespace

bool system_cnf_boot_path(const uint8_t* text, size_t size, std::string& path)
{
    path.clear();
    if (!text) return false;
    const size_t n = size < kSector ? size : kSector;
    char line[kBootLineMax + 1];
    size_t used = 0;
    bool hit = false;
    for (size_t i = 0; i < n; i++) {
        const char c = char(text[i]);
        const bool eol = c == '\r' || c == '\n';
        if (!eol && used < kBootLineMax) line[used++] = c;
        // a line ends at CR or LF, and at the end of what is read
        if (!eol && i + 1 < n) continue;
        line[used] = 0;
        used = 0;
        // as in the shell: a BOOT line with nothing after "cdrom:" empties
        // the path an earlier one set, without counting as one itself
        if (boot_line(line, path) && !path.empty()) hit = true;
    }
    return hit;
}

DiscBootResult find_disc_boot_file(PS1::ISOReader& disc, DiscBootFile& file)
{
    uint8_t pvd[kSector];
    if (!disc.ReadSector(16, pvd) || std::memcmp(pvd, "\1CD001", 6) != 0) return DiscBootResult::unreadable;
    Entry e;
    std::string path = "\\PSX.EXE;1";
    // SYSTEM.CNF that the walk cannot reach counts as none, as in the shell
    if (walk(disc, "SYSTEM.CNF;1", e) == Scan::hit) {
        uint8_t first[kSector];
        // only the first sector, as much of it as the file holds
        if (!disc.ReadSector(e.lba, first)) return DiscBootResult::unreadable;
        if (!system_cnf_boot_path(first, e.size < kSector ? e.size : kSector, path))
            return DiscBootResult::no_boot_line;
    }
    file.path = path;
    if (walk(disc, path.c_str(), e) != Scan::hit || e.size < kSector) return DiscBootResult::not_found;
    file.name = e.name;
    file.lba = e.lba;
    file.size = e.size;
    return DiscBootResult::found;
}

} // namespace KelvaniteV4
