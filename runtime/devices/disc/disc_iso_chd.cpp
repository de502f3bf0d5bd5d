// The reader's CHD branch: the CD track table of the CHD laid out in LBAs
// (gaps the CHD does not hold read as zeros, postgaps included, so a .chd
// maps its sectors where its cue sheet does) and sector reads through the
// CHD frame reads with their one-hunk cache.
#include <cstdio>
#include <cstring>
#include <vector>

#include "config/host_paths.h"
#include "devices/chd/chd_cd.h"
#include "devices/disc/disc_file_check.h"
#include "devices/disc/disc_iso_reader.h"

namespace PS1 {

namespace {

struct CHDSpan {
    uint32_t start_lba;
    uint32_t frame_count;
    uint64_t chd_frame;
    CHDTrackMode mode;
    bool stored;  // false: a gap that reads as zeros
};

// Where the 2048 user-data bytes stand in a frame of each track type: raw
// frames after the Mode 1 header or the Mode 2 subheader, as their mode byte
// says (so a .chd reads as its .bin does); cooked ones at the start, the
// 2336-byte Mode 2 forms after their 8-byte subheader.
uint32_t user_data_offset(CHDTrackMode mode, const uint8_t* frame)
{
    switch (mode) {
    case CHDTrackMode::MODE2:
    case CHDTrackMode::MODE2_FORM_MIX: return 8;
    case CHDTrackMode::MODE1:
    case CHDTrackMode::MODE2_FORM1:
    case CHDTrackMode::MODE2_FORM2: return 0;
    case CHDTrackMode::MODE1_RAW:
    case CHDTrackMode::MODE2_RAW:
    case CHDTrackMode::AUDIO: break;
    }
    return frame[15] == 1 ? 16 : 24;
}

bool is_raw(CHDTrackMode mode)
{
    return mode == CHDTrackMode::MODE1_RAW || mode == CHDTrackMode::MODE2_RAW || mode == CHDTrackMode::AUDIO;
}

}  // namespace

struct CHDState {
    chd_file* file = nullptr;
    uint32_t total_frames = 0;
    std::vector<CHDSpan> spans;

    ~CHDState() { chd_close(file); }
    const CHDSpan* find(uint32_t lba) const
    {
        for (const CHDSpan& s : spans)
            if (s.start_lba <= lba && (uint64_t)lba < (uint64_t)s.start_lba + s.frame_count) return &s;
        return nullptr;
    }
    // The frame of `lba` in `span` (found when null) as the CHD holds it
    // (audio turned little-endian), its ECC rebuilt only when `ecc` asks for
    // it. A failed read leaves the reason in `error`.
    bool read(uint32_t lba, uint8_t* out, bool ecc, const CHDSpan** span, char* error, size_t error_len) const
    {
        if (!*span) *span = find(lba);
        if (!*span) {
            std::snprintf(error, error_len, "The sector is past the end of the image (%u sectors).", total_frames);
            return false;
        }
        if (!(*span)->stored) {
            std::memset(out, 0, 2352);
            return true;
        }
        const int flags = ((*span)->mode == CHDTrackMode::AUDIO ? CHD_FRAME_AUDIO : 0) | (ecc ? CHD_FRAME_ECC : 0);
        return chd_cd_read_frame(file, (*span)->chd_frame + (lba - (*span)->start_lba), flags, out, nullptr, error,
                                 error_len) == 1;
    }
};

void CHDStateDeleter::operator()(CHDState* state) const { delete state; }

bool ISOReader::CHDSupported() { return true; }

bool ISOReader::OpenCHD(const std::string& path)
{
    std::unique_ptr<CHDState, CHDStateDeleter> state(new CHDState);
    const std::string name = KelvaniteV4::disc_quoted_name(KelvaniteV4::path_from_utf8(path));
    char why[256] = "";
    if (chd_open(path.c_str(), CHD_OPEN_READ, nullptr, &state->file, why, sizeof why) != CHDERR_NONE) {
        error_ = "The CHD image " + name + " cannot be opened. " + why;
        return false;
    }
    ChdCdToc toc;
    if (!chd_cd_read_toc(state->file, &toc, why, sizeof why)) {
        error_ = "The CHD image " + name + " has no usable CD track table. " + why;
        return false;
    }
    std::vector<CDTrack> tracks;
    for (int i = 0; i < toc.count; ++i) {
        const ChdCdTrack& t = toc.tracks[i];
        if (t.pregap > 0 && !t.pregap_stored)
            state->spans.push_back(CHDSpan{t.pregap_lba, t.pregap, 0, t.mode, false});
        state->spans.push_back(CHDSpan{t.data_lba, t.frames, t.chd_frame, t.mode, true});
        if (t.postgap > 0) state->spans.push_back(CHDSpan{t.postgap_lba, t.postgap, 0, t.mode, false});
        tracks.push_back(CDTrack{t.number, t.mode == CHDTrackMode::AUDIO, t.start_lba, t.pregap_lba});
    }
    state->total_frames = toc.total_lbas;
    chd_ = std::move(state);
    tracks_ = std::move(tracks);
    image_path_ = path;
    opened_ = true;
    FinishMount();
    return true;
}

void ISOReader::NoteCHDReadError(uint32_t lba, const char* why)
{
    error_ = "The CHD image " + KelvaniteV4::disc_quoted_name(KelvaniteV4::path_from_utf8(image_path_)) +
             " cannot be decoded at sector " + std::to_string(lba) + ". " + why;
}

bool ISOReader::ReadCHDSector(uint32_t lba, uint8_t* buffer)
{
    uint8_t frame[2352];
    const CHDSpan* span = nullptr;
    char why[256];
    why[0] = 0;
    if (!chd_->read(lba, frame, false, &span, why, sizeof why)) {
        NoteCHDReadError(lba, why);
        return false;
    }
    std::memcpy(buffer, frame + (span->stored ? user_data_offset(span->mode, frame) : 24), 2048);
    return true;
}

bool ISOReader::ReadCHDRawSector(uint32_t lba, uint8_t* buffer, bool with_ecc)
{
    // Cooked tracks hold no sync, header or ECC: like a 2048-byte image
    // they have no raw sectors.
    const CHDSpan* span = chd_->find(lba);
    if (!span || (span->stored && !is_raw(span->mode))) return false;
    char why[256];
    why[0] = 0;
    if (!chd_->read(lba, buffer, with_ecc, &span, why, sizeof why)) {
        NoteCHDReadError(lba, why);
        return false;
    }
    return true;
}

uint32_t ISOReader::CHDSectorCount() const { return chd_ ? chd_->total_frames : 0; }

uint32_t ISOReader::CHDDataFileSectors() const
{
    const CHDSpan* at = chd_ ? chd_->find(16) : nullptr;
    return at && at->stored ? at->start_lba + at->frame_count : 0;
}

void ISOReader::CloseCHD() { chd_.reset(); }

} // namespace PS1
