// The moderation list (see deduzo_moderation.h).
#include "launcher/deduzo_moderation.h"

#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <string>

#include "platform/psx_files.h"

namespace {

// Once the list is full, parsing stops and new ids are not added; entries already there can still
// be changed.
constexpr int kMaxEntries = 512;
constexpr size_t kLine = 512; // lines are read in pieces of at most kLine - 1 bytes

// The id is the key and the label is for display only. With the terminator they hold 39 and 63
// bytes.
struct Entry {
    char id[40];
    char label[64];
    int level;
};

// The live entries are [0, count), in no particular order. path is set by deduzo_moderation_load,
// and loaded records that this has happened.
struct State {
    Entry entries[kMaxEntries];
    int count;
    int loaded;
    char path[1024];
};

State g;

// Each line starts with '#', so take_line skips it on reading. Saving rewrites the file from this
// text and the entries, so comments added by hand do not survive it.
const char* const kHeader =
    "# Players you have chosen not to hear from, or not to meet.\n"
    "#\n"
    "# The key on the left is an opaque account id from the lobby server.\n"
    "# The name on the right is only a LABEL, so this file is readable --\n"
    "# it is never matched on, and it is whatever the player was last\n"
    "# called. Renaming does not escape this list, and nobody inherits an\n"
    "# entry by taking a name.\n"
    "#\n"
    "#   [ignored]  their chat is hidden\n"
    "#   [blocked]  hidden everywhere, and the matchmaker is asked not to\n"
    "#              pair you\n"
    "#\n"
    "# Written by the launcher; safe to edit by hand while it is closed.\n";

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// an id the file can hold and read back as the same entry
bool id_ok(const char* id, size_t n)
{
    if (n == 0 || id[0] == '#') return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = (unsigned char)id[i];
        // Each refused character has a meaning elsewhere: '=' ends the id in the file, '[' opens a
        // section, ';' separates ids in the blocked list, and blanks are trimmed.
        if (c == '=' || c == '[' || c == ';' || c == ' ' || is_control(c)) return false;
    }
    return true;
}

// the label without control characters and without the blanks around it
// that the file would not keep, cut to the field
void put_label(char* out, const char* label, size_t n)
{
    size_t k = 0;
    for (size_t i = 0; i < n && k < sizeof(Entry::label) - 1; ++i) {
        const char c = label[i];
        // The k == 0 test drops blanks until the first kept character, even with control
        // characters between them: a tab, two blanks and "Ann" give "Ann".
        if (is_control((unsigned char)c) || (k == 0 && c == ' ')) continue;
        out[k++] = c;
    }
    while (k > 0 && out[k - 1] == ' ') --k;
    out[k] = 0;
}

// [b, e) without leading blanks and tabs and trailing tabs, CR, LF and blanks
void trim(const char*& b, const char*& e)
{
    while (b < e && (*b == ' ' || *b == '\t')) ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\r' || e[-1] == '\n')) --e;
}

// An exact, case-sensitive match on the id; -1 for null, empty or unknown.
int find(const char* id)
{
    if (!id || !*id) return -1;
    for (int i = 0; i < g.count; ++i)
        if (strcmp(g.entries[i].id, id) == 0) return i;
    return -1;
}

// one line (or piece of a long one); level is the current section's
void take_line(const char* b, const char* e, int& level)
{
    trim(b, e);
    if (b == e || *b == '#' || *b == ';') return;
    if (*b == '[') {
        const std::string s(b, e);
        // An unknown section sets level 0, so its lines are skipped until a known heading comes.
        // Lines before the first heading are skipped the same way.
        level = s == "[ignored]" ? 1 : s == "[blocked]" ? 2 : 0;
        return;
    }
    if (level == 0 || g.count >= kMaxEntries) return;
    // The first '=' splits the line, so a label may contain more of them: "ab12 = x=y" is id
    // "ab12" with label "x=y". Without one the whole line is the id and the label is empty.
    const char* eq = static_cast<const char*>(memchr(b, '=', size_t(e - b)));
    const char *ib = b, *ie = eq ? eq : e, *lb = eq ? eq + 1 : e, *le = e;
    trim(ib, ie);
    trim(lb, le);
    const size_t n = size_t(ie - ib);
    // An id that is too long is dropped here rather than cut, as a cut id would be a different
    // key.
    if (n > sizeof(Entry::id) - 1 || !id_ok(ib, n)) return;
    Entry& en = g.entries[g.count++];
    memset(&en, 0, sizeof en);
    memcpy(en.id, ib, n);
    put_label(en.label, lb, size_t(le - lb));
    en.level = level;
}

} // namespace

void deduzo_moderation_parse(const char* text, size_t size)
{
    // Parsing replaces the list rather than adding to it; null text leaves it empty.
    g.count = 0;
    if (!text) return;
    int level = 0;
    size_t i = 0;
    while (i < size && g.count < kMaxEntries) {
        // a piece ends after its LF or at kLine - 1 bytes, as a fixed line buffer reads it
        size_t j = i;
        // A 600-byte line reaches take_line as pieces of 511 and 89 bytes. Each pass takes at
        // least one byte, so the outer loop moves on.
        while (j < size && j - i < kLine - 1) {
            if (text[j++] == '\n') break;
        }
        take_line(text + i, text + j, level);
        i = j;
    }
}

