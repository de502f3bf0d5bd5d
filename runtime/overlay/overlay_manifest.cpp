// Manifest reader. One pass over the lines, every record line checked as it
// is read; the rules that need all records (empty manifest, ranges outside
// the 8 MiB space, duplicate entries) run once at the end.
#include "overlay/overlay_manifest.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>

namespace {

// Reads a manifest into memory, walks its lines and builds records from them: an F line opens a
// record and the R lines after it add ranges to that newest record, so line order carries meaning.
// The work goes into a local manifest that is moved to the caller's once every check has passed;
// on failure the caller is left with an empty one. The structural test is exported too, and the
// module loader runs it again before it registers a function.
constexpr char kProvenancePrefix[] = "# kelvanite overlay provenance ";
constexpr size_t kProvenancePrefixLength = sizeof kProvenancePrefix - 1; // 31
constexpr size_t kMaxLine = 160;          // a line this long is an error
constexpr size_t kMaxContent = 129;       // ... and so is this much before its CR
constexpr size_t kMaxFileBytes = 32u << 20;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads exactly `want` blank-separated hexadecimal values of at most
// max_digits digits each from [p, end); only blanks may follow.
bool read_values(const char* p, const char* end, int want, int max_digits, uint64_t* values)
{
    // Each value needs a blank in front, so the caller passes p just past the record letter. With
    // want 2, the text " 80010000 1C" gives 0x80010000 and 0x1C; a missing second value fails at p
    // == end.
    for (int i = 0; i < want; ++i) {
        if (p == end || !is_blank(*p)) return false;
        while (p < end && is_blank(*p)) ++p;
        uint64_t v = 0;
        int digits = 0;
        for (; p < end && !is_blank(*p); ++p) {
            const int d = hex_digit(*p);
            // Limiting the digits keeps the shift from losing bits: 8 digits fit 32 bits and 16
            // fit 64, so callers can narrow the result. Leading zeros count as digits.
            if (d < 0 || ++digits > max_digits) return false;
            v = v << 4 | (uint64_t)d;
        }
        if (digits == 0) return false;
        values[i] = v;
    }
    while (p < end && is_blank(*p)) ++p;
    return p == end;
}

int provenance_of(const char* line, size_t length)
{
    // Only 31 + 9 = 40 characters pass, which keeps the nine-byte compares inside the line and
    // refuses trailing text.
    if (length != kProvenancePrefixLength + 9) return -1;
    const char* tail = line + kProvenancePrefixLength;
    if (memcmp(tail, "hosted-v1", 9) == 0) return 1;
    if (memcmp(tail, "orphan-v1", 9) == 0) return 2;
    return -1;
}

bool valid_segment(uint32_t base) { return base == 0x00000000u || base == 0x80000000u || base == 0xA0000000u; }

} // namespace

int man_structurally_valid(const overlay_manifest_entry* e)
{
    if (!e || e->count < 1 || e->count > OVERLAY_MAX_RANGES) return 0;
    if (!valid_segment(e->address & 0xE0000000u)) return 0;
    const uint32_t entry = e->address & 0x1FFFFFFFu;
    if ((entry & 3u) || entry >= OVERLAY_PHYS_LIMIT) return 0;
    bool holds_entry = false;
    for (uint32_t i = 0; i < e->count; ++i) {
        const uint32_t s = e->start[i], n = e->length[i];
        if (s < 0x80000000u || s >= 0x80000000u + OVERLAY_PHYS_LIMIT) return 0;
        if ((s & 3u) || (n & 3u) || n < 4) return 0;
        const uint32_t ps = s & 0x1FFFFFFFu;
        // The sum is taken in 64 bits so that a huge length cannot wrap. Once it passes, the
        // 32-bit sums below cannot wrap either.
        if ((uint64_t)ps + n > OVERLAY_PHYS_LIMIT) return 0;
        for (uint32_t j = 0; j < i; ++j) {
            const uint32_t qs = e->start[j] & 0x1FFFFFFFu;
            // Ranges are half-open: 0x10000 and 0x10010, both of length 0x10, touch without
            // overlapping.
            if (ps < qs + e->length[j] && qs < ps + n) return 0;
        }
        // The entry's whole word must fit: with ps 0x10000 and n 0x10 the last accepted entry is
        // 0x1000C.
        if (ps <= entry && entry <= ps + n - 4) holds_entry = true;
    }
    return holds_entry ? 1 : 0;
}

