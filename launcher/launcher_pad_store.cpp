// The launcher's gamepad binding store over input.ini.
#include "launcher/launcher_pad_store.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "host/input/host_input_ini.h"
#include "launcher/launcher_read_file.h"
#include "platform/psx_files.h"
#include "platform/psx_sdl_gamepad.h"

namespace {

// Keeps the gamepad bindings of up to four layouts in memory and mirrors each one to its ini file.
// Calls that take a spec go through open, which finds the layout's slot by the spec's address and
// parses the file when the cache can't be used. Calls that change something then find or allocate
// the pad's entry, edit it and write the whole file again, while the queries read the cached
// entries. Loading can write too, when the file is missing or needs repair. All of this shares
// s_stores without a lock, so the calls have to stay on one thread.
struct PadEntry {
    std::string guid;
    std::string name;
    int32_t name_custom;
    int32_t deadzone;
    std::string rows[kRuiPadRows];
    int32_t used;
};

// A null spec marks a free slot. The rows here are the shared [mapping] values; each pad has its
// own full set, and a deleted pad leaves a gap in pads that the next new pad fills.
struct Store {
    const RuiPadSpec* spec;
    std::string rows[kRuiPadRows];
    PadEntry pads[kRuiPadMaxPads];
    int32_t loaded;
    std::string path;
};

// Slots are claimed in open and given back only by rui_pad_binds_forget_all. The spec pointer is
// kept and compared by address, so callers must pass the same record each time and keep it alive.
Store s_stores[kRuiPadMaxStores];

std::string lower(std::string s)
{
    // The unsigned cast matters for bytes above 127: a negative char passed to tolower is
    // undefined behaviour.
    for (char& c : s) c = (char)tolower((unsigned char)c);
    return s;
}

std::string cut(const char* s, size_t n) { return s ? std::string(s).substr(0, n) : std::string(); }

void copy_out(const std::string& s, char* out, size_t size)
{
    if (!out || size == 0) return;
    // One byte is held back for the terminator: with size 8, a 10-byte string is copied as 7 bytes
    // and a zero.
    const size_t n = s.size() < size - 1 ? s.size() : size - 1;
    memcpy(out, s.data(), n);
    out[n] = 0;
}

int clamp_pct(int v) { return v < 0 ? 0 : v > 100 ? 100 : v; }

// Caps the loops over keys and defaults at the fixed size of the row arrays: a spec with 30 keys
// uses the first 24.
int row_count(const RuiPadSpec* spec) { return spec->key_count < kRuiPadRows ? spec->key_count : kRuiPadRows; }

std::string row_default(const RuiPadSpec* spec, int row)
{
    return spec->defaults && spec->defaults[row] ? std::string(spec->defaults[row]) : std::string();
}

// The whole source list as written, so rows nobody edits keep every source;
// "none" and "disabled" mean unbound.
std::string row_value(const std::string& value)
{
    // Only the comparison is in lower case; the value returned keeps the case it had in the file.
    const std::string l = lower(value);
    return l == "none" || l == "disabled" ? std::string() : value;
}

// The used flag is tested first because a free slot has an empty guid and would otherwise match an
// empty one. The guid comparison is exact, case included.
PadEntry* find_pad(Store& st, const char* guid)
{
    if (!guid) return nullptr;
    for (PadEntry& p : st.pads)
        if (p.used && p.guid == guid) return &p;
    return nullptr;
}

// Gives back the pad's existing entry or fills the first free slot. With all 16 taken it returns
// null, which the public calls turn into a result of 0 and the file reader into ignored lines.
PadEntry* alloc_pad(Store& st, const std::string& guid)
{
    if (PadEntry* p = find_pad(st, guid.c_str())) return p;
    for (PadEntry& p : st.pads) {
        if (p.used) continue;
        p = PadEntry{};
        p.used = 1;
        p.deadzone = clamp_pct(st.spec->default_deadzone);
        p.guid = guid.substr(0, 39);
        // The shared rows are copied, not linked, so a later change to them does not reach a pad
        // that already exists. A shared row that is unbound is replaced by the layout's default
        // here, not copied as unbound.
        for (int r = 0; r < row_count(st.spec); ++r)
            p.rows[r] = st.rows[r].empty() ? row_default(st.spec, r) : st.rows[r];
        return &p;
    }
    return nullptr;
}

// Works on the shared rows or on one pad's, whichever array the caller passes. An unknown key is
// ignored, and a key repeated in the file ends up with its last value.
void mapping_line(const RuiPadSpec* spec, std::string* rows, const std::string& key, const std::string& value)
{
    for (int r = 0; r < row_count(spec); ++r)
        if (spec->keys[r] && key == spec->keys[r]) {
            rows[r] = row_value(value);
            return;
        }
}

// A d-pad direction bound to another direction's default while that one
// still uses it is given its own default back.
bool heal_cardinals(const RuiPadSpec* spec, std::string* rows)
{
    const int lo = spec->cardinal_start < 0 ? 0 : spec->cardinal_start;
    int hi = spec->cardinal_start + spec->cardinal_count;
    // The cap keeps a range that runs past the last row from indexing outside the array. With
    // start 4 and count 4 the loop covers rows 4 to 7.
    if (hi > row_count(spec)) hi = row_count(spec);
    bool changed = false;
    for (int r = lo; r < hi; ++r) {
        const std::string own = row_default(spec, r);
        if (rows[r].empty() || rows[r] == own) continue;
        for (int o = lo; o < hi; ++o) {
            if (o == r) continue;
            const std::string other = row_default(spec, o);
            // Say rows A and B default to x and y. If the file has both at y, A goes back to x. If
            // they were swapped, A at y and B at x, neither test matches and the swap is kept.
            if (rows[o] == other && other == rows[r]) {
                rows[r] = own;
                changed = true;
                break;
            }
        }
    }
    return changed;
}

bool read_whole(const std::string& path, std::string& out)
{
    return launcher::read_file(path, out);
}

void read_file(Store& st, const std::string& text)
{
    // Defaults go in before the scan, so a row the file does not mention keeps its default instead
    // of becoming unbound. Empty text therefore gives a store of defaults with no pads.
    for (int r = 0; r < kRuiPadRows; ++r) st.rows[r] = r < row_count(st.spec) ? row_default(st.spec, r) : "";
    for (PadEntry& p : st.pads) p = PadEntry{};
    // Carries the current pad from a section header to the lines below it. Each header clears it
    // first, so keys of a following section can't land on the previous pad.
    PadEntry* pad = nullptr;
    input_ini_scan(text, [&](const InputIniLine& l) {
        if (l.header) {
            pad = nullptr;
            // "mapping." is 8 characters long, so a header with nothing after the dot allocates no
            // pad.
            if (l.section.size() > 8 && l.section.compare(0, 8, "mapping.") == 0)
                pad = alloc_pad(st, l.section.substr(8));
            return;
        }
        if (l.section == "mapping") {
            mapping_line(st.spec, st.rows, l.key, l.value);
        } else if (pad && l.section.compare(0, 8, "mapping.") == 0) {
            if (l.key == "deadzone") {
                pad->deadzone = clamp_pct(atoi(l.value.c_str()));
            } else if (l.key == "name_custom") {
                // A zero does not clear the flag; a fresh entry already starts at 0.
                if (atoi(l.value.c_str()) != 0) pad->name_custom = 1;
            } else if (l.key == "name") {
                // A non-empty [gamepads] name wins in either order: read earlier, it blocks this
                // assignment; read later, it overwrites the name set here.
                if (pad->name.empty()) pad->name = l.value.substr(0, 63);
            } else {
                mapping_line(st.spec, pad->rows, l.key, l.value);
            }
        } else if (l.section == "gamepads") {
            // The cut to 39 characters matches the one in alloc_pad, so the lookup compares
            // against the guid in the form it is stored.
            if (PadEntry* p = alloc_pad(st, l.key.substr(0, 39))) p->name = l.value.substr(0, 63);
        }
    });
}

// Picks out the sections write_ini produces itself, whatever their case, so that their old text is
// not carried over beside the new.
bool binding_section(const std::string& line)
{
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size() || line[i] != '[') return false;
    const size_t close = line.find(']', i);
    // Without a closing bracket the name runs to the end of the line.
    const std::string name = lower(line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1));
    return name == "mapping" || name == "gamepads" || name.compare(0, 8, "mapping.") == 0;
}

