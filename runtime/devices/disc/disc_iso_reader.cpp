// Mounting cue sheets and single images: one open stream per track file, the
// LBA map of data spans and zero-filled gaps, the track table, and sector
// reads through that map.
#include "devices/disc/disc_iso_reader.h"

#include <cstdio>
#include <cstring>
#include <system_error>

#include "config/host_paths.h"
#include "devices/disc/disc_cue.h"
#include "devices/disc/disc_file_check.h"
#include "devices/disc/disc_sector.h"

namespace fs = std::filesystem;
using KelvaniteV4::CueTrack;

namespace PS1 {

namespace {

// Opens one track file and decides its sector size: the size the sheet
// declares for it, else the sync pattern (or a size that is a multiple of
// 2352) marks raw sectors. Returns the reason it cannot be used, or empty.
std::string open_segment(const fs::path& file, const std::string& name, size_t index,
                         const std::vector<CueTrack>& tracks, BinSegment& seg)
{
    // The path is empty here when the sheet's name was not resolved to a file, so the message has
    // to quote the name as written.
    if (file.empty()) return "\"" + name + "\" names a file outside the cue sheet's folder.";
    uint64_t size = 0;
    std::string problem = KelvaniteV4::disc_file_problem(file, &size);
    if (!problem.empty()) return problem;
    seg.stream.open(file, std::ios::binary);
    if (!seg.stream.is_open()) return KelvaniteV4::disc_quoted_name(file) + " cannot be opened.";

    // A sector size of 0 means the track declares none. Every track of one file must agree,
    // because the segment has a single raw flag and thus one stride for all its reads.
    int32_t declared = 0;
    for (const CueTrack& t : tracks) {
        if (t.file_index != index || t.sector_size == 0) continue;
        if (declared != 0 && declared != t.sector_size)
            return "its tracks declare both " + std::to_string(declared) + "- and " + std::to_string(t.sector_size) +
                   "-byte sectors for " + KelvaniteV4::disc_quoted_name(file) + ".";
        declared = t.sector_size;
    }
    if (declared == 2336)
        return "it declares 2336-byte sectors for " + KelvaniteV4::disc_quoted_name(file) +
               ", a form this reader does not read.";
    if (declared == 2352 || declared == 2048) {
        seg.raw = declared == 2352;
    } else {
        // Nothing declared a size, as with a single image, so the first 12 bytes decide. The size
        // test counts only when fewer than 12 bytes could be read.
        uint8_t head[12] = {};
        seg.stream.clear();
        seg.stream.seekg(0);
        seg.stream.read(reinterpret_cast<char*>(head), sizeof head);
        seg.raw = seg.stream.gcount() == (std::streamsize)sizeof head
                      ? disc_has_sync(head)
                      : size % 2352 == 0;
        // A short read leaves the stream's failure bits set; clearing them keeps the stream usable
        // for later sector reads.
        seg.stream.clear();
    }
    // Integer division drops a partial last sector: 5000 bytes at 2048 per sector count as 2.
    const uint64_t count = size / (seg.raw ? 2352u : 2048u);
    if (count > UINT32_MAX) return KelvaniteV4::disc_quoted_name(file) + " holds more sectors than a disc can address.";
    seg.sector_count = (uint32_t)count;
    seg.path = KelvaniteV4::path_utf8(file);
    return {};
}

// A track whose INDEX lies at or past the end of its file starts where the
// disc has no sectors: the drive could not report it.
std::string index_past_end(const std::vector<CueTrack>& tracks, const std::vector<BinSegment>& segments)
{
    for (const CueTrack& t : tracks) {
        const BinSegment& seg = segments[t.file_index];
        const int64_t end = seg.sector_count;
        // INDEX 00 is tested first, so a track with both indexes past the end is reported at its
        // pregap. With 1000 sectors the last index is 999, so an index of 1000 is already refused.
        const bool pregap = t.has_index00 && t.index00 >= end;
        if (!pregap && t.index01 < end) continue;
        char track[16];
        std::snprintf(track, sizeof track, "%02d", (int)t.number);
        const int64_t at = pregap ? t.index00 : t.index01;
        return "line " + std::to_string(pregap ? t.index00_line : t.index01_line) + ": track " + track +
               (pregap ? "'s pregap starts at " : " starts at ") + KelvaniteV4::cue_time_text(at) +
               ", past the end of " + KelvaniteV4::disc_quoted_name(seg.path) + " (" + std::to_string(end) +
               " sectors, " + KelvaniteV4::cue_time_text(end) + ")";
    }
    return {};
}

// Lays every file out in order: data ahead of a track's first sector, the
// track's pregap gap, the track, its postgap gap. Positions are kept in 64
// bits; a layout that does not fit 32-bit LBAs is refused.
class Layout {
public:
    std::vector<BinSpan> spans;
    std::vector<CDTrack> tracks;
    // The LBA the next span will get; once every file is laid out it is the disc's total sector
    // count.
    uint64_t next = 0;
    // Sticky: once a value has failed to fit it stays set, so lay_out can test it per file and
    // again at the end.
    bool overflow = false;

