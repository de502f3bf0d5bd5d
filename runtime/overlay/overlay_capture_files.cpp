// Overlay capture files and their commit. Every file goes through a
// temporary that is forced to disk and renamed, so a crash leaves the old
// or the new file, never a torn one. The commit mutex is held through the
// last step, the addendum append, so that lines of concurrent writers never
// interleave and history sequence numbers stay distinct.
#include "overlay/overlay_capture_files.h"

#include <stdio.h>
#include <string.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "core/dirty_ram.h"
#include "overlay/overlay_cache_paths.h"
#include "overlay/overlay_capture.h"
#include "platform/psx_files.h"
#include "platform/psx_process.h"
#include "psx_memory.h"

namespace fs = std::filesystem;

namespace {

// Signatures name the history copies, so changing the basis or the prime would give unchanged
// contents a new name and store them a second time.
constexpr uint64_t kFnvBasis = 0x14650FB0739D0383ull;
constexpr uint64_t kFnvPrime = 0x100000001B3ull;
constexpr size_t kPathMax = 767;
constexpr size_t kHistoryDirMax = 599;

// Separate from the commit mutex, so setting or reading the path does not wait for a commit's disk
// work. The two are not held together: the path is fetched before the commit mutex is taken.
std::mutex s_path_mutex;
std::string s_capture_path = "overlay_captures.json";

// Commit state, under s_commit_mutex.
std::mutex s_commit_mutex;
// Tells "nothing committed yet" apart from a committed sequence of 0, so the first snapshot is
// accepted whatever its number.
bool s_have_newest = false;
uint64_t s_newest_seq = 0;
bool s_history_on = false;
std::string s_history_dir, s_addendum, s_game, s_session;
uint32_t s_history_seq = 0;
uint64_t s_last_sig = 0;

// Bits are packed 32 to a word, lowest first: index 37 is bit 5 of map[1]. There is no range
// check, so the caller must keep the index inside the map.
bool bit(const uint32_t* map, uint32_t index) { return (map[index >> 5] >> (index & 31u)) & 1u; }

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void base64(std::string& out, const uint8_t* p, size_t n)
{
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const uint32_t v = (uint32_t)p[i] << 16 | (uint32_t)p[i + 1] << 8 | p[i + 2];
        // v is below 2^24, so this shift leaves at most 63 and needs no mask.
        out += kB64[v >> 18];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += kB64[v & 63];
    }
    // One byte over gives two characters and "==": 0x4D makes v 0x4D0000, whose top sextets are 19
    // and 16, hence "TQ==".
    if (n - i == 1) {
        const uint32_t v = (uint32_t)p[i] << 16;
        out += kB64[v >> 18];
        out += kB64[(v >> 12) & 63];
        out += "==";
    } else if (n - i == 2) {
        const uint32_t v = (uint32_t)p[i] << 16 | (uint32_t)p[i + 1] << 8;
        out += kB64[v >> 18];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += '=';
    }
}

// "[...]" of the region's words whose bit is set in every given map.
std::string pc_list(const uint32_t* a, const uint32_t* b, uint32_t first_word, uint32_t words, uint32_t seg)
{
    // A map bit stands for one 4-byte instruction word, so the address is the word index times 4
    // with the segment's base OR-ed in: word 0x4000 under 0x80000000 is listed as "0x80010000". No
    // match gives "[]".
    std::string s = "[";
    bool any = false;
    char item[16];
    for (uint32_t w = first_word; w < first_word + words; ++w) {
        if (!bit(a, w) || (b && !bit(b, w))) continue;
        snprintf(item, sizeof item, "\"0x%08X\"", seg | (w << 2));
        if (any) s += ", ";
        s += item;
        any = true;
    }
    return s + "]";
}

bool region_has_pcs(const CaptureSnapshotView& v, uint32_t first_word, uint32_t words)
{
    for (uint32_t w = first_word; w < first_word + words; ++w)
        if (bit(v.exec_pc, w) || bit(v.dispatch_pc, w)) return true;
    return false;
}

