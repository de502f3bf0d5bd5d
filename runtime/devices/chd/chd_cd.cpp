// CD track metadata of a CHD and frame reads through a one-hunk cache.
#include "devices/chd/chd_cd.h"

#include <stdio.h>
#include <string.h>

#include <new>

#include "devices/disc/cd_sector_ecc.h"
#include "devices/chd/chd_codecs.h"
#include "devices/chd/chd_internal.h"

namespace {

// Turns a CHD's track metadata into a table of LBAs and CHD frames, and reads single frames.
// chd_cd_read_toc takes one metadata text per track, parses it and lays the tracks out with two
// running counters, one in LBAs and one in CHD frames. chd_cd_read_frame does not look at that
// table: its caller passes a CHD frame number, and the decoded hunk stays in the chd_file handle.
// Calls on one handle therefore share one cached hunk. The names below must stay in the order of
// CHDTrackMode, since their index becomes the enum value.
const char* const kModeNames[] = {"MODE1",       "MODE1_RAW",      "MODE2",     "MODE2_FORM1",
                                  "MODE2_FORM2", "MODE2_FORM_MIX", "MODE2_RAW", "AUDIO"};

// The match is exact and case-sensitive; on false *mode is left as it was.
bool mode_from_name(const char* name, PS1::CHDTrackMode* mode)
{
    for (size_t i = 0; i < sizeof kModeNames / sizeof kModeNames[0]; ++i)
        if (strcmp(name, kModeNames[i]) == 0) {
            *mode = PS1::CHDTrackMode(i);
            return true;
        }
    return false;
}

// One metadata text: CHT2 first, the older CHTR for the same index else.
// 1 found, 0 the list is complete, -1 error.
int fetch_track_text(chd_file* chd, uint32_t index, char* text, size_t size, bool* v2, char* error,
                     size_t error_len)
{
    for (int pass = 0; pass < 2; ++pass) {
        const uint32_t tag = pass == 0 ? CDROM_TRACK_METADATA2_TAG : CDROM_TRACK_METADATA_TAG;
        // Zeroing the buffer and offering one byte less than its size keeps the text
        // null-terminated for sscanf, even when the metadata fills it.
        memset(text, 0, size);
        uint32_t len = 0;
        char detail[160] = "";
        chd_error err = chd_get_metadata(chd, tag, index, text, uint32_t(size - 1), &len, nullptr, nullptr, detail,
                                         sizeof detail);
        if (err == CHDERR_NONE) {
            *v2 = pass == 0;
            return 1;
        }
        // Only "not found" moves on to the older tag; another error ends the search. chd_fail_text
        // gives 0, so the subtraction makes the -1 that tells an error from the end of the list.
        if (err != CHDERR_METADATA_NOT_FOUND) return chd_fail_text(error, error_len, "%s", detail) - 1;
    }
    return 0;
}

}  // namespace

int chd_cd_read_toc(chd_file* chd, ChdCdToc* toc, char* error, size_t error_len)
{
    if (!chd || !toc) return chd_fail_text(error, error_len, "No CHD handle or table was given.");
    memset(toc, 0, sizeof *toc);
    const chd_header* h = chd_get_header(chd);
    if (h->hunkbytes % CHD_CD_FRAME_BYTES != 0)
        return chd_fail_text(error, error_len, "The hunk size %u is not a whole number of %u-byte CD frames.", h->hunkbytes,
                    CHD_CD_FRAME_BYTES);
    // Frames the hunks can hold, in 64 bits: 1000 hunks of 19584 bytes hold 1000 * 8 = 8000
    // frames.
    const uint64_t capacity = uint64_t(h->totalhunks) * (h->hunkbytes / CHD_CD_FRAME_BYTES);

    uint64_t lba = 0;    // next LBA
    uint64_t frame = 0;  // next CHD frame
    for (uint32_t i = 0; i < CHD_CD_MAX_TRACKS; ++i) {
        char text[256];
        bool v2 = false;
        int got = fetch_track_text(chd, i, text, sizeof text, &v2, error, error_len);
        if (got < 0) return 0;
        // The first index without metadata ends the list, so entries after a hole are not looked
        // for.
        if (got == 0) break;

        // The older format sets only the first four fields, so its tracks keep zero gaps and an
        // empty pgtype.
        int number = 0, frames = 0, pregap = 0, postgap = 0;
        char type[64] = "", subtype[64] = "", pgtype[64] = "", pgsub[64] = "";
        if (v2) {
            if (sscanf(text, "TRACK:%d TYPE:%63s SUBTYPE:%63s FRAMES:%d PREGAP:%d PGTYPE:%63s PGSUB:%63s POSTGAP:%d",
                       &number, type, subtype, &frames, &pregap, pgtype, pgsub, &postgap) != 8)
                return chd_fail_text(error, error_len, "Track metadata %u cannot be read: \"%.80s\".", i + 1, text);
        } else if (sscanf(text, "TRACK:%d TYPE:%63s SUBTYPE:%63s FRAMES:%d", &number, type, subtype, &frames) != 4) {
            return chd_fail_text(error, error_len, "Track metadata %u cannot be read: \"%.80s\".", i + 1, text);
        }
        // The entry is filled in place, but count rises only at the end of the pass, so a rejected
        // track stays outside the count.
        ChdCdTrack& t = toc->tracks[i];
        if (number != int(i) + 1)
            return chd_fail_text(error, error_len, "Track metadata %u names track %d; tracks must be numbered 1, 2, ...", i + 1,
                        number);
        if (!mode_from_name(type, &t.mode))
            return chd_fail_text(error, error_len, "Track %d has the unknown type \"%s\".", number, type);
        // Negative values must be turned away before the casts to unsigned below.
        if (frames < 1 || pregap < 0 || postgap < 0)
            return chd_fail_text(error, error_len, "Track %d has %d frames, a pregap of %d and a postgap of %d.", number,
                        frames, pregap, postgap);
        t.number = number;
        t.frames = uint32_t(frames);
        t.pregap = uint32_t(pregap);
        t.postgap = uint32_t(postgap);
        t.pregap_stored = pregap > 0 && (pgtype[0] == 'V' || pgtype[0] == 'v');
        t.chd_frame = frame;
        if (frame + t.frames > capacity)
            return chd_fail_text(error, error_len, "Track %d needs CHD frames up to %llu, but the image holds %llu.", number,
                        (unsigned long long)(frame + t.frames), (unsigned long long)capacity);

        t.pregap_lba = uint32_t(lba);
        // With lba 1000 and a pregap of 150, a pregap that is not stored gives data_lba =
        // start_lba = 1150. A stored one gives data_lba 1000 and start_lba 1150.
        if (pregap > 0 && !t.pregap_stored) {
            t.data_lba = uint32_t(lba + t.pregap);
            t.start_lba = t.data_lba;
        } else {
            t.data_lba = uint32_t(lba);
            // A stored pregap longer than the track is cut to its frames, so INDEX 01 lies at most
            // at the end of the stored data.
            t.start_lba = uint32_t(lba + (t.pregap_stored ? (t.pregap < t.frames ? t.pregap : t.frames) : 0));
        }
        t.postgap_lba = uint32_t(uint64_t(t.data_lba) + t.frames);
        // The postgap is not in the CHD but takes LBAs, as it does in a cue sheet.
        lba = uint64_t(t.postgap_lba) + t.postgap;
        if (lba > UINT32_MAX)
            return chd_fail_text(error, error_len, "Track %d ends past the last possible LBA.", number);
        // Rounds up to the next multiple of four: a track of 1001 frames at frame 0 puts the next
        // one at 1004. The padding takes CHD frames but no LBAs, which is why the two counters
        // drift apart.
        frame = (frame + t.frames + 3) & ~uint64_t(3);
        toc->count = int(i) + 1;
    }
    if (toc->count == 0) return chd_fail_text(error, error_len, "The CHD holds no CD track metadata.");
    toc->total_lbas = uint32_t(lba);
    return 1;
}

