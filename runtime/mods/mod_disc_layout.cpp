// Appended extents and audio tracks: their lists, the limits that keep every
// sector addressable, and the drive's queries over them.
#include "mods/mod_disc_layout.h"

#include <cstring>
#include <exception>
#include <vector>

#include "devices/disc/disc_iso_reader.h"
#include "mods/mod_disc_patch.h"
#include "mods/mod_disc_request.h"
#include "mods/mod_disc_row.h"

namespace {

// Keeps one process-wide list of data runs placed behind the stock image and one of audio tracks
// laid out from LBA 150, each entry starting where the previous one ends. The exported psx_mod
// functions turn a resource id into a byte pointer, or pick a stock track, and hand it to the
// append functions, which take nothing unless activation is switched on. Entries hold pointers,
// not copies, so the bytes must outlive them until mod_disc_layout_reset. The mod_runtime queries
// read the lists back and answer as if they were empty until disc patches are enabled.
struct AppendedExtent {
    uint32_t start_lba;
    uint32_t sector_count;
    const uint8_t* sectors;
};

struct AppendedAudioTrack {
    uint32_t start_lba;
    uint32_t sector_count;
    uint32_t stock_lba; // a copy of stock sectors when pcm is null
    const uint8_t* pcm;
};

struct DiscLayoutState {
    std::vector<AppendedExtent> extents;
    std::vector<AppendedAudioTrack> audio;
    // Start of the first extent; 0 counts as no extents in the queries.
    uint32_t extent_start = 0;
    bool activating = false;
    std::string image;
    ModResourceBytes resource_bytes = nullptr;
};

DiscLayoutState& state()
{
    static DiscLayoutState s;
    return s;
}

// Packs two decimal digits into one byte, 42 becoming 0x42. It holds for 0 to 99 only, which the
// address limit guarantees for the minutes.
uint8_t bcd(uint32_t v) { return uint8_t(((v / 10) << 4) | (v % 10)); }

bool open_image(PS1::ISOReader& reader)
{
    const std::string& image = state().image;
    return !image.empty() && reader.Open(image);
}

// Layout queries share the patcher's enable switch, so additions and sector patches reach the
// drive at the same moment.
bool serving() { return mod_disc_patches_enabled(); }

} // namespace

// Leaves the activating flag, the image path and the resource lookup as they are; only what
// activation added goes.
void mod_disc_layout_reset()
{
    DiscLayoutState& s = state();
    s.extents.clear();
    s.audio.clear();
    s.extent_start = 0;
    KelvaniteV4::mod_disc_request_clear(); // set with them, only in activation
}

void mod_disc_layout_set_activating(bool on) { state().activating = on; }
bool mod_disc_layout_activating() { return state().activating; }
void mod_disc_layout_set_image(const std::string& path) { state().image = path; }
void mod_disc_layout_set_resource_lookup(ModResourceBytes lookup) { state().resource_bytes = lookup; }

