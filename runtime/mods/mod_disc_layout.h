// What plug-ins add to the disc: runs of data sectors appended after the
// stock image (extents) and a CD audio layout of their own. Both are filled
// only while plug-in activation runs and are fixed until the next plan; the
// drive sees them once disc patches are enabled.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Bytes of one stored extent sector: a Mode 2 sector without sync and header.
constexpr uint32_t kModExtentSectorBytes = 2336;
constexpr uint32_t kModCddaSectorBytes = 2352;
constexpr uint32_t kModMaxAudioTracks = 98;
// The last addressable sector lies below 100 minutes.
constexpr uint32_t kModDiscAddressLimit = 450000;

// Empties extents and audio tracks and drops the disc-request provider (a
// new plan).
void mod_disc_layout_reset();
// Activation callbacks are running: only then may anything be appended.
void mod_disc_layout_set_activating(bool on);
bool mod_disc_layout_activating();
// The image the additions follow (the derived disc when there is one).
void mod_disc_layout_set_image(const std::string& path);

// Appends count stored sectors (count * 2336 bytes at sectors, kept alive by
// the caller). 1 with *first_lba, else 0 with *first_lba 0.
int mod_disc_layout_append_extent(const uint8_t* sectors, size_t available, uint32_t count, uint32_t* first_lba);

// One audio track after the last (from LBA 150 for the first): PCM sectors
// (kept alive by the caller), or with pcm null a copy of the stock sectors
// from stock_lba on. 1 with *start, else 0.
int mod_disc_layout_append_audio(uint32_t count, uint32_t stock_lba, const uint8_t* pcm, uint32_t* start);
// A copy of stock track n (1-based): 1 with its start and length, else 0.
int mod_disc_layout_append_stock_track(uint32_t track, uint32_t* start, uint32_t* count);
uint32_t mod_disc_layout_audio_tracks();
bool mod_disc_layout_has_extents();
// Cuts the audio tracks back to the first n (an all-or-nothing append).
void mod_disc_layout_truncate_audio(uint32_t n);

// The drive's queries (zero answers while disc patches are off).
uint32_t mod_runtime_disc_extent_start(void);
uint32_t mod_runtime_disc_sector_count(uint32_t stock_count);
int mod_runtime_read_disc_extent(uint32_t lba, int raw, void* out, uint32_t capacity);
int mod_runtime_cdda_track_count(void);
uint32_t mod_runtime_cdda_track_start(int track);
int mod_runtime_read_cdda_sector(uint32_t lba, void* out, uint32_t capacity, uint32_t* stock_lba);

// One track for psx_mod_append_cdda_tracks: a resource's PCM sectors or a
// stock track.
struct VUDIvoCddaTrack {
    const char* resource_id;
    uint64_t offset;
    uint32_t sector_count;
    uint32_t stock_track;
};
// Resolves a resource of the running plug-in to its loaded bytes; null when
// there is none. The runtime installs it while a plan with resources is live.
typedef const uint8_t* (*ModResourceBytes)(const char* resource_id, size_t* size);
void mod_disc_layout_set_resource_lookup(ModResourceBytes lookup);

extern "C" {
uint32_t psx_mod_append_disc_extent(const char* resource_id, uint64_t offset, uint32_t sector_count,
                                    uint32_t* first_lba);
int psx_mod_append_cdda_tracks(const VUDIvoCddaTrack* tracks, uint32_t count, uint32_t* starts,
                               uint32_t* sector_counts);
}