// Writes one JSON object for a run of pages. A run with neither an executed nor a dispatched word
// is left out, and first then stays unchanged, so no stray comma appears.
void append_region(std::string& out, bool& first, const CaptureSnapshotView& v, uint32_t offset, uint32_t size)
{
    const uint32_t first_word = offset >> 2, words = size >> 2;
    if (!region_has_pcs(v, first_word, words)) return;
    // The word after the region is stored as well, unless the region ends at the top of RAM.
    // "size" includes it: two pages give 8192 + 4 = 8196 with "guard_bytes" 4, so a reader must
    // subtract the guard to get the region proper. The PC lists below cover the region without the
    // guard.
    const uint32_t guard = (uint64_t)offset + size + 4 <= v.ram_size ? 4u : 0u;
    const uint32_t phys_base = offset & g_psx_ram_mask & 0x7FFFFFu;
    char line[96];
    if (!first) out += ",\n";
    first = false;
    out += "  {\n";
    out += "    \"schema\": \"kelvanite overlay capture v3\",\n";
    snprintf(line, sizeof line, "    \"load_addr\": \"0x%08X\",\n", 0x80000000u | phys_base);
    out += line;
    snprintf(line, sizeof line, "    \"size\": %u,\n", size + guard);
    out += line;
    snprintf(line, sizeof line, "    \"guard_bytes\": %u,\n", guard);
    out += line;
    out += "    \"bytes_b64\": \"";
    base64(out, v.ram + offset, size + guard);
    out += "\",\n";
    const std::string dispatched = pc_list(v.dispatch_pc, nullptr, first_word, words, 0x80000000u);
    out += "    \"executed_pcs\": " + pc_list(v.exec_pc, nullptr, first_word, words, 0x80000000u) + ",\n";
    out += "    \"dispatch_entry_pcs\": " + dispatched + ",\n";
    // v.seg holds three maps back to back, each DIRTY_RAM_DISPATCH_WORDS long, in the order kuseg,
    // kseg0, kseg1. An address is listed under a segment when both its dispatch bit and that
    // segment's bit are set, so one word can appear in several lists.
    out += "    \"dispatch_entry_segments\": {\"kuseg\": " +
           pc_list(v.dispatch_pc, v.seg, first_word, words, 0) + ", \"kseg0\": " +
           pc_list(v.dispatch_pc, v.seg + DIRTY_RAM_DISPATCH_WORDS, first_word, words, 0x80000000u) +
           ", \"kseg1\": " +
           pc_list(v.dispatch_pc, v.seg + 2 * DIRTY_RAM_DISPATCH_WORDS, first_word, words, 0xA0000000u) + "},\n";
    out += "    \"function_entry_pcs\": [],\n";
    out += "    \"seeds\": " + dispatched + "\n";
    out += "  }";
}

bool read_file(const fs::path& p, std::string& out)
{
    std::ifstream f(p, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

// Quotes, backslashes and control characters are escaped, which keeps a Windows path valid: C:\a
// becomes "C:\\a". Bytes from 0x80 up pass through unchanged.
std::string json_string(const std::string& s)
{
    std::string out = "\"";
    char esc[8];
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20) {
            snprintf(esc, sizeof esc, "\\u%04X", c);
            out += esc;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

std::string hex16(uint64_t v)
{
    char s[20];
    snprintf(s, sizeof s, "%016llX", (unsigned long long)v);
    return s;
}

// Temporary beside target, written and forced to disk, then renamed over it.
bool durable_copy(const fs::path& target, const fs::path& tmp, const std::string& bytes)
{
    if (!psx::write_synced(tmp, bytes.data(), bytes.size())) return false;
    if (psx::move_durable(tmp, target)) return true;
    // The rename failed, so the temporary is removed rather than left beside the target.
    std::error_code ec;
    fs::remove(tmp, ec);
    return false;
}

// A bare file name has no separator and yields ".", so the caller can always append "/" and a
// name.
std::string dir_part(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos) return ".";
    return path.substr(0, cut < 511 ? cut : 511);
}

} // namespace

uint64_t capture_fnv64(const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint64_t h = kFnvBasis;
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= kFnvPrime;
    }
    return h;
}