bool is_header(const std::string& line)
{
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    return i < line.size() && line[i] == '[';
}

void rows_text(const RuiPadSpec* spec, int width, const std::string* rows, std::string& out)
{
    char buf[512];
    for (int r = 0; r < row_count(spec); ++r) {
        snprintf(buf, sizeof buf, "%-*s = ", width, spec->keys[r] ? spec->keys[r] : "");
        out += buf;
        // An empty row has to be written as "none", which row_value turns back into empty; leaving
        // the line out would bring the default back on the next load. The value is appended
        // outside buf, so a long source list is not cut to the buffer's size.
        out += rows[r].empty() ? std::string("none") : rows[r];
        out += "\n";
    }
}

// Builds the new file from the lines on disk that are not bindings, followed by the sections held
// in memory. Returns 1 when the write succeeds; on 0 the change stays in memory.
int write_ini(Store& st)
{
    const RuiPadSpec* spec = st.spec;
    int width = spec->key_width;
    // A longest key of 14 characters gives 14, and keys of up to 11 give 11, which is also the
    // length of "name_custom", so the equals signs line up.
    if (width < 1) {
        width = 11;
        for (int r = 0; r < row_count(spec); ++r)
            if (spec->keys[r] && (int)strlen(spec->keys[r]) > width) width = (int)strlen(spec->keys[r]);
    }
    std::string old, out;
    bool kept = false;
    // The file is read again here instead of being remembered from the load, so changes made
    // meanwhile to other sections survive.
    if (read_whole(st.path, old)) {
        bool skipping = false;
        size_t start = 0;
        while (start < old.size()) {
            size_t end = old.find('\n', start);
            if (end == std::string::npos) end = old.size();
            std::string line = old.substr(start, end - start);
            start = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // The flag changes only at a header, so everything below a binding header goes,
            // comments included, until a header of another kind. Lines above the first header are
            // kept.
            if (is_header(line)) skipping = binding_section(line);
            if (skipping || line.find_first_not_of(" \t") == std::string::npos) continue;
            out += line;
            out += "\n";
            kept = true;
        }
    }
    // Added only when nothing was carried over. Text placed above the sections is itself carried
    // over by the next write, so it is not added twice.
    if (!kept && spec->header_text) out += spec->header_text;
    char buf[256];
    bool any_name = false;
    // The [gamepads] section is left out when no pad has a name.
    for (const PadEntry& p : st.pads) any_name |= p.used && !p.name.empty();
    if (any_name) {
        out += "[gamepads]\n";
        for (const PadEntry& p : st.pads)
            if (p.used && !p.name.empty()) out += p.guid + " = " + p.name + "\n";
        out += "\n";
    }
    out += "[mapping]\n";
    rows_text(spec, width, st.rows, out);
    out += "\n";
    for (const PadEntry& p : st.pads) {
        if (!p.used) continue;
        out += "[mapping." + p.guid + "]\n";
        snprintf(buf, sizeof buf, "%-*s = %d\n%-*s = %d\n", width, "deadzone", clamp_pct(p.deadzone), width,
                 "name_custom", p.name_custom ? 1 : 0);
        out += buf;
        rows_text(spec, width, p.rows, out);
        out += "\n";
    }
    return psx::atomic_write_file(st.path, out) ? 1 : 0;
}

