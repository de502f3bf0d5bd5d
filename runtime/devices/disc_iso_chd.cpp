// The reader's CHD branch: the CD track table of the CHD laid out in LBAs
// (gaps the CHD does not hold read as zeros, postgaps included, so a .chd
// maps its sectors where its cue sheet does) and sector reads through the
// CHD frame reads with their one-hunk cache.
#include <cstring>
#include <vector>

#include "devices/chd_cd.h"
#include "devices/disc_iso_reader.h"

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
    // The frame of `lba` as the CHD holds it (audio turned little-endian).
    bool read(uint32_t lba, uint8_t* out, const CHDSpan** span) const
    {
        *span = find(lba);
        if (!*span) return false;
        if (!(*span)->stored) {
            std::memset(out, 0, 2352);
            return true;
        }
        return chd_cd_read_frame(file, (*span)->chd_frame + (lba - (*span)->start_lba),
                                 (*span)->mode == CHDTrackMode::AUDIO, out, nullptr, nullptr, 0) == 1;
    }
};

void CHDStateDeleter::operator()(CHDState* state) const { delete state; }

bool ISOReader::CHDSupported() { return true; }

bool ISOReader::OpenCHD(const std::string& path)
{
    std::unique_ptr<CHDState, CHDStateDeleter> state(new CHDState);
    if (chd_open(path.c_str(), CHD_OPEN_READ, nullptr, &state->file) != CHDERR_NONE) return false;
    ChdCdToc toc;
    if (!chd_cd_read_toc(state->file, &toc, nullptr, 0)) return false;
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

bool ISOReader::ReadCHDSector(uint32_t lba, uint8_t* buffer)
{
    uint8_t frame[2352];
    const CHDSpan* span = nullptr;
    if (!chd_->read(lba, frame, &span)) return false;
    std::memcpy(buffer, frame + (span->stored ? user_data_offset(span->mode, frame) : 24), 2048);
    return true;
}

bool ISOReader::ReadCHDRawSector(uint32_t lba, uint8_t* buffer)
{
    // Cooked tracks hold no sync, header or ECC: like a 2048-byte image
    // they have no raw sectors.
    const CHDSpan* span = chd_->find(lba);
    if (!span || (span->stored && !is_raw(span->mode))) return false;
    return chd_->read(lba, buffer, &span);
}

uint32_t ISOReader::CHDSectorCount() const { return chd_ ? chd_->total_frames : 0; }

void ISOReader::CloseCHD() { chd_.reset(); }

} // namespace PS1