// Returns 0 for a null or unreadable path, which is why the commit below also refuses contents
// that hash to 0.
uint64_t capture_file_signature(const char* path)
{
    std::string bytes;
    if (!path || !read_file(path, bytes)) return 0;
    return capture_fnv64(bytes.data(), bytes.size());
}

// Sets a bit in out for each page touching [start, end) that has an executed word. With widen, the
// neighbouring page on each side is examined too: 0x2000 to 0x3000 looks at pages 1 to 3 instead
// of page 2 alone. An empty range, or one wholly above RAM, leaves out all zero.
void capture_executed_pages(uint32_t* out, uint32_t words, const uint32_t* exec_pc, uint32_t start, uint32_t end,
                            int widen)
{
    memset(out, 0, words * sizeof(uint32_t));
    const uint32_t ram = g_psx_ram_size;
    if (end > ram) end = ram;
    if (end <= start) return;
    // end is exclusive, so end - 1 finds the last page touched; end = 0x3000 must not pull in page
    // 3. The early return above keeps this from wrapping at 0.
    uint32_t first = start >> 12, last = (end - 1) >> 12;
    if (widen) {
        if (start >= 4096) --first;
        if ((uint64_t)(last + 1) * 4096u < ram) ++last;
    }
    for (uint32_t page = first; page <= last && page < words * 32u && page < DIRTY_RAM_PAGES; ++page) {
        bool any = false;
        // A page has 1024 instruction words, which is 32 words of the bitmap, so page p starts at
        // exec_pc[p * 32].
        for (uint32_t w = page * 32u; w < page * 32u + 32u && !any; ++w) any = exec_pc[w] != 0;
        if (any) out[page >> 5] |= 1u << (page & 31u);
    }
}

std::string capture_json_text(const CaptureSnapshotView& v)
{
    std::string out = "[\n";
    bool first = true;
    const uint32_t ram_pages = v.ram_size >> 12;
    uint32_t total = v.page_words * 32u;
    if (total > ram_pages) total = ram_pages;
    const uint32_t floor = g_overlay_region_floor >> 12;
    // Runs are cut at page 16 (0x10000) and at the region floor, so no region spans either border:
    // pages 14 to 17 set give one region at 0xE000 and another at 0x10000. A floor at or below
    // page 16 leaves the middle range empty, and the clamps below do the same for borders past the
    // end of RAM.
    const uint32_t borders[4] = {0, 16, floor > 16 ? floor : 16, total};
    for (int r = 0; r < 3; ++r) {
        const uint32_t lo = borders[r] < total ? borders[r] : total;
        const uint32_t hi = borders[r + 1] < total ? borders[r + 1] : total;
        uint32_t page = lo;
        while (page < hi) {
            if (!bit(v.pages, page)) {
                ++page;
                continue;
            }
            const uint32_t run = page;
            while (page < hi && bit(v.pages, page)) ++page;
            append_region(out, first, v, run << 12, (page - run) << 12);
        }
    }
    out += "\n]\n";
    return out;
}

// Drops whitespace outside strings, which puts the whole capture on one line as the line-based
// addendum needs.
std::string capture_json_compact(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            out += c;
            // The character after a backslash is copied with it, so an escaped quote does not end
            // the string.
            if (c == '\\' && i + 1 < text.size()) out += text[++i];
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
            out += c;
        } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
            out += c;
        }
    }
    return out;
}