void load(Store& st, const char* path)
{
    st.path = cut(path ? path : "input.ini", 1023);
    std::string text;
    const bool exists = read_whole(st.path, text);
    read_file(st, text);
    bool healed = heal_cardinals(st.spec, st.rows);
    // The |= form runs the repair for each used pad even once healed is true, where a
    // short-circuiting || would skip the rest.
    for (PadEntry& p : st.pads)
        if (p.used) healed |= heal_cardinals(st.spec, p.rows);
    bool probes_missing = false;
    // The search for stick rows is needed only if no write is due already. A null or empty probe
    // list asks for nothing.
    if (exists && !healed && st.spec->stick_probes && st.spec->stick_probes[0]) {
        probes_missing = true;
        size_t start = 0;
        while (probes_missing && start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            size_t i = text.find_first_not_of(" \t", start);
            // The search for i can run past a blank line into a later one, so i < end keeps that
            // text from counting for this line; it also rejects npos. Only the start is compared:
            // the probe "ab" matches the line "  abc = x".
            for (const char* const* p = st.spec->stick_probes; *p && i < end; ++p)
                if (text.compare(i, strlen(*p), *p) == 0) probes_missing = false;
            start = end + 1;
        }
    }
    // Writing is enough to add missing rows, because read_file has already filled them with
    // defaults.
    if (!exists || healed || probes_missing) write_ini(st);
    // Set whether or not the write worked, so the store goes on serving what it has in memory.
    st.loaded = 1;
}

