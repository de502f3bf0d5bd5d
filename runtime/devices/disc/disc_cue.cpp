// Cue sheet parser: FILE, TRACK, PREGAP, POSTGAP and INDEX lines into a
// CueSheet, every FILE name resolved below the sheet's folder.
#include "devices/disc/disc_cue.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <fstream>
#include <istream>
#include <system_error>

#include "config/host_paths.h"

namespace fs = std::filesystem;

namespace KelvaniteV4 {

namespace {

bool is_sep(char c) { return c == '/' || c == '\\'; }

// Converts byte for byte, so the copy has the line's length and an offset found in it is valid in
// the original too; parse_file_line relies on this.
std::string upper_copy(const std::string& s)
{
    std::string out = s;
    // The cast matters because toupper is undefined for a negative char, which a non-ASCII byte
    // can be.
    for (char& c : out) c = (char)std::toupper((unsigned char)c);
    return out;
}

// The scanf-style patterns of the sheet (" TRACK %d %31s", " INDEX %d %d:%d:%d"):
// a blank in the pattern matches any run of white space, numbers skip white
// space before them, other characters must match exactly. Numbers saturate
// at the 32-bit range instead of wrapping.
struct Scan {
    // Points into the caller's NUL-terminated text, which must outlive the Scan. A failed match
    // leaves it where matching stopped, so parse_line starts a fresh Scan for each pattern.
    const char* p;

    void blanks()
    {
        while (*p && std::isspace((unsigned char)*p)) p++;
    }
    // Compares case exactly, so the text must already be upper case. No blank is required after
    // the word: "TRACK01 AUDIO" still reads as track 1.
    bool keyword(const char* kw)
    {
        blanks();
        for (; *kw; kw++, p++)
            if (*p != *kw) return false;
        return true;
    }
    bool ch(char c)
    {
        if (*p != c) return false;
        p++;
        return true;
    }
    bool number(int64_t& out)
    {
        blanks();
        bool neg = false;
        if (*p == '+' || *p == '-') neg = *p++ == '-';
        if (!std::isdigit((unsigned char)*p)) return false;
        int64_t v = 0;
        // Once past the range, further digits are consumed but not added, so v cannot overflow and
        // p still ends behind the whole number. 99999999999 gives 2147483647, and with a minus
        // sign -2147483648.
        for (; std::isdigit((unsigned char)*p); p++)
            if (v <= INT32_MAX) v = v * 10 + (*p - '0');
        if (v > INT32_MAX) v = neg ? (int64_t)INT32_MAX + 1 : INT32_MAX;
        out = neg ? -v : v;
        return true;
    }
    // Stops after `max` characters and leaves the rest of a longer word unread.
    bool word(std::string& out, size_t max)
    {
        blanks();
        out.clear();
        while (*p && !std::isspace((unsigned char)*p) && out.size() < max) out.push_back(*p++);
        return !out.empty();
    }
    // mm:ss:ff as frames, computed in 64 bits
    bool time(int64_t& frames)
    {
        int64_t m = 0, s = 0, f = 0;
        if (!number(m) || !ch(':') || !number(s) || !ch(':') || !number(f)) return false;
        // 02:10:05 gives (2 * 60 + 10) * 75 + 5 = 9755 frames. The fields are not range-checked,
        // so 00:75:00 simply counts 75 seconds, 5625 frames.
        frames = (m * 60 + s) * 75 + f;
        return true;
    }
};

// The first blank-separated word at or after `from`; npos start when none.
std::string word_after(const std::string& line, size_t from, size_t* start = nullptr)
{
    size_t i = from;
    while (i < line.size() && std::isspace((unsigned char)line[i])) i++;
    size_t j = i;
    while (j < line.size() && !std::isspace((unsigned char)line[j])) j++;
    if (start) *start = i;
    // substr throws when its start lies past the end, so the start is clamped; a `from` at or
    // beyond the end yields an empty word.
    return line.substr(i < line.size() ? i : line.size(), j - i);
}

bool is_device_name(const std::string& component)
{
    // Windows reserves these names whatever extension follows, so only the part before the first
    // dot counts: "nul.bin" is refused just like "NUL".
    const std::string stem = upper_copy(component.substr(0, component.find('.')));
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
}

// A FILE name may only name something below the sheet's folder.
bool cue_name_allowed(const std::string& name)
{
    if (name.empty()) return false;
    if (name.size() >= 2 && is_sep(name[0]) && is_sep(name[1])) return false; // network or device namespace
    const fs::path p(name);
    if (p.has_root_name() || p.has_root_directory()) return false;
    // Normalising first folds inner ".." parts, so only a real climb is left to find: "a/../b.bin"
    // becomes "b.bin" and passes, "a/../../b.bin" becomes "../b.bin" and is refused.
    const fs::path norm = p.lexically_normal();
    if (norm.empty() || norm == ".") return false;
    for (const fs::path& part : norm) {
        const std::string s = path_utf8(part);
        if (s == "..") return false;
        if (is_device_name(s)) return false;
    }
    return true;
}

// Carries what the lines since TRACK have declared until INDEX 01 turns it into a CueTrack. A
// track is either current or closed, not both: TRACK sets has_current and clears has_closed, INDEX
// 01 does the reverse, and a FILE line clears both.
struct ParseState {
    bool has_current = false; // a track is being built
    int32_t current = 0;
    int32_t current_line = 0; // its TRACK line
    bool has_closed = false;  // a track's INDEX 01 was taken since TRACK/FILE
    int32_t closed = 0;
    int64_t pending_pregap = 0;
    bool has_index00 = false;
    int64_t pending_index00 = 0;
    int32_t pending_index00_line = 0;
    bool audio = false;
    int32_t sector_size = 0;
    int32_t line = 0;        // the line being parsed, from 1
    int64_t last_number = 0; // of the last TRACK line; 0 before the first