    void data(uint64_t count, int32_t segment, uint64_t file_sector)
    {
        if (count == 0) return;
        append(count, segment, file_sector);
    }
    // Segment -1 marks the span as zero-filled, and its file sector is not used. Zero counts are
    // not filtered here, so callers test the length first.
    void gap(uint64_t count) { append(count, -1, 0); }
    uint32_t lba(uint64_t v)
    {
        if (v > UINT32_MAX) overflow = true;
        return (uint32_t)v;
    }

private:
    void append(uint64_t count, int32_t segment, uint64_t file_sector)
    {
        BinSpan s;
        s.start_lba = lba(next);
        s.count = lba(count);
        s.segment = segment;
        s.file_sector = lba(file_sector);
        next += count;
        // Checks the end of the span as well as its start, so the final total is known to fit 32
        // bits too.
        lba(next);
        spans.push_back(s);
    }
};

// A track's share of the file begins at its INDEX 00 when it has one, since that pregap is stored
// in the file.
int64_t first_file_sector(const CueTrack& t) { return t.has_index00 ? t.index00 : t.index01; }

int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Walks each file with pos, the first file sector not yet mapped, and emits a track's data only
// when the next track, a postgap or the file's end fixes where it stops. Example: a 2000-sector
// file with track 1 at 0 and track 2 with INDEX 00 at 1000 and INDEX 01 at 1150 gives spans 0-999
// and 1000-1999, with track 2's pregap at LBA 1000 and its start at 1150.
bool lay_out(const std::vector<BinSegment>& segments, const std::vector<CueTrack>& cue, Layout& out)
{
    for (size_t i = 0; i < segments.size() && !out.overflow; i++) {
        const int64_t end = segments[i].sector_count;
        int64_t pos = 0;
        std::vector<size_t> mine;
        for (size_t k = 0; k < cue.size(); k++)
            if (cue[k].file_index == i) mine.push_back(k);
        for (size_t m = 0; m < mine.size(); m++) {
            const CueTrack& t = cue[mine[m]];
            // Clamping to pos..end keeps the spans moving forward inside the file, so the unsigned
            // differences below cannot go negative.
            const int64_t s = clamp64(first_file_sector(t), pos, end);
            if (pos < s) out.data((uint64_t)(s - pos), (int32_t)i, (uint64_t)pos);
            CDTrack track;
            track.number = t.number;
            track.audio = t.audio;
            // Taken before the gap is added, so pregap_lba points at the gap's first sector, or at
            // the stored INDEX 00 when there is no gap.
            track.pregap_lba = out.lba(out.next);
            if (t.pregap > 0) out.gap((uint64_t)t.pregap);
            // Skips the pregap stored in the file, on top of any gap just added. With 1000 sectors
            // already laid out, a 150-sector gap and INDEX 01 equal to s, the track starts at LBA
            // 1150 while its file sector is still 1000.
            track.start_lba = out.lba(s < t.index01 ? out.next + (uint64_t)(t.index01 - s) : out.next);
            out.tracks.push_back(track);
            // A postgap has to follow the track's own data, so that data is emitted now, up to the
            // next track's first sector, and pos moves past it. Otherwise pos stays at s and the
            // data goes out later.
            if (t.postgap > 0) {
                const int64_t e = m + 1 < mine.size() ? clamp64(first_file_sector(cue[mine[m + 1]]), s, end)
                                                      : end;
                if (s < e) out.data((uint64_t)(e - s), (int32_t)i, (uint64_t)s);
                out.gap((uint64_t)t.postgap);
                pos = e;
            } else {
                pos = s;
            }
        }
        // Emits the last track's remaining data. With no cue tracks, as for a single image, this
        // one call maps the whole file.
        if (pos < end) out.data((uint64_t)(end - pos), (int32_t)i, (uint64_t)pos);
    }
    return !out.overflow;
}

} // namespace

ISOReader::ISOReader() = default;

ISOReader::~ISOReader() { Close(); }

bool ISOReader::Open(const std::string& path)
{
    // Also empties error_, which the cue branch below relies on to tell whether a check failed.
    Close();
    const fs::path p = KelvaniteV4::path_from_utf8(path);
    std::error_code ec;
    if (!fs::exists(p, ec)) {
        error_ = KelvaniteV4::disc_quoted_name(p) + " does not exist.";
        return false;
    }
    if (KelvaniteV4::path_has_extension_ci(p, ".chd")) return OpenCHD(path);

    std::vector<fs::path> files;
    std::vector<std::string> names; // as the sheet writes them
    std::vector<CueTrack> cue_tracks;
    const bool cue = KelvaniteV4::path_has_extension_ci(p, ".cue");
    const std::string sheet_name = "The cue sheet " + KelvaniteV4::disc_quoted_name(p);
    if (cue) {
        const KelvaniteV4::CueSheet sheet = KelvaniteV4::parse_cue_sheet(p);
        if (!sheet.ok)
            error_ = sheet_name + " cannot be read: " + KelvaniteV4::disc_file_problem(p);
        else if (sheet.files.empty())
            error_ = sheet_name + " names no FILE.";
        else if (sheet.has_non_binary_file())
            error_ = sheet_name + " names a track file that is not BINARY (WAVE/MP3), which has no fixed sector geometry.";
        else if (!sheet.error.empty())
            error_ = sheet_name + " cannot be mounted: " + sheet.error + ".";
        // The checks above run from unreadable sheet to refused layout, and the first that applies
        // sets the message. Past this point the sheet names at least one file.
        if (!error_.empty()) return false;
        for (const KelvaniteV4::CueFileRef& f : sheet.files) {
            files.push_back(f.path);
            names.push_back(f.name);
        }
        cue_tracks = sheet.tracks;
    } else {
        files.push_back(p);
        names.push_back(KelvaniteV4::path_utf8(p.filename()));
    }

    // Room for every file up front means the vector never has to move segments with open streams
    // as it grows.
    segments_.reserve(files.size());
    for (size_t i = 0; i < files.size(); i++) {
        segments_.emplace_back();
        const std::string problem = open_segment(files[i], names[i], i, cue_tracks, segments_.back());
        if (!problem.empty()) {
            // Close empties error_, so the message must be set after it; the same order holds in
            // the failures below.
            Close();
            error_ = cue ? sheet_name + " cannot be mounted: " + problem : problem;
            return false;
        }
    }
    // A single image has no cue tracks and passes through without a check.
    const std::string past = index_past_end(cue_tracks, segments_);
    if (!past.empty()) {
        Close();
        error_ = sheet_name + " cannot be mounted: " + past + ".";
        return false;
    }

    Layout layout;
    if (!lay_out(segments_, cue_tracks, layout)) {
        Close();
        error_ = sheet_name + " lays out more sectors than a disc can address.";
        return false;
    }
    spans_ = std::move(layout.spans);
    tracks_ = std::move(layout.tracks);
    // The cast loses nothing, because lay_out succeeds only if every running total fits 32 bits.
    total_sectors_ = (uint32_t)layout.next;
    // An image without a track list is presented as one data track, number 1, starting at LBA 0.
    if (tracks_.empty()) tracks_.push_back(CDTrack{1, false, 0, 0});
    image_path_ = segments_.front().path;
    // Must come before FinishMount, since ReadSector refuses every call while opened_ is false.
    opened_ = true;
    FinishMount();
    return true;
}

void ISOReader::FinishMount()
{
    // A missing volume does not fail the mount: sectors and tracks stay readable, and the volume
    // fields are reset so none keeps a partial value.
    if (!ParseVolumeDescriptor()) {
        volume_id_.clear();
        root_extent_ = {0, 0};
        volume_sectors_ = 0;
    }
}

void ISOReader::Close()
{
    error_.clear();
    CloseCHD();
    // Destroying the segments closes their file streams.
    segments_.clear();
    spans_.clear();
    tracks_.clear();
    total_sectors_ = 0;
    volume_id_.clear();
    image_path_.clear();
    root_extent_ = {0, 0};
    volume_sectors_ = 0;
    opened_ = false;
}

const BinSpan* ISOReader::SpanForLBA(uint32_t lba) const
{
    // Spans cover half-open ranges. The sum is taken in 64 bits so a span reaching the top of the
    // 32-bit range does not wrap.
    for (const BinSpan& s : spans_)
        if (s.start_lba <= lba && (uint64_t)lba < (uint64_t)s.start_lba + s.count) return &s;
    return nullptr;
}

bool ISOReader::ReadSegment(const BinSpan& span, uint32_t lba, uint32_t sector_bytes, uint8_t* buffer)
{
    std::ifstream& in = segments_[(size_t)span.segment].stream;
    // Turns a disc position into a file position: with a span starting at LBA 1150 and file sector
    // 1000, LBA 1160 is file sector 1010, at byte 2375520 for 2352-byte sectors. The 64-bit type
    // keeps offsets past 4 GB intact.
    const uint64_t f = (uint64_t)lba - span.start_lba + span.file_sector;
    in.clear();
    in.seekg((std::streamoff)(f * sector_bytes));
    bool ok = (bool)in;
    if (ok) {
        in.read(reinterpret_cast<char*>(buffer), sector_bytes);
        // Only a whole sector counts as success; after a failure the buffer may hold part of one.
        ok = in.gcount() == (std::streamsize)sector_bytes;
    }
    // a short read must not block the next one
    in.clear();
    return ok;
}

bool ISOReader::MappedSpan(uint32_t lba, uint8_t* buffer, uint32_t sector_bytes, const BinSpan** span)
{
    *span = SpanForLBA(lba);
    if (!*span) return false;
    // The zeros fill exactly the size the caller asked for, and the null span tells it that the
    // buffer is complete and there is no file to read.
    if ((*span)->segment < 0) {
        std::memset(buffer, 0, sector_bytes);
        *span = nullptr;
    }
    return true;
}

bool ISOReader::ReadSector(uint32_t lba, uint8_t* buffer)
{
    if (!opened_ || !buffer) return false;
    if (chd_) return ReadCHDSector(lba, buffer);
    const BinSpan* span = nullptr;
    if (!MappedSpan(lba, buffer, 2048, &span)) return false;
    if (!span) return true;
    // The raw read maps the LBA again and fetches the whole sector, because the place of the user
    // data depends on a byte inside it.
    if (segments_[(size_t)span->segment].raw) {
        // The user data follows the header in Mode 1 and the subheader in Mode 2.
        uint8_t raw[2352];
        if (!ReadRawSector(lba, raw, false)) return false;
        // Byte 15 is the mode, after 12 sync and 3 address bytes. Mode 1 data runs from 16 to
        // 2063; any other value takes 24 to 2071.
        std::memcpy(buffer, raw + (raw[15] == 1 ? 16 : 24), 2048);
        return true;
    }
    return ReadSegment(*span, lba, 2048, buffer);
}

bool ISOReader::ReadRawSector(uint32_t lba, uint8_t* buffer, bool with_ecc)
{
    if (!opened_ || !buffer) return false;
    if (chd_) return ReadCHDRawSector(lba, buffer, with_ecc);
    const BinSpan* span = nullptr;
    if (!MappedSpan(lba, buffer, 2352, &span)) return false;
    // A gap succeeds even between 2048-byte files, since no file has to supply the header bytes.
    if (!span) return true;
    // Headers and ECC are not built for 2048-byte files, so such a sector has no raw form. For raw
    // files with_ecc has no effect: the bytes come back as stored.
    if (!segments_[(size_t)span->segment].raw) return false;
    return ReadSegment(*span, lba, 2352, buffer);
}

uint32_t ISOReader::GetSectorCount() const
{
    if (!opened_) return 0;
    if (chd_) return CHDSectorCount();
    return total_sectors_;
}

uint32_t ISOReader::DataFileSectors() const
{
    if (!opened_) return 0;
    if (chd_) return CHDDataFileSectors();
    // LBA 16 is where ISO 9660 puts its first volume descriptor, so the file mapped there is the
    // data file.
    const BinSpan* at = SpanForLBA(16);
    if (!at || at->segment < 0) return 0;
    uint64_t end = 0;
    // One file can have several spans with gaps between them, so the furthest end is wanted. Spans
    // 0-999 and 1150-1999 of the same file answer 2000, counting the gap.
    for (const BinSpan& s : spans_)
        if (s.segment == at->segment && (uint64_t)s.start_lba + s.count > end) end = (uint64_t)s.start_lba + s.count;
    return (uint32_t)end;
}

std::string ISOReader::DataFilePath() const
{
    if (!opened_) return {};
    if (chd_) return image_path_;
    const BinSpan* at = SpanForLBA(16);
    return at && at->segment >= 0 ? segments_[(size_t)at->segment].path : std::string();
}

uint32_t ISOReader::TrackStartLBA(int number) const
{
    // The first match wins. Since 0 is also a real start, the answer alone does not show whether
    // the number exists.
    for (const CDTrack& t : tracks_)
        if (t.number == number) return t.start_lba;
    return 0;
}

uint32_t ISOReader::TrackPregapLBA(int number) const
{
    for (const CDTrack& t : tracks_)
        if (t.number == number) return t.pregap_lba;
    return 0;
}

bool ISOReader::TrackIsAudio(int number) const
{
    for (const CDTrack& t : tracks_)
        if (t.number == number) return t.audio;
    return false;
}

} // namespace PS1