int overlay_manifest_parse(const char* text, size_t size, overlay_manifest* out)
{
    if (!out) return 0;
    *out = overlay_manifest{};
    if (!text) return 0;
    overlay_manifest m;
    bool seen_segment = false, seen_provenance = false;
    size_t pos = 0;
    while (pos < size) {
        const char* line = text + pos;
        const char* lf = (const char*)memchr(line, '\n', size - pos);
        const size_t length = lf ? (size_t)(lf - line) : size - pos;
        pos += length + (lf ? 1 : 0);
        if (length >= kMaxLine) return 0;
        const char* cr = (const char*)memchr(line, '\r', length);
        // Measured up to the first CR anywhere in the line, while the limit above counts the CR
        // and what follows it.
        if ((cr ? (size_t)(cr - line) : length) >= kMaxContent) return 0;
        for (size_t i = 0; i < length; ++i)
            if (line[i] == '\0' || (unsigned char)line[i] >= 0x80) return 0;
        const size_t content = length && line[length - 1] == '\r' ? length - 1 : length;

        if (content > kProvenancePrefixLength - 1 && memcmp(line, kProvenancePrefix, kProvenancePrefixLength) == 0) {
            // A second provenance line gives -1 whatever it says. The parse goes on, but the
            // loader will not share such a pair.
            m.provenance = seen_provenance ? -1 : provenance_of(line, content);
            seen_provenance = true;
            continue;
        }
        const char* p = line;
        const char* end = line + length;
        while (p < end && is_blank(*p)) ++p;
        if (p == end) continue;
        const char kind = *p;
        // Other text is skipped, not refused, and so is a word that merely begins with a record
        // letter.
        if (kind != 'F' && kind != 'P' && kind != 'R' && kind != 'S') continue;
        if (p + 1 < end && !is_blank(p[1])) continue;
        ++p;
        uint64_t v[2] = {0, 0};
        switch (kind) {
        case 'S':
            // The segment must be settled before the first F line, because each F address is
            // checked against it.
            if (seen_segment || !m.records.empty() || !read_values(p, end, 1, 8, v)) return 0;
            if (!valid_segment((uint32_t)v[0])) return 0;
            m.segment = (uint32_t)v[0];
            seen_segment = true;
            break;
        case 'P':
            if (m.has_pair_id || !read_values(p, end, 1, 16, v)) return 0;
            m.pair_id = v[0];
            m.has_pair_id = 1;
            break;
        case 'F': {
            if (!read_values(p, end, 2, 8, v)) return 0;
            if (((uint32_t)v[0] & 0xE0000000u) != (m.segment & 0xE0000000u)) return 0;
            overlay_manifest_entry e{};
            e.address = (uint32_t)v[0];
            e.crc = (uint32_t)v[1];
            e.valid = 1;
            m.records.push_back(e);
            break;
        }
        case 'R': {
            // Ranges ahead of the first record belong to nothing and are skipped without being
            // parsed.
            if (m.records.empty()) break;
            if (!read_values(p, end, 2, 8, v) || v[1] == 0) return 0;
            overlay_manifest_entry& e = m.records.back();
            if (e.count >= OVERLAY_MAX_RANGES) return 0;
            e.start[e.count] = (uint32_t)v[0];
            e.length[e.count] = (uint32_t)v[1];
            ++e.count;
            break;
        }
        }
    }

    // The last record takes the full structural test; the loop below checks count, bounds and
    // entry for each record, but not alignment or overlap.
    if (m.records.empty() || !man_structurally_valid(&m.records.back())) return 0;
    std::vector<uint32_t> entries;
    entries.reserve(m.records.size());
    for (const overlay_manifest_entry& e : m.records) {
        if (e.count == 0) return 0;
        const uint32_t entry = e.address & 0x1FFFFFFFu;
        bool holds_entry = false;
        for (uint32_t i = 0; i < e.count; ++i) {
            const uint32_t ps = e.start[i] & 0x1FFFFFFFu;
            if (ps >= OVERLAY_PHYS_LIMIT || (uint64_t)ps + e.length[i] > OVERLAY_PHYS_LIMIT) return 0;
            if (ps <= entry && (uint64_t)entry < (uint64_t)ps + e.length[i]) holds_entry = true;
        }
        if (!holds_entry) return 0;
        entries.push_back(entry);
    }
    // Sorting brings equal entries together, so one pass over neighbours finds duplicates.
    std::sort(entries.begin(), entries.end());
    if (std::adjacent_find(entries.begin(), entries.end()) != entries.end()) return 0;
    *out = std::move(m);
    return 1;
}

int overlay_manifest_read(const char* path, overlay_manifest* out)
{
    if (out) *out = overlay_manifest{};
    if (!path || !out) return 0;
    FILE* f = fopen(path, "rb");
    if (!f) return 0;
    std::string text;
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (text.size() + got > kMaxFileBytes) {
            fclose(f);
            return 0;
        }
        text.append(chunk, got);
    }
    // fread returns 0 at end of file and on error alike, so the stream is asked before it is
    // closed.
    const bool failed = ferror(f) != 0;
    fclose(f);
    if (failed) return 0;
    return overlay_manifest_parse(text.data(), text.size(), out);
}