    // Tracks numbered 0 or below take no PREGAP or INDEX lines.
    bool taking() const { return has_current && current > 0; }
    // Leaves last_number alone, so track numbering runs on across FILE lines instead of restarting
    // with each file.
    void reset_track()
    {
        has_current = has_closed = has_index00 = false;
        pending_pregap = 0;
    }
};

std::string track_name(int64_t number)
{
    char text[32];
    std::snprintf(text, sizeof text, "track %02lld", (long long)number);
    return text;
}

// Keeps the first layout problem of the sheet.
void refuse(CueSheet& sheet, int32_t line, const std::string& reason)
{
    if (sheet.error.empty()) sheet.error = "line " + std::to_string(line) + ": " + reason;
}

// A track still waiting for its INDEX 01 when the sheet moves on.
void close_open_track(CueSheet& sheet, const ParseState& st, const char* before)
{
    if (!st.has_current) return;
    std::string reason = track_name(st.current) + " has no INDEX 01";
    if (before) reason += before;
    refuse(sheet, st.current_line, reason);
}

// The drive reports tracks 1, 2, ... up to 99: anything else is refused.
// Only the first problem is kept, so the numbers before it ran 1 to `last`.
void check_track_number(CueSheet& sheet, ParseState& st, int64_t number)
{
    const std::string name = track_name(number);
    if (st.last_number == 0 && number != 1)
        refuse(sheet, st.line, "the first track is numbered " + std::to_string(number) + "; numbering must start at 01");
    else if (number >= 1 && number <= st.last_number)
        refuse(sheet, st.line, name + " repeats an earlier track number");
    else if (st.last_number != 0 && number != st.last_number + 1)
        refuse(sheet, st.line, name + " follows " + track_name(st.last_number) +
                                   "; tracks must be numbered 01, 02, ... in order");
    else if (number > 99)
        refuse(sheet, st.line, name + " is past 99, the last track a disc can hold");
    // Updated even after a refusal, which does no harm because refuse() keeps only the first
    // reason.
    st.last_number = number;
}

// A track's pregap may not follow its start, and in one file each track
// starts after the one before it starts: else the drive would report
// tracks out of order or without sectors.
void check_index_order(CueSheet& sheet, const ParseState& st, const CueTrack& t)
{
    // Equal times pass: that is a pregap of no length.
    if (t.has_index00 && t.index00 > t.index01) {
        refuse(sheet, st.line, track_name(t.number) + "'s INDEX 00 at " + cue_time_text(t.index00) +
                                   " comes after its INDEX 01 at " + cue_time_text(t.index01));
        return;
    }
    // Index times count from the start of their own file, so tracks of different files cannot be
    // compared.
    if (sheet.tracks.empty() || sheet.tracks.back().file_index != t.file_index) return;
    const CueTrack& prev = sheet.tracks.back();
    const int64_t first = t.has_index00 ? t.index00 : t.index01;
    // The track begins at its INDEX 00 if it has one. An equal start is refused as well, since the
    // previous track would be left without a single frame.
    if (first <= prev.index01)
        refuse(sheet, t.has_index00 ? st.pending_index00_line : st.line,
               track_name(t.number) + " starts at " + cue_time_text(first) + ", not after " +
                   track_name(prev.number) + " at " + cue_time_text(prev.index01));
}

// Adds the file, if the line names one, and ends whatever track was open. The second part happens
// even when no name could be read, so later INDEX lines need a new TRACK line first.
void parse_file_line(const std::string& line, const std::string& upper, const fs::path& folder,
                     CueSheet& sheet, ParseState& st)
{
    const size_t n = upper.find("FILE") + 4;
    std::string name, type;
    bool have = false;
    const size_t q = line.find('"', n);
    if (q != std::string::npos) {
        const size_t close = line.find('"', q + 1);
        // Empty quotes or a missing closing quote add no file.
        if (close != std::string::npos && close > q + 1) {
            name = line.substr(q + 1, close - q - 1);
            type = word_after(line, close + 1);
            have = true;
        }
    } else {
        size_t at = 0;
        // Without quotes the name ends at the first blank, and the next word is the type.
        name = word_after(line, n, &at);
        if (!name.empty()) {
            type = word_after(line, at + name.size());
            have = true;
        }
    }
    if (have) {
        CueFileRef ref;
        ref.name = name;
        ref.binary = type.size() == 6 && text_equal_ci(type, "BINARY");
        // A refused or absent file is still listed, because tracks refer to files by position and
        // usable() has to see that one is missing.
        ref.path = resolve_cue_relative_file(folder, name);
        ref.exists = !ref.path.empty() && disc_is_regular_file(ref.path);
        sheet.files.push_back(std::move(ref));
    }
    const std::string before = " before the FILE line at line " + std::to_string(st.line);
    close_open_track(sheet, st, before.c_str());
    st.reset_track();
}

void parse_line(const std::string& line, const fs::path& folder, CueSheet& sheet, ParseState& st)
{
    const std::string upper = upper_copy(line);
    // FILE is tested first and matches anywhere in the line, so the patterns below see only lines
    // without that word.
    if (upper.find("FILE") != std::string::npos) {
        parse_file_line(line, upper, folder, sheet, st);
        return;
    }
    int64_t a = 0, t = 0;
    std::string mode;
    Scan s{upper.c_str()};
    // All three parts must be present; a TRACK line without a mode word is skipped and leaves the
    // open track as it was.
    if (s.keyword("TRACK") && s.number(a) && s.word(mode, 31)) {
        close_open_track(sheet, st, nullptr);
        check_track_number(sheet, st, a);
        st.has_current = true;
        // The cast loses nothing, as number() saturates at the 32-bit range.
        st.current = (int32_t)a;
        st.current_line = st.line;
        st.audio = mode.find("AUDIO") != std::string::npos;
        st.sector_size = 0;
        if (st.audio) {
            st.sector_size = 2352;
        } else if (const size_t slash = mode.find('/'); slash != std::string::npos) {
            int64_t v = 0;
            // MODE2/2352 yields 2352. Growth stops once v reaches 100000, so a long run of digits
            // cannot overflow, and a size outside the three known ones stays 0, meaning
            // undeclared.
            for (size_t i = slash + 1; i < mode.size() && std::isdigit((unsigned char)mode[i]); i++)
                if (v < 100000) v = v * 10 + (mode[i] - '0');
            if (v == 2048 || v == 2336 || v == 2352) st.sector_size = (int32_t)v;
        }
        st.pending_pregap = 0;
        st.has_index00 = false;
        st.has_closed = false;
        return;
    }
    s = Scan{upper.c_str()};
    if (s.keyword("PREGAP") && s.time(t)) {
        // Held back until INDEX 01 copies it into the track; a PREGAP after that line finds no
        // current track and is ignored.
        if (st.taking()) st.pending_pregap = t;
        return;
    }
    s = Scan{upper.c_str()};
    if (s.keyword("POSTGAP") && s.time(t)) {
        // POSTGAP comes after INDEX 01, when the track is already in the list, so it is written
        // there. TRACK and FILE lines clear has_closed, which keeps a later POSTGAP off the
        // earlier track.
        if (st.has_closed && !sheet.tracks.empty() && sheet.tracks.back().number == st.closed)
            sheet.tracks.back().postgap = t;
        return;
    }
    s = Scan{upper.c_str()};
    if (s.keyword("INDEX") && s.number(a) && s.time(t)) {
        // After INDEX 01 no track is current, so INDEX 02 and above, or a repeated INDEX 01,
        // change nothing.
        if (!st.taking()) return;
        // Must precede the INDEX 01 branch, where files.size() - 1 would wrap on an empty list.
        if (sheet.files.empty()) {
            if (a == 1) refuse(sheet, st.line, "INDEX 01 of " + track_name(st.current) + " comes before any FILE line");
            return;
        }
        if (a == 0) {
            st.has_index00 = true;
            st.pending_index00 = t;
            st.pending_index00_line = st.line;
        } else if (a == 1) {
            CueTrack tr;
            tr.number = st.current;
            tr.audio = st.audio;
            tr.file_index = sheet.files.size() - 1;
            tr.index01 = t;
            tr.index00 = st.has_index00 ? st.pending_index00 : 0;
            tr.has_index00 = st.has_index00;
            tr.pregap = st.pending_pregap;
            tr.sector_size = st.sector_size;
            tr.index00_line = st.has_index00 ? st.pending_index00_line : 0;
            tr.index01_line = st.line;
            // Has to run before the push, while tracks.back() is still the previous track.
            check_index_order(sheet, st, tr);
            sheet.tracks.push_back(tr);
            st.has_closed = true;
            st.closed = st.current;
            st.has_current = false;
        }
    }
}

} // namespace

bool text_equal_ci(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (std::toupper((unsigned char)a[i]) != std::toupper((unsigned char)b[i])) return false;
    return true;
}

bool CueSheet::usable() const
{
    if (!ok || !error.empty() || files.empty()) return false;
    for (const CueFileRef& f : files)
        if (!f.binary || !f.exists) return false;
    return true;
}

bool CueSheet::has_non_binary_file() const
{
    for (const CueFileRef& f : files)
        if (!f.binary) return true;
    return false;
}

// A result of 0 can also mean the first file, so it does not prove that a data track exists.
size_t CueSheet::data_file_index() const
{
    for (const CueTrack& t : tracks)
        if (!t.audio && t.file_index < files.size()) return t.file_index;
    return 0;
}

CueSheet parse_cue_sheet_stream(std::istream& in, const fs::path& cue_folder)
{
    CueSheet sheet;
    sheet.ok = true;
    ParseState st;
    std::string line;
    while (std::getline(in, line)) {
        // parse_cue_sheet opens the file in binary mode, where CR LF line ends keep their CR.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (st.line < INT32_MAX) st.line++;
        parse_line(line, cue_folder, sheet, st);
    }
    // The last track has no following TRACK or FILE line to expose a missing INDEX 01, so the end
    // of the text does it.
    close_open_track(sheet, st, nullptr);
    return sheet;
}

CueSheet parse_cue_sheet(const fs::path& path)
{
    std::ifstream in;
    if (disc_is_regular_file(path)) in.open(path, std::ios::binary);
    // The default sheet has ok false, which sets a file that would not open apart from an empty
    // one.
    if (!in.is_open()) return CueSheet{};
    return parse_cue_sheet_stream(in, path.parent_path());
}

fs::path resolve_cue_relative_file(const fs::path& cue_folder, const std::string& name)
{
    std::string fixed = name;
    for (char& c : fixed)
        if (c == '\\') c = '/';
    if (!cue_name_allowed(fixed)) return {};
    const fs::path candidate = cue_folder / path_from_utf8(fixed);
    std::error_code ec;
    if (fs::exists(candidate, ec)) return candidate;
    // Only the last component is searched without regard to case; the folders before it must exist
    // as spelled. If several entries differ only in case, the first one the directory yields wins.
    const fs::path parent = candidate.parent_path();
    if (!fs::is_directory(parent, ec)) return candidate;
    const std::string want = path_utf8(candidate.filename());
    fs::directory_iterator it(parent, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path found = it->path();
        if (text_equal_ci(path_utf8(found.filename()), want)) return found;
    }
    // No match still returns the exact candidate rather than an empty path, which is kept for
    // refused names.
    return candidate;
}

std::string cue_time_text(int64_t frames)
{
    // Negative times can arise because number() accepts a minus sign.
    if (frames < 0) frames = 0;
    char text[48];
    // 4500 is 60 * 75, the frames in a minute: 17427 frames give 03:52:27. Minutes are not wrapped
    // and may take more than two digits.
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", (long long)(frames / 4500),
                  (long long)(frames / 75 % 60), (long long)(frames % 75));
    return text;
}

bool path_has_extension_ci(const fs::path& path, const char* extension)
{
    const std::string ext = path_utf8(path.extension());
    return text_equal_ci(ext, extension);
}

bool disc_is_regular_file(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

} // namespace KelvaniteV4