std::string deduzo_moderation_format()
{
    std::string out = kHeader;
    for (int level = 1; level <= 2; ++level) {
        bool any = false;
        for (int i = 0; i < g.count; ++i) {
            const Entry& en = g.entries[i];
            if (en.level != level) continue;
            // The heading is written with the first entry of its level, so an empty section leaves
            // no trace.
            if (!any) out += level == 1 ? "\n[ignored]\n" : "\n[blocked]\n";
            any = true;
            out += en.id;
            out += " = ";
            out += en.label;
            out += '\n';
        }
    }
    return out;
}

int deduzo_moderation_load(const char* dir)
{
    g.count = 0;
    // Set before the file is opened: a missing file is simply an empty list, and a later save has
    // a path to write to.
    g.loaded = 1;
    snprintf(g.path, sizeof g.path, "%s/moderation.ini", dir && *dir ? dir : ".");
    FILE* f = fopen(g.path, "rb");
    if (!f) return 0;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    fclose(f);
    deduzo_moderation_parse(text.data(), text.size());
    return 0;
}

int deduzo_moderation_save()
{
    // Before a load there is no path, and writing then would store a list that was not read from
    // the file.
    if (!g.loaded) return -1;
    return psx::atomic_write_file(std::filesystem::path(g.path), deduzo_moderation_format()) ? 0 : -1;
}

int deduzo_moderation_level(const char* id)
{
    // Unknown ids give 0, the same value that deduzo_moderation_set takes to mean removal.
    const int i = find(id);
    return i < 0 ? 0 : g.entries[i].level;
}

// Blocked players count as ignored too, since any level but 0 qualifies.
int deduzo_moderation_is_ignored(const char* id) { return deduzo_moderation_level(id) != 0; }

int deduzo_moderation_is_blocked(const char* id) { return deduzo_moderation_level(id) == 2; }

// Adds, changes or, at level 0, removes an entry, then writes the file. Levels 1 and 2 are the two
// that deduzo_moderation_format writes out.
void deduzo_moderation_set(const char* id, const char* label, int level)
{
    if (!id || !*id) return;
    size_t n = strlen(id);
    if (n > sizeof(Entry::id) - 1) n = sizeof(Entry::id) - 1;
    if (!id_ok(id, n)) return;
    char key[sizeof(Entry::id)] = {};
    memcpy(key, id, n);
    const int i = find(key);
    const bool has_label = label && *label;
    if (i >= 0) {
        if (level == 0) {
            // The last entry fills the hole, so indexes change. Removing index 1 of 5 moves entry
            // 4 there, and a loop over deduzo_moderation_get that removes as it goes must look at
            // index 1 again.
            g.entries[i] = g.entries[--g.count];
        } else {
            // A call without a label changes the level and keeps the name already stored.
            if (has_label) put_label(g.entries[i].label, label, strlen(label));
            g.entries[i].level = level;
        }
    } else {
        if (level == 0 || g.count >= kMaxEntries) return;
        Entry& en = g.entries[g.count++];
        // The slot may hold the remains of a removed entry; clearing it leaves an empty label when
        // none is given.
        memset(&en, 0, sizeof en);
        memcpy(en.id, key, n);
        if (has_label) put_label(en.label, label, strlen(label));
        en.level = level;
    }
    // The change stays in memory even if the save returns -1.
    deduzo_moderation_save();
}

int deduzo_moderation_count() { return g.count; }

int deduzo_moderation_get(int index, char* id_buf, size_t id_size, char* label_buf, size_t label_size,
                          int* level_out)
{
    if (index < 0 || index >= g.count) return 0;
    const Entry& en = g.entries[index];
    // Each output is optional, and a short buffer gets a cut but terminated string.
    if (id_buf && id_size) snprintf(id_buf, id_size, "%s", en.id);
    if (label_buf && label_size) snprintf(label_buf, label_size, "%s", en.label);
    if (level_out) *level_out = en.level;
    return 1;
}

// Joins the blocked ids with ';' and returns the length of the whole list without its terminator,
// even when buf is null or too small. For "a1" and "b22" that is 6, so 7 bytes are needed; with 5
// the buffer holds "a1" and the result is still 6.
int deduzo_moderation_blocked_list(char* buf, size_t size)
{
    const bool write = buf && size > 0;
    if (write) buf[0] = 0;
    size_t total = 0, used = 0;
    bool full = false;
    for (int i = 0; i < g.count; ++i) {
        const Entry& en = g.entries[i];
        if (en.level != 2) continue;
        const size_t sep = total ? 1 : 0, n = strlen(en.id);
        total += sep + n;
        if (!write || full) continue;
        const size_t s = used ? 1 : 0;
        if (used + s + n + 1 > size) {
            // After the first id that does not fit, later ones are only counted, so the buffer
            // holds whole ids from the front of the list with no gaps.
            full = true;
            continue;
        }
        if (s) buf[used++] = ';';
        memcpy(buf + used, en.id, n);
        used += n;
        buf[used] = 0;
    }
    return int(total);
}