// Returns the store ready for use, or null for a null spec or when all four slots belong to other
// layouts. Each caller has to handle the null.
Store* open(const RuiPadSpec* spec, const char* path, bool force)
{
    if (!spec) return nullptr;
    Store* st = nullptr;
    for (Store& s : s_stores)
        if (s.spec == spec) st = &s;
    if (!st)
        for (Store& s : s_stores)
            if (!s.spec) {
                s = Store{};
                s.spec = spec;
                st = &s;
                break;
            }
    if (!st) {
        fprintf(stderr, "[pad_binds] no free store for spec %p \xE2\x80\x94 raise RUI_PAD_MAX_STORES\n",
                (const void*)spec);
        return nullptr;
    }
    // A null path reloads on each call; with a path given, a loaded store is reused until the path
    // differs.
    if (force || !st->loaded || !path || st->path != path) load(*st, path);
    return st;
}

bool filled(const char* s) { return s && *s; }

} // namespace

// Forces a new parse even for the same path, replacing the cached rows and pads.
void rui_pad_binds_init(const RuiPadSpec* spec, const char* path) { open(spec, path, true); }

int rui_pad_binds_remember(const RuiPadSpec* spec, const char* path, const char* guid, const char* name,
                           int deadzone)
{
    Store* st = open(spec, path, false);
    if (!st || !filled(guid)) return 0;
    PadEntry* p = alloc_pad(*st, guid);
    if (!p) return 0;
    // The generic name "Gamepad" is never stored here, and a name marked custom is replaced only
    // if it is empty.
    if (filled(name) && strcmp(name, "Gamepad") != 0 && (!p->name_custom || p->name.empty()))
        p->name = cut(name, 63);
    // A negative deadzone leaves the stored one as it is.
    if (deadzone >= 0) p->deadzone = deadzone > 100 ? 100 : deadzone;
    return write_ini(*st);
}

int rui_pad_binds_save_profile(const RuiPadSpec* spec, const char* path, const char* guid, const char* name,
                               int custom, int deadzone)
{
    Store* st = open(spec, path, false);
    if (!st || !filled(guid)) return 0;
    PadEntry* p = alloc_pad(*st, guid);
    if (!p) return 0;
    if (filled(name)) p->name = cut(name, 63);
    p->name_custom = custom ? 1 : 0;
    // Unlike in rui_pad_binds_remember, a negative deadzone here means the layout's default, not
    // the stored value.
    p->deadzone = clamp_pct(deadzone < 0 ? spec->default_deadzone : deadzone);
    return write_ini(*st);
}

int rui_pad_binds_rename(const RuiPadSpec* spec, const char* path, const char* guid, const char* name)
{
    Store* st = open(spec, path, false);
    if (!st || !filled(guid) || !filled(name)) return 0;
    PadEntry* p = alloc_pad(*st, guid);
    if (!p) return 0;
    p->name = cut(name, 63);
    // The mark makes later rui_pad_binds_remember calls leave this name alone.
    p->name_custom = 1;
    return write_ini(*st);
}

void rui_pad_binds_delete(const RuiPadSpec* spec, const char* path, const char* guid)
{
    Store* st = open(spec, path, false);
    PadEntry* p = st ? find_pad(*st, guid) : nullptr;
    // An unknown pad causes no write. For a known one, the cleared slot is skipped by write_ini,
    // so its section and its [gamepads] line both disappear.
    if (!p) return;
    *p = PadEntry{};
    write_ini(*st);
}

void rui_pad_binds_label(const RuiPadSpec* spec, const char* path, const char* guid, int row, char* out,
                         size_t size)
{
    Store* st = open(spec, path, false);
    if (!st || row < 0 || row >= row_count(spec)) return copy_out("(unbound)", out, size);
    // A lookup instead of an allocation, so asking for a label does not add the pad to the store.
    const PadEntry* p = find_pad(*st, guid);
    if (p && !p->rows[row].empty()) return copy_out(p->rows[row], out, size);
    if (!st->rows[row].empty()) return copy_out(st->rows[row], out, size);
    const std::string d = row_default(spec, row);
    copy_out(d.empty() ? std::string("(unbound)") : d, out, size);
}

int rui_pad_binds_set(const RuiPadSpec* spec, const char* path, const char* guid, int row, int kind, int code,
                      int direction)
{
    Store* st = open(spec, path, false);
    if (!st || !filled(guid) || row < 0 || row >= row_count(spec)) return 0;
    PadEntry* p = alloc_pad(*st, guid);
    if (!p) return 0;
    // Stays empty for other kinds and for a button without a name, which saves the row as "none".
    std::string value;
    if (kind == 1) {
        const char* n = psx_sdl_gamepad_string_for_button(code);
        value = n ? n : "";
    } else if (kind == 2) {
        const char* n = psx_sdl_gamepad_string_for_axis(code);
        char buf[32];
        // An axis named "leftx" gives "leftx-" for direction -1 and "leftx+" for 0 or 1.
        snprintf(buf, sizeof buf, "%s%c", n ? n : "axis", direction < 0 ? '-' : '+');
        value = buf;
    }
    p->rows[row] = value;
    return write_ini(*st);
}