// Works on the decoded hunk in the handle and decodes another only when the frame lies outside it.
// The pointers may both be null, which just loads the hunk.
int chd_cd_read_frame(chd_file* chd, uint64_t frame, int flags, uint8_t* sector, uint8_t* subcode, char* error,
                      size_t error_len)
{
    if (!chd) return chd_fail_text(error, error_len, "No CHD handle was given.");
    const uint32_t hunkbytes = chd->header.hunkbytes;
    const uint32_t per_hunk = hunkbytes / CHD_CD_FRAME_BYTES;
    if (per_hunk == 0 || hunkbytes % CHD_CD_FRAME_BYTES != 0)
        return chd_fail_text(error, error_len, "The hunk size %u is not a whole number of %u-byte CD frames.", hunkbytes,
                    CHD_CD_FRAME_BYTES);
    // With 8 frames per hunk, frame 21 is in hunk 2 at position 5, so its ECC bit is 0x20 of byte
    // 0.
    const uint64_t hunk = frame / per_hunk;
    if (hunk >= chd->header.totalhunks)
        return chd_fail_text(error, error_len, "Frame %llu is past the end of the image.", (unsigned long long)frame);
    if (int64_t(hunk) != chd->frame_hunk_index) {
        chd->frame_hunk.resize(hunkbytes);
        chd->frame_ecc_pending.resize((per_hunk + 7) / 8);
        // The buffers are about to be overwritten; without this, a failed read would leave the old
        // index naming damaged contents.
        chd->frame_hunk_index = -1;
        if (chd_read_hunk_frames(chd, uint32_t(hunk), chd->frame_hunk.data(), chd->frame_ecc_pending.data(), error,
                                 error_len) != CHDERR_NONE)
            return 0;
        chd->frame_hunk_index = int64_t(hunk);
    }
    const uint32_t in_hunk = uint32_t(frame % per_hunk);
    uint8_t* src = chd->frame_hunk.data() + size_t(in_hunk) * CHD_CD_FRAME_BYTES;
    uint8_t& pending = chd->frame_ecc_pending[in_hunk / 8];
    const uint8_t bit = uint8_t(1u << (in_hunk % 8));
    // Must come before the copy below. The rebuilt bytes go into the cached frame, so later reads
    // of it get them even without the flag.
    if ((flags & CHD_FRAME_ECC) && (pending & bit)) {
        cd_sector_ecc_generate(src);  // once: the cached frame keeps it
        pending &= uint8_t(~bit);
    }
    if (sector) {
        if (flags & CHD_FRAME_AUDIO) {
            // both bytes of every sample swapped, eight bytes at a time
            for (uint32_t i = 0; i < CHD_CD_SECTOR_BYTES; i += 8) {
                uint64_t v;
                memcpy(&v, src + i, 8);
                // Swaps neighbouring bytes whatever the host's byte order: 12 34 becomes 34 12.
                // The loop ends exactly, as 2352 is 294 * 8, and the cached frame keeps its
                // big-endian samples.
                v = ((v >> 8) & 0x00FF00FF00FF00FFull) | ((v & 0x00FF00FF00FF00FFull) << 8);
                memcpy(sector + i, &v, 8);
            }
        } else {
            memcpy(sector, src, CHD_CD_SECTOR_BYTES);
        }
    }
    if (subcode) memcpy(subcode, src + CHD_CD_SECTOR_BYTES, CHD_CD_SUBCODE_BYTES);
    return 1;
}