int capture_files_set_path(const char* path)
{
    const std::string p = path && *path ? path : "overlay_captures.json";
    // A path that is too long leaves the previous one in force.
    if (p.size() > kPathMax) return 0;
    std::lock_guard<std::mutex> lock(s_path_mutex);
    s_capture_path = p;
    return 1;
}

std::string capture_files_path()
{
    std::lock_guard<std::mutex> lock(s_path_mutex);
    return s_capture_path;
}

int write_json_snapshot(const char* tmp, const CaptureSnapshotView& v)
{
    if (!tmp) return 0;
    const std::string text = capture_json_text(v);
    return psx::write_synced(tmp, text.data(), text.size()) ? 1 : 0;
}

// Takes over the temporary: it is renamed to the latest file or removed. Returns the signature, or
// 0 when the temporary can't be read or the additive history copy fails. A failed write of the
// latest file or the addendum is reported on stderr but still returns the signature.
uint64_t capture_commit_temp(const char* tmp_path, const char* reason, uint64_t sequence)
{
    const fs::path tmp = tmp_path ? tmp_path : "";
    std::error_code ec;
    std::string bytes;
    if (tmp.empty() || !read_file(tmp, bytes)) {
        if (!tmp.empty()) fs::remove(tmp, ec);
        return 0;
    }
    const uint64_t sig = capture_fnv64(bytes.data(), bytes.size());
    if (sig == 0) {
        fs::remove(tmp, ec);
        return 0;
    }
    const std::string latest = capture_files_path();
    const std::string pid = std::to_string(psx_process_id());

    std::lock_guard<std::mutex> lock(s_commit_mutex);
    // history name: the signature, then -1, -2, ... past different contents
    const fs::path folder = latest + ".d";
    fs::create_directories(folder, ec);
    fs::path name;
    for (unsigned n = 0;; ++n) {
        name = folder / (hex16(sig) + (n ? "-" + std::to_string(n) : std::string()) + ".json");
        std::string there;
        // Stops at a free name or at a file that already holds these bytes; in the second case
        // nothing is written again.
        if (!fs::exists(name, ec) || (read_file(name, there) && there == bytes)) break;
    }
    bool history_ok = true;
    if (!fs::exists(name, ec)) {
        fs::path copy = name;
        copy += "." + pid + "." + std::to_string(sequence) + ".tmp";
        if (!durable_copy(name, copy, bytes)) {
            history_ok = false;
            fprintf(stderr, "kelvanite: ERROR: additive capture history write failed: %s\n", name.string().c_str());
        }
    }
    // latest file: a snapshot older than the newest committed one is dropped
    if (s_have_newest && sequence < s_newest_seq) {
        fs::remove(tmp, ec);
    } else if (psx::move_durable(tmp, latest)) {
        s_have_newest = true;
        s_newest_seq = sequence;
    } else {
        fs::remove(tmp, ec);
        fprintf(stderr, "kelvanite: ERROR: latest capture write failed: %s\n", latest.c_str());
    }
    if (!history_ok) return 0;
    // Contents equal to the last recorded capture add no addendum line. sig is never 0 here, so
    // the initial s_last_sig of 0 matches nothing.
    if (!s_history_on || sig == s_last_sig) return sig;

    // Counted before the writes, so a failed attempt leaves a gap in the numbers instead of
    // reusing one.
    ++s_history_seq;
    char head[256];
    bool copy_failed = false;
    std::string line;
    if (!s_history_dir.empty()) {
        char leaf[160];
        snprintf(leaf, sizeof leaf, "%s_%s_%04u_%016llX.json", s_game.c_str(), s_session.c_str(), s_history_seq,
                 (unsigned long long)sig);
        const fs::path immutable = fs::path(s_history_dir) / leaf;
        fs::path itmp = immutable;
        itmp += ".tmp-p" + pid;
        if (durable_copy(immutable, itmp, bytes)) {
            snprintf(head, sizeof head,
                     "{\"schema\":\"kelvanite overlay capture addendum v2\",\"game\":\"%s\",\"session\":\"%s\","
                     "\"sequence\":%u,\"reason\":\"%s\",\"fnv64\":\"%016llX\",\"snapshot\":",
                     s_game.c_str(), s_session.c_str(), s_history_seq, reason ? reason : "",
                     (unsigned long long)sig);
            line = head + json_string(immutable.string()) + "}\n";
        } else {
            copy_failed = true;
            printf("kelvanite: failed to persist overlay capture snapshot %s\n", immutable.string().c_str());
        }
    }
    // Reached without a history folder or after its copy failed: the capture itself then goes into
    // the line instead of a path to it.
    if (line.empty()) {
        snprintf(head, sizeof head,
                 "{\"schema\":\"kelvanite overlay capture addendum v1\",\"game\":\"%s\",\"session\":\"%s\","
                 "\"sequence\":%u,\"reason\":\"%s\",\"fnv64\":\"%016llX\",\"captures\":",
                 s_game.c_str(), s_session.c_str(), s_history_seq, reason ? reason : "", (unsigned long long)sig);
        line = head + capture_json_compact(bytes) + "}\n";
    }
    if (psx::append_synced(s_addendum, line.data(), line.size())) {
        // After a failed immutable copy the signature is not remembered, so the next commit of the
        // same contents tries the copy again.
        if (!copy_failed) s_last_sig = sig;
    } else {
        fprintf(stderr, "kelvanite: failed to append overlay capture history %s\n", s_addendum.c_str());
    }
    return sig;
}

