// The drive-side disc functions: forwarding to the mounted reader with the
// mod runtime answering first and patching what the image returns, and the
// two neighbour rows (mod runtime, host span ring) with their neutral forms.
#include "devices/disc/disc_drive_io.h"

#include "devices/disc/disc_iso_reader.h"

namespace {

// The neutral answers: 0 says that there is no extent, no replacement sector and no CD audio
// track, and the sector count passes through unchanged, so callers fall back to the image.
uint32_t no_extent_start(void) { return 0; }
uint32_t stock_sector_count(uint32_t stock_count) { return stock_count; }
int no_extent_read(uint32_t, int, void*, uint32_t) { return 0; }
void no_patch(uint32_t, int, void*, uint32_t) {}
int no_cdda_tracks(void) { return 0; }
uint32_t no_cdda_start(int) { return 0; }
int no_cdda_read(uint32_t, void*, uint32_t, uint32_t*) { return 0; }

// Filled by position, so the entries must keep the field order of IsoModRow.
const IsoModRow k_neutral_mod = {no_extent_start, stock_sector_count, no_extent_read, no_patch,
                                 no_cdda_tracks,  no_cdda_start,      no_cdda_read};

uint64_t no_span_begin(void) { return 0; }
void no_span_end(uint16_t, uint64_t, uint32_t) {}

const IsoSpanRow k_neutral_span = {no_span_begin, no_span_end};

// Never null, since the setters replace null with the neutral row; that is why calls go through
// without a check. The pointer itself is kept, so an installed row must stay alive until it is
// replaced or reset, and it serves every open handle.
const IsoModRow* s_mod = &k_neutral_mod;
const IsoSpanRow* s_span = &k_neutral_span;

// IsoDisc is only an opaque name for the reader that iso_open allocates; a handle from anywhere
// else must not be passed in.
PS1::ISOReader* reader_of(IsoDisc* handle) { return reinterpret_cast<PS1::ISOReader*>(handle); }

// A read that the mod extents answer, or else the image; patched either way.
int read_through(IsoDisc* handle, int32_t lba, void* out, uint32_t out_len, int raw, bool ecc = true)
{
    const uint32_t need = raw ? 2352u : 2048u;
    if (!out || out_len < need || !handle || lba < 0) return 0;
    const uint32_t at = (uint32_t)lba;
    const uint64_t start = s_span->span_begin();
    PS1::ISOReader* r = reader_of(handle);
    uint8_t* bytes = static_cast<uint8_t*>(out);
    // The extent is asked first, and a nonzero answer keeps the image from being read at all.
    // `ecc` reaches only the image's raw read.
    const int ok = s_mod->read_disc_extent(at, raw, out, out_len) != 0 ||
                   (raw ? r->ReadRawSector(at, bytes, ecc) : r->ReadSector(at, bytes));
    // Ends the span before the result is checked, so failed reads are closed too.
    s_span->span_end(ISO_SPAN_KIND_DISC_READ, start, at);
    if (!ok) return 0;
    // Gets the sector size, not out_len, so the patch is told of 2352 or 2048 bytes even when the
    // buffer is larger.
    s_mod->patch_disc_sector(at, raw, out, need);
    return 1;
}

// The mod-appended extent shows as one more data track after the image's.
bool is_extent_track(IsoDisc* handle, int32_t track, uint32_t* start)
{
    *start = s_mod->disc_extent_start();
    // With three tracks in the image the extent is track 4. `start` is written even when the
    // answer is false, so callers use it only on true.
    return *start != 0 && track == reader_of(handle)->TrackCount() + 1;
}

} // namespace