int rui_pad_binds_reset(const RuiPadSpec* spec, const char* path, const char* guid)
{
    Store* st = open(spec, path, false);
    if (!st || !filled(guid)) return 0;
    PadEntry* p = alloc_pad(*st, guid);
    if (!p) return 0;
    // Goes back to the layout's defaults, not to the shared rows; the pad's name and deadzone are
    // kept.
    for (int r = 0; r < row_count(spec); ++r) p->rows[r] = row_default(spec, r);
    return write_ini(*st);
}

int rui_pad_binds_known_count(const RuiPadSpec* spec, const char* path)
{
    Store* st = open(spec, path, false);
    int n = 0;
    if (st)
        for (const PadEntry& p : st->pads) n += p.used ? 1 : 0;
    return n;
}

int rui_pad_binds_known_at(const RuiPadSpec* spec, const char* path, int index, char* guid_out,
                           size_t guid_size, char* name_out, size_t name_size)
{
    Store* st = open(spec, path, false);
    if (!st || index < 0) return 0;
    for (const PadEntry& p : st->pads) {
        // Free slots must not use up the index, so used is tested before the decrement. With slots
        // used, free, used and index 1, the first lowers it to 0, the second is passed over and
        // the third is returned.
        if (!p.used || index-- > 0) continue;
        copy_out(p.guid, guid_out, guid_size);
        // An empty or generic name is replaced in the output only; the stored entry does not
        // change.
        if (!p.name.empty() && p.name != "Gamepad")
            copy_out(p.name, name_out, name_size);
        else if (p.guid.size() >= 8)
            copy_out("Controller \xE2\x80\xA6" + p.guid.substr(p.guid.size() - 8), name_out, name_size);
        else
            copy_out("Controller", name_out, name_size);
        return 1;
    }
    return 0;
}

void rui_pad_binds_name(const RuiPadSpec* spec, const char* path, const char* guid, char* out, size_t size)
{
    Store* st = open(spec, path, false);
    const PadEntry* p = st ? find_pad(*st, guid) : nullptr;
    // Gives the stored name as it is, without the made-up replacement of rui_pad_binds_known_at;
    // an unknown pad gives an empty string.
    copy_out(p ? p->name : std::string(), out, size);
}

int rui_pad_binds_name_is_custom(const RuiPadSpec* spec, const char* path, const char* guid)
{
    Store* st = open(spec, path, false);
    const PadEntry* p = st ? find_pad(*st, guid) : nullptr;
    return p && p->name_custom ? 1 : 0;
}

int rui_pad_binds_deadzone(const RuiPadSpec* spec, const char* path, const char* guid)
{
    Store* st = open(spec, path, false);
    const PadEntry* p = st ? find_pad(*st, guid) : nullptr;
    // An unknown pad reports the layout's default. The spec is tested again because open also
    // returns null for a null spec.
    return p ? clamp_pct(p->deadzone) : (spec ? spec->default_deadzone : 0);
}

void rui_pad_binds_sibling_path(const char* base, const char* file, char* out, size_t size)
{
    if (!filled(file)) return copy_out("", out, size);
    std::string folder;
    if (base) {
        const char* a = strrchr(base, '/');
        const char* b = strrchr(base, '\\');
        const char* sep = a > b ? a : b;
        // The separator itself is included: base "a/b/c.ini" with file "x.ini" gives "a/b/x.ini".
        // A base without a separator gives the file name alone.
        if (sep) folder.assign(base, (size_t)(sep - base) + 1);
    }
    copy_out(folder + file, out, size);
}

void rui_pad_made_up_name(const char* guid, char* out, size_t size)
{
    const std::string g = guid ? guid : "";
    if (g.empty()) return copy_out("Controller", out, size);
    if (g.size() < 8) return copy_out("Controller " + g, out, size);
    // The guid "0123456789ab" ends up as "Controller …456789ab".
    copy_out("Controller \xE2\x80\xA6" + g.substr(g.size() - 8), out, size);
}

void rui_pad_binds_forget_all(void)
{
    // Clears memory only; the files stay, and the next call that takes a spec loads its file
    // again.
    for (Store& s : s_stores) s = Store{};
}