uint64_t write_and_commit_snapshot(const CaptureSnapshotView& v, const char* reason, uint64_t sequence)
{
    char tmp[kPathMax + 64];
    // The temporary sits beside the capture file, which lets the commit rename it into place;
    // process id and sequence keep concurrent writers apart.
    snprintf(tmp, sizeof tmp, "%s.%lu.%llu.tmp", capture_files_path().c_str(), (unsigned long)psx_process_id(),
             (unsigned long long)sequence);
    if (!write_json_snapshot(tmp, v)) return 0;
    return capture_commit_temp(tmp, reason, sequence);
}

// The capture path, game and session stay as they are. Forgetting the newest sequence lets
// numbering start again from a low value.
void capture_files_reset(void)
{
    std::lock_guard<std::mutex> lock(s_commit_mutex);
    s_have_newest = false;
    s_newest_seq = 0;
    s_history_on = false;
    s_history_dir.clear();
    s_addendum.clear();
    s_history_seq = 0;
    s_last_sig = 0;
}

extern "C" void overlay_capture_configure_history(int32_t enabled, const char* history_dir, const char* game)
{
    char id[OVERLAY_GAME_ID_MAX + 1];
    overlay_cache_game_id(game, id);
    char stamp[32] = "19700101T000000Z";
    const std::time_t now = std::time(nullptr);
    if (const std::tm* utc = std::gmtime(&now)) std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", utc);
    const std::string addendum = dir_part(capture_files_path()) + "/overlay_captures.addendum.jsonl";
    std::string dir = history_dir ? history_dir : "";
    if (dir.size() > kHistoryDirMax) dir.clear();
    {
        // The settings change together under the commit mutex, so a commit on a writer thread sees
        // either the old set or the new one, never a mixture.
        std::lock_guard<std::mutex> lock(s_commit_mutex);
        s_history_seq = 0;
        s_last_sig = 0;
        s_history_on = enabled != 0;
        s_game = id;
        s_session = std::string(stamp) + "-p" + std::to_string(psx_process_id());
        s_addendum = addendum;
        s_history_dir = dir;
    }
    if (enabled) {
        printf("kelvanite: durable overlay capture history enabled (%s%s%s)\n", addendum.c_str(),
               dir.empty() ? "" : "; immutable dir=", dir.c_str());
        fflush(stdout);
    }
}