extern "C" {

void iso_set_mod_row(const IsoModRow* row) { s_mod = row ? row : &k_neutral_mod; }
void iso_reset_mod_row(void) { s_mod = &k_neutral_mod; }
void iso_set_span_row(const IsoSpanRow* row) { s_span = row ? row : &k_neutral_span; }
void iso_reset_span_row(void) { s_span = &k_neutral_span; }

// The caller owns the handle and must give it to iso_close; a failed open frees the reader here
// and returns null.
IsoDisc* iso_open(const char* path)
{
    if (!path) return nullptr;
    auto* r = new PS1::ISOReader();
    if (!r->Open(path)) {
        delete r;
        return nullptr;
    }
    return reinterpret_cast<IsoDisc*>(r);
}

void iso_close(IsoDisc* handle)
{
    if (!handle) return;
    PS1::ISOReader* r = reader_of(handle);
    r->Close();
    delete r;
}

int iso_read_sector(IsoDisc* handle, int32_t lba, void* out, uint32_t out_len)
{
    return read_through(handle, lba, out, out_len, 0);
}

int iso_read_raw_sector(IsoDisc* handle, int32_t lba, void* out, uint32_t out_len)
{
    return read_through(handle, lba, out, out_len, 1);
}

int iso_read_raw_sector_no_ecc(IsoDisc* handle, int32_t lba, void* out, uint32_t out_len)
{
    return read_through(handle, lba, out, out_len, 1, false);
}

uint32_t iso_sector_count(IsoDisc* handle)
{
    if (!handle) return 0;
    return s_mod->disc_sector_count(reader_of(handle)->GetSectorCount());
}

int iso_track_count(IsoDisc* handle)
{
    if (!handle) return 1;
    return reader_of(handle)->TrackCount() + (s_mod->disc_extent_start() != 0 ? 1 : 0);
}

uint32_t iso_track_start_lba(IsoDisc* handle, int32_t track)
{
    if (!handle) return 0;
    uint32_t extent = 0;
    if (is_extent_track(handle, track, &extent)) return extent;
    return reader_of(handle)->TrackStartLBA(track);
}

uint32_t iso_track_pregap_lba(IsoDisc* handle, int32_t track)
{
    if (!handle) return 0;
    uint32_t extent = 0;
    // The extent has no pregap, so this equals its start.
    if (is_extent_track(handle, track, &extent)) return extent;
    return reader_of(handle)->TrackPregapLBA(track);
}

int iso_track_is_audio(IsoDisc* handle, int32_t track)
{
    if (!handle) return 0;
    return reader_of(handle)->TrackIsAudio(track) ? 1 : 0;
}

int iso_cdda_track_count(IsoDisc* handle)
{
    // A mod row with its own audio tracks replaces the image's whole table in the iso_cdda_
    // functions, and is asked before the handle is looked at.
    const int mod = s_mod->cdda_track_count();
    if (mod) return mod;
    return iso_track_count(handle);
}

uint32_t iso_cdda_track_start_lba(IsoDisc* handle, int32_t track)
{
    if (s_mod->cdda_track_count()) return s_mod->cdda_track_start(track);
    return iso_track_start_lba(handle, track);
}

uint32_t iso_cdda_track_pregap_lba(IsoDisc* handle, int32_t track)
{
    if (s_mod->cdda_track_count()) return s_mod->cdda_track_start(track);
    return iso_track_pregap_lba(handle, track);
}

int iso_cdda_track_is_audio(IsoDisc* handle, int32_t track)
{
    const int mod = s_mod->cdda_track_count();
    // Track 1 counts as data: with a mod count of 5, tracks 2 to 5 are audio.
    if (mod) return track > 1 && track <= mod ? 1 : 0;
    return iso_track_is_audio(handle, track);
}

uint32_t iso_cdda_sector_count(IsoDisc* handle)
{
    // The row's start for track 0 serves as the length of its whole table.
    if (s_mod->cdda_track_count()) return s_mod->cdda_track_start(0);
    return iso_sector_count(handle);
}

int iso_read_cdda_sector(IsoDisc* handle, int32_t lba, void* out, uint32_t out_len)
{
    if (!out || out_len < 2352 || !handle || lba < 0) return 0;
    // Without mod tracks this is an ordinary raw read, with extent, patch and span.
    if (!s_mod->cdda_track_count()) return iso_read_raw_sector(handle, lba, out, out_len);
    uint32_t image_lba = 0;
    const int got = s_mod->read_cdda_sector((uint32_t)lba, out, out_len, &image_lba);
    // 1 means the row has answered the read itself, 2 that image_lba names the image sector to use
    // instead. That sector comes straight from the reader, past the extent and the patch; any
    // other value is a failed read.
    if (got == 1) return 1;
    if (got == 2) return reader_of(handle)->ReadRawSector(image_lba, static_cast<uint8_t*>(out)) ? 1 : 0;
    return 0;
}

} // extern "C"
