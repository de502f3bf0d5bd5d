// Which VRAM pixels still hold the words of each CPU-to-VRAM upload of a
// CRC-named pack: every upload keeps the fragments that later writes have
// not cut away, each with its place in the upload's own image, and a grid
// of 32 x 32-pixel cells finds the uploads under a rectangle. Matching a
// draw and the saved tracking state read this record.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <array>
#include <unordered_map>
#include <vector>

struct HdTexturePack;

namespace hd_texture {

struct Rect {
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

struct Fragment {
    uint32_t x = 0, y = 0, width = 0, height = 0; // never crosses the VRAM edge
    uint32_t source_x = 0, source_y = 0; // top-left pixel inside the upload's image
};

struct Upload {
    uint64_t serial = 0;
    uint32_t crc = 0;
    uint16_t width = 0, height = 0;
    Rect bounds; // union of the fragments; zero once none is left
    std::vector<Fragment> fragments;
    std::vector<uint16_t> cells; // index cells listing the serial
};

constexpr int kIndexColumns = 32, kIndexRows = 16;

struct Tracking {
    uint64_t next_serial = 1; // never reset: serials are not reused
    std::vector<Upload> uploads; // oldest first
    std::array<std::vector<uint64_t>, kIndexColumns * kIndexRows> cells;
    // serial -> position in uploads; rebuilt whenever the list changes shape
    std::unordered_map<uint64_t, size_t> serials;
    Rect area; // covers every tracked upload's bounds
};

// A rectangle split at the VRAM edges (x mod 1024, y mod 512): up to four
// pieces, each with its source offset; empty for a size of 0 or above VRAM.
std::vector<Fragment> physical_fragments(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
std::vector<Rect> physical_rects(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
// What is left of f outside r: f itself when they do not overlap, else the
// pieces above, below, left and right (the empty ones left out).
std::vector<Fragment> subtract_fragment(const Fragment& f, const Rect& r);
bool overlaps(const Rect& a, const Rect& b);
Rect union_of(const std::vector<Fragment>& fragments);

uint16_t upload_index_cell(uint32_t column, uint32_t row);
void upload_index_add(Tracking& t, size_t upload);
void upload_index_remove(Tracking& t, size_t upload);
// Serials registered under any of rects, ascending, each once.
std::vector<uint64_t> upload_index_collect(const Tracking& t, const std::vector<Rect>& rects);
void upload_index_clear(Tracking& t);
void upload_index_rebuild(Tracking& t);

} // namespace hd_texture

// x, y, width and height are taken as 16-bit values; words holds width x
// height words row by row. 1 when recorded, with the upload's CRC-32 in
// *crc_out (0 otherwise); refused arguments change nothing.
int hd_texture_pack_track_upload(HdTexturePack* pack, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                 const uint16_t* words, size_t word_count, uint32_t* crc_out);
// The rectangle was written (fill, draw, copy destination, upload start).
void hd_texture_pack_invalidate(HdTexturePack* pack, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
// Forgets every upload; the next serial stays.
void hd_texture_pack_reset_tracking(HdTexturePack* pack);
size_t hd_texture_pack_tracking_upload_count(const HdTexturePack* pack);
// One JSON object per upload that still holds VRAM pixel (x, y), newest
// first, joined by ","; answers the number of complete objects written.
size_t hd_texture_pack_debug_uploads_at(const HdTexturePack* pack, uint32_t x, uint32_t y, char* out,
                                        size_t out_size);
