// What a disc image reader needs of a CD stored in a CHD: the track list from
// the CD track metadata (CHT2, else the older CHTR) laid out in LBAs, and
// raw 2352-byte sectors with their 96 subcode bytes read by CHD frame.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "devices/chd/chd_reader.h"

namespace PS1 {
// Track types of the metadata TYPE field, in this order.
enum class CHDTrackMode : uint8_t { MODE1, MODE1_RAW, MODE2, MODE2_FORM1, MODE2_FORM2, MODE2_FORM_MIX, MODE2_RAW, AUDIO };
}  // namespace PS1

#define CHD_CD_MAX_TRACKS 99

struct ChdCdTrack {
    int number;                // 1, 2, ... in metadata order
    PS1::CHDTrackMode mode;
    uint32_t frames;           // frames the CHD holds for the track (a stored pregap included)
    uint32_t pregap;           // pregap frames
    bool pregap_stored;        // the pregap is the first `pregap` of `frames` (PGTYPE V...)
    uint32_t postgap;          // postgap frames, never stored
    uint64_t chd_frame;        // CHD frame of the track's first stored frame
    // Layout in LBAs, 0 = the first frame of track 1:
    uint32_t pregap_lba;       // where the track's pregap begins (= start_lba without one)
    uint32_t start_lba;        // INDEX 01
    uint32_t data_lba;         // first stored frame
    uint32_t postgap_lba;      // first LBA after the stored frames; the postgap follows
};

struct ChdCdToc {
    int count;
    ChdCdTrack tracks[CHD_CD_MAX_TRACKS];
    uint32_t total_lbas;       // LBAs the layout covers, gaps included
};

// Reads and checks the track metadata of an open CHD. Gaps the CHD does not
// hold (a pregap without V, every postgap) read as zero sectors and take
// LBAs but no CHD frames; each track's frames start on a multiple of four
// CHD frames. 1 on success; 0 with one sentence in `error` otherwise.
int chd_cd_read_toc(chd_file* chd, ChdCdToc* toc, char* error, size_t error_len);

// Flags of a frame read.
#define CHD_FRAME_AUDIO 1  // turn the CHD's big-endian samples into the little-endian order of a .bin
#define CHD_FRAME_ECC 2    // the caller needs the ECC bytes: rebuild them where the CHD left them out

// Frame `frame` of the CHD: 2352 sector bytes into `sector` and the 96
// subcode bytes into `subcode` (either may be null). The CD codecs leave
// out the sync and ECC of sectors whose ECC can be rebuilt; the sync is
// always put back, the ECC only with CHD_FRAME_ECC (else those 276 bytes
// read as zeros), since rebuilding it costs more than decoding the hunk.
// The hunk read last stays decoded, its CRC checked once. 1 on success;
// 0 with one sentence in `error` otherwise.
int chd_cd_read_frame(chd_file* chd, uint64_t frame, int flags, uint8_t* sector, uint8_t* subcode, char* error,
                      size_t error_len);