int mod_disc_layout_append_extent(const uint8_t* sectors, size_t available, uint32_t count, uint32_t* first_lba)
{
    if (!first_lba)
        return 0;
    *first_lba = 0;
    DiscLayoutState& s = state();
    // Dividing the available bytes instead of multiplying count keeps a huge count from
    // overflowing the comparison.
    if (!s.activating || !count || !sectors || available / kModExtentSectorBytes < count)
        return 0;
    try {
        uint32_t next = 0;
        // Only the first extent needs the image, to learn where the stock sectors end. After a
        // 300000-sector image a run of 10 gets LBA 300000, and the next run starts at 300010
        // without opening anything.
        if (s.extents.empty()) {
            PS1::ISOReader reader;
            if (!open_image(reader) || reader.TrackCount() > int(kModMaxAudioTracks))
                return 0;
            next = reader.GetSectorCount();
            if (!next)
                return 0;
        } else {
            next = s.extents.back().start_lba + s.extents.back().sector_count;
        }
        // The 150 turns an LBA into a disc address. With next at 300000 the largest count accepted
        // is 149850, whose last sector has address 449999.
        if (uint64_t(next) + count + 150 > kModDiscAddressLimit)
            return 0;
        // Each stored sector must begin with its 4-byte subheader twice, as Mode 2 XA sectors do.
        // One mismatch refuses the whole run before anything is stored.
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* sub = sectors + size_t(i) * kModExtentSectorBytes;
            if (std::memcmp(sub, sub + 4, 4) != 0)
                return 0;
        }
        if (s.extents.empty())
            s.extent_start = next;
        s.extents.push_back({next, count, sectors});
        *first_lba = next;
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int mod_disc_layout_append_audio(uint32_t count, uint32_t stock_lba, const uint8_t* pcm, uint32_t* start)
{
    if (!start)
        return 0;
    *start = 0;
    DiscLayoutState& s = state();
    if (!s.activating || !count || s.audio.size() >= kModMaxAudioTracks)
        return 0;
    // Tracks follow each other without a gap, and their LBAs are counted separately from those of
    // the extents.
    const uint32_t at = s.audio.empty() ? 150 : s.audio.back().start_lba + s.audio.back().sector_count;
    // the lead-out needs an address of its own
    if (uint64_t(at) + count + 150 >= kModDiscAddressLimit)
        return 0;
    try {
        s.audio.push_back({at, count, pcm ? 0 : stock_lba, pcm});
    } catch (const std::exception&) {
        return 0;
    }
    *start = at;
    return 1;
}

int mod_disc_layout_append_stock_track(uint32_t track, uint32_t* start, uint32_t* count)
{
    if (!start || !count)
        return 0;
    *start = 0;
    *count = 0;
    // The copy ends where the next track's pregap begins, or at the end of the image for the last
    // track. Only the range is recorded; no audio is read here.
    try {
        PS1::ISOReader reader;
        if (!open_image(reader) || !track || int(track) > reader.TrackCount() || !reader.TrackIsAudio(int(track)))
            return 0;
        const uint32_t from = reader.TrackStartLBA(int(track));
        const uint32_t to =
            int(track) == reader.TrackCount() ? reader.GetSectorCount() : reader.TrackPregapLBA(int(track) + 1);
        if (to <= from)
            return 0;
        if (!mod_disc_layout_append_audio(to - from, from, nullptr, start))
            return 0;
        *count = to - from;
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

uint32_t mod_disc_layout_audio_tracks() { return uint32_t(state().audio.size()); }
bool mod_disc_layout_has_extents() { return !state().extents.empty(); }

void mod_disc_layout_truncate_audio(uint32_t n)
{
    std::vector<AppendedAudioTrack>& audio = state().audio;
    if (n < audio.size())
        audio.resize(n);
}

uint32_t mod_runtime_disc_extent_start(void)
{
    const DiscLayoutState& s = state();
    return serving() && !s.extents.empty() ? s.extent_start : 0;
}

// The end of the last extent is already an absolute LBA, so it is compared with the stock count,
// not added to it.
uint32_t mod_runtime_disc_sector_count(uint32_t stock_count)
{
    const DiscLayoutState& s = state();
    if (!serving() || s.extents.empty() || !s.extent_start)
        return stock_count;
    const uint32_t end = s.extents.back().start_lba + s.extents.back().sector_count;
    return end > stock_count ? end : stock_count;
}

int mod_runtime_read_disc_extent(uint32_t lba, int raw, void* out, uint32_t capacity)
{
    const DiscLayoutState& s = state();
    if (!out || capacity < (raw ? 2352u : 2048u) || !serving() || s.extents.empty() || !s.extent_start)
        return 0;
    for (const AppendedExtent& e : s.extents) {
        // The first test must come before the subtraction, which would wrap for an LBA below the
        // extent.
        if (lba < e.start_lba || lba - e.start_lba >= e.sector_count)
            continue;
        const uint8_t* stored = e.sectors + size_t(lba - e.start_lba) * kModExtentSectorBytes;
        uint8_t* o = static_cast<uint8_t*>(out);
        // A stored sector starts with 8 subheader bytes, so the 2048 user bytes follow at offset
        // 8.
        if (!raw) {
            std::memcpy(o, stored + 8, 2048);
            return 1;
        }
        // The raw form rebuilds the 16 bytes that are not stored: the 12-byte sync pattern, the
        // BCD address and the mode, 2. LBA 300000 has address 300150, which gives 66:42:00.
        // Together with the 2336 stored bytes this fills 2352.
        o[0] = 0;
        std::memset(o + 1, 0xFF, 10);
        o[11] = 0;
        const uint32_t a = lba + 150;
        o[12] = bcd(a / 4500);
        o[13] = bcd((a / 75) % 60);
        o[14] = bcd(a % 75);
        o[15] = 2;
        std::memcpy(o + 16, stored, kModExtentSectorBytes);
        return 1;
    }
    return 0;
}

int mod_runtime_cdda_track_count(void)
{
    const DiscLayoutState& s = state();
    // The data track counts as track 1, so two appended audio tracks give 3.
    return serving() && !s.audio.empty() ? int(1 + s.audio.size()) : 0;
}

uint32_t mod_runtime_cdda_track_start(int track)
{
    const DiscLayoutState& s = state();
    if (!mod_runtime_cdda_track_count())
        return 0;
    // Track 0 asks for the lead-out, the first LBA after the last audio track. Track 1 is the data
    // track and answers 0, and track 2 is the first list entry.
    if (track == 0)
        return s.audio.back().start_lba + s.audio.back().sector_count;
    if (track == 1 || track < 0 || size_t(track - 2) >= s.audio.size())
        return 0;
    return s.audio[size_t(track - 2)].start_lba;
}

// Returns 1 when the PCM sector was copied to out, 2 when the caller has to read the stock sector
// named in *stock_lba, and 0 when no track covers the LBA. A copy of stock sectors from 20000
// placed at 150 maps LBA 160 to 20010.
int mod_runtime_read_cdda_sector(uint32_t lba, void* out, uint32_t capacity, uint32_t* stock_lba)
{
    const DiscLayoutState& s = state();
    if (!out || !stock_lba || capacity < kModCddaSectorBytes || !mod_runtime_cdda_track_count())
        return 0;
    for (const AppendedAudioTrack& t : s.audio) {
        if (lba < t.start_lba || lba - t.start_lba >= t.sector_count)
            continue;
        if (t.pcm) {
            std::memcpy(out, t.pcm + size_t(lba - t.start_lba) * kModCddaSectorBytes, kModCddaSectorBytes);
            return 1;
        }
        *stock_lba = t.stock_lba + (lba - t.start_lba);
        return 2;
    }
    return 0;
}

extern "C" uint32_t psx_mod_append_disc_extent(const char* resource_id, uint64_t offset, uint32_t sector_count,
                                               uint32_t* first_lba)
{
    if (!first_lba)
        return 0;
    *first_lba = 0;
    const DiscLayoutState& s = state();
    if (!s.activating || !sector_count || !resource_id || !*resource_id || !s.resource_bytes)
        return 0;
    size_t size = 0;
    const uint8_t* bytes = s.resource_bytes(resource_id, &size);
    // An offset beyond the resource is refused here, so that the subtraction below can't wrap.
    if (!bytes || offset > size)
        return 0;
    if (!mod_disc_layout_append_extent(bytes + offset, size_t(size - offset), sector_count, first_lba))
        return 0;
    mod_disc_row_update();
    return 1;
}

extern "C" int psx_mod_append_cdda_tracks(const VUDIvoCddaTrack* tracks, uint32_t count, uint32_t* starts,
                                          uint32_t* sector_counts)
{
    // The count is checked before the output arrays are cleared, since it decides how many entries
    // are written.
    if (count < 1 || count > kModMaxAudioTracks || !starts || !sector_counts)
        return 0;
    std::memset(starts, 0, sizeof *starts * count);
    std::memset(sector_counts, 0, sizeof *sector_counts * count);
    const DiscLayoutState& s = state();
    if (!s.activating || !tracks || s.audio.size() + count > kModMaxAudioTracks)
        return 0;
    // The tracks present before this call are kept if it fails; everything added after them is cut
    // off again.
    const uint32_t before = uint32_t(s.audio.size());
    for (uint32_t i = 0; i < count; ++i) {
        const VUDIvoCddaTrack& t = tracks[i];
        bool ok = false;
        // An entry names either a resource, with stock_track 0, or a stock track, with offset and
        // sector_count 0. A mix of both leaves ok false and undoes the call.
        if (t.resource_id) {
            size_t size = 0;
            const uint8_t* bytes = t.stock_track == 0 && *t.resource_id && t.sector_count && s.resource_bytes
                                       ? s.resource_bytes(t.resource_id, &size)
                                       : nullptr;
            const uint64_t need = uint64_t(t.sector_count) * kModCddaSectorBytes;
            if (bytes && t.offset <= size && size - t.offset >= need &&
                mod_disc_layout_append_audio(t.sector_count, 0, bytes + t.offset, &starts[i])) {
                sector_counts[i] = t.sector_count;
                ok = true;
            }
        } else if (t.offset == 0 && t.sector_count == 0) {
            ok = mod_disc_layout_append_stock_track(t.stock_track, &starts[i], &sector_counts[i]) != 0;
        }
        if (!ok) {
            mod_disc_layout_truncate_audio(before);
            std::memset(starts, 0, sizeof *starts * count);
            std::memset(sector_counts, 0, sizeof *sector_counts * count);
            return 0;
        }
    }
    mod_disc_row_update();
    return 1;
}
