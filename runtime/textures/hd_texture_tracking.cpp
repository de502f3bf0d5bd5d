// Upload tracking of CRC-named packs; see hd_texture_tracking.h.
#include "textures/hd_texture_tracking.h"

#include <stdio.h>

#include <algorithm>

#include "textures/hd_texture_entries.h"
#include "textures/hd_texture_pack.h"

namespace hd_texture {

namespace {

// Grows area to the smallest rectangle holding both. The result may cover pixels that neither
// holds, so a hit on it is only a first filter.
void widen(Rect& area, const Rect& r)
{
    // An empty r must not count: its zero corner would pull the union towards (0, 0).
    if (!r.width || !r.height)
        return;
    // A zero-size area means nothing gathered yet, so the first real rectangle replaces it instead
    // of being merged with the origin.
    if (!area.width || !area.height) {
        area = r;
        return;
    }
    const uint32_t x0 = std::min(area.x, r.x), y0 = std::min(area.y, r.y);
    const uint32_t x1 = std::max(area.x + area.width, r.x + r.width);
    const uint32_t y1 = std::max(area.y + area.height, r.y + r.height);
    // The two halves of an upload wrapped in x, {0, 500, 76, 12} and {1000, 500, 24, 12}, give {0,
    // 500, 1024, 12}, the full VRAM width.
    area = {x0, y0, x1 - x0, y1 - y0};
}

Rect rect_of(const Fragment& f) { return {f.x, f.y, f.width, f.height}; }

// Cell range of a rectangle; false when it touches none.
bool cell_range(const Rect& r, uint32_t& c0, uint32_t& c1, uint32_t& r0, uint32_t& r1)
{
    if (!r.width || !r.height || r.x >= 1024 || r.y >= 512)
        return false;
    // Both ends are inclusive. A rectangle at x = 30 of width 4 covers columns 0 to 33 / 32 = 1;
    // the - 1 below keeps one that ends exactly on a cell edge out of the next cell.
    c0 = r.x / 32;
    c1 = std::min<uint32_t>(kIndexColumns - 1, (r.x + r.width - 1) / 32);
    r0 = r.y / 32;
    r1 = std::min<uint32_t>(kIndexRows - 1, (r.y + r.height - 1) / 32);
    return true;
}

} // namespace

std::vector<Fragment> physical_fragments(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    std::vector<Fragment> out;
    // Sizes up to one whole VRAM mean at most one wrap per axis, so the pieces never overlap one
    // another.
    if (!width || width > 1024 || !height || height > 512)
        return out;
    x &= 1023;
    y &= 511;
    // For x = 1000, y = 500, 100 x 20, the first piece is 24 x 12. The others are 76 x 12 at (0,
    // 500) from source (24, 0), 24 x 8 at (1000, 0) from (0, 12), and 76 x 8 at (0, 0) from (24,
    // 12).
    const uint32_t w1 = std::min(width, 1024 - x), h1 = std::min(height, 512 - y);
    out.push_back({x, y, w1, h1, 0, 0});
    if (width > w1)
        out.push_back({0, y, width - w1, h1, w1, 0});
    if (height > h1)
        out.push_back({x, 0, w1, height - h1, 0, h1});
    if (width > w1 && height > h1)
        out.push_back({0, 0, width - w1, height - h1, w1, h1});
    return out;
}

std::vector<Rect> physical_rects(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    std::vector<Rect> out;
    for (const Fragment& f : physical_fragments(x, y, width, height))
        out.push_back(rect_of(f));
    return out;
}

// Right and bottom edges are exclusive, so rectangles that merely touch do not overlap.
bool overlaps(const Rect& a, const Rect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::vector<Fragment> subtract_fragment(const Fragment& f, const Rect& r)
{
    if (!overlaps(rect_of(f), r))
        return {f};
    // The overlap test above ensures top < bottom and left < right, and the clamping to f keeps
    // every unsigned difference below from wrapping.
    const uint32_t top = std::max(f.y, r.y), bottom = std::min(f.y + f.height, r.y + r.height);
    const uint32_t left = std::max(f.x, r.x), right = std::min(f.x + f.width, r.x + r.width);
    std::vector<Fragment> out;
    const auto add = [&](Fragment p) {
        if (p.width && p.height)
            out.push_back(p);
    };
    // The strips above and below take f's full width, the side pieces only the rows between, so no
    // pixel is kept twice. Cutting {4, 2, 3, 5} from a 10 x 10 fragment at the origin leaves 20 +
    // 30 + 20 + 15 = 85 pixels, which is 100 - 15. Each piece moves its source offset by as much
    // as its corner moved.
    add({f.x, f.y, f.width, top - f.y, f.source_x, f.source_y});
    add({f.x, bottom, f.width, f.y + f.height - bottom, f.source_x, f.source_y + bottom - f.y});
    add({f.x, top, left - f.x, bottom - top, f.source_x, f.source_y + top - f.y});
    add({right, top, f.x + f.width - right, bottom - top, f.source_x + right - f.x, f.source_y + top - f.y});
    return out;
}

Rect union_of(const std::vector<Fragment>& fragments)
{
    Rect r;
    for (const Fragment& f : fragments)
        widen(r, rect_of(f));
    return r;
}

// Row-major number; the last cell is 31 + 32 * 15 = 511, which matches the size of
// Tracking::cells.
uint16_t upload_index_cell(uint32_t column, uint32_t row) { return (uint16_t)(column + kIndexColumns * row); }

// Registers an upload under the cells its bounds touch, not its fragments, so a cell can list an
// upload with no pixel there and callers must still test the fragments. An upload already indexed
// has to be removed first, or its serial is listed twice.
void upload_index_add(Tracking& t, size_t index)
{
    Upload& u = t.uploads[index];
    uint32_t c0, c1, r0, r1;
    if (u.fragments.empty() || !cell_range(u.bounds, c0, c1, r0, r1))
        return;
    t.serials[u.serial] = index;
    for (uint32_t row = r0; row <= r1; ++row)
        for (uint32_t col = c0; col <= c1; ++col) {
            const uint16_t cell = upload_index_cell(col, row);
            t.cells[cell].push_back(u.serial);
            u.cells.push_back(cell);
        }
}

// Walks the cells noted by upload_index_add, so it does not depend on the current bounds. The
// upload itself stays in the list, and other positions remain valid.
void upload_index_remove(Tracking& t, size_t index)
{
    Upload& u = t.uploads[index];
    for (uint16_t cell : u.cells) {
        std::vector<uint64_t>& list = t.cells[cell];
        list.erase(std::remove(list.begin(), list.end(), u.serial), list.end());
    }
    u.cells.clear();
    t.serials.erase(u.serial);
}

std::vector<uint64_t> upload_index_collect(const Tracking& t, const std::vector<Rect>& rects)
{
    std::vector<uint64_t> out;
    for (const Rect& r : rects) {
        uint32_t c0, c1, r0, r1;
        if (!cell_range(r, c0, c1, r0, r1))
            continue;
        for (uint32_t row = r0; row <= r1; ++row)
            for (uint32_t col = c0; col <= c1; ++col) {
                const std::vector<uint64_t>& list = t.cells[upload_index_cell(col, row)];
                out.insert(out.end(), list.begin(), list.end());
            }
    }
    // An upload spanning several cells was gathered once per cell; sorting brings the copies
    // together for unique and puts the oldest serial first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void upload_index_clear(Tracking& t)
{
    for (std::vector<uint64_t>& cell : t.cells)
        cell.clear();
    t.serials.clear();
    // The uploads' own cell lists go too, since a later add appends to them.
    for (Upload& u : t.uploads)
        u.cells.clear();
}

// Needed after uploads are erased, because the positions stored in serials shift. This is also
// where area shrinks again; cuts that leave every upload alive keep it larger than necessary,
// which only costs some early exits.
void upload_index_rebuild(Tracking& t)
{
    upload_index_clear(t);
    t.area = {};
    for (size_t i = 0; i < t.uploads.size(); ++i) {
        upload_index_add(t, i);
        widen(t.area, t.uploads[i].bounds);
    }
}

} // namespace hd_texture

using namespace hd_texture;

int hd_texture_pack_track_upload(HdTexturePack* pack, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                 const uint16_t* words, size_t word_count, uint32_t* crc_out)
{
    if (crc_out)
        *crc_out = 0;
    // Masking comes before the range checks: a width of 0x10001 counts as 1, while 0x10000 becomes
    // 0 and is refused.
    x &= 0xFFFF;
    y &= 0xFFFF;
    width &= 0xFFFF;
    height &= 0xFFFF;
    if (!pack || !words || !height || height > 512 || !width || width > 1024 || word_count < (size_t)width * height)
        return 0;
    Tracking& t = pack->tracking;
    const uint32_t crc = hd_texture_crc32_words_le(words, (size_t)width * height);
    // Older uploads lose these pixels before the new one is listed; done after the push, this
    // would cut away the new upload itself.
    hd_texture_pack_invalidate(pack, x, y, width, height);
    Upload u;
    // Taken only once the arguments are accepted. Appending in serial order keeps the list oldest
    // first.
    u.serial = t.next_serial++;
    u.crc = crc;
    u.width = (uint16_t)width;
    u.height = (uint16_t)height;
    u.fragments = physical_fragments(x, y, width, height);
    u.bounds = union_of(u.fragments);
    widen(t.area, u.bounds);
    t.uploads.push_back(std::move(u));
    upload_index_rebuild(t);
    if (crc_out)
        *crc_out = crc;
    return 1;
}

// Cuts the written pixels out of each upload they touch and drops uploads with nothing left. The
// index narrows the candidates, then bounds and fragments decide.
void hd_texture_pack_invalidate(HdTexturePack* pack, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    x &= 0xFFFF;
    y &= 0xFFFF;
    width &= 0xFFFF;
    height &= 0xFFFF;
    if (!pack || !width || width > 1024 || !height || height > 512)
        return;
    Tracking& t = pack->tracking;
    if (!t.area.width || !t.area.height)
        return;
    // a write that wraps lands partly at the other edge: never cut it short
    if (x + width <= 1024 && y + height <= 512 && !overlaps({x, y, width, height}, t.area))
        return;
    const std::vector<Rect> pieces = physical_rects(x, y, width, height);
    // The collected serials are a copy, so the cell lists can change inside the loop.
    for (uint64_t serial : upload_index_collect(t, pieces)) {
        const auto found = t.serials.find(serial);
        if (found == t.serials.end())
            continue;
        const size_t index = found->second;
        Upload& u = t.uploads[index];
        for (const Rect& piece : pieces) {
            if (!overlaps(piece, u.bounds))
                continue;
            std::vector<Fragment> kept;
            for (const Fragment& f : u.fragments) {
                if (!overlaps(rect_of(f), piece)) {
                    kept.push_back(f);
                    continue;
                }
                // The remains keep their source offsets, so they still point at the right pixels
                // of the upload's image.
                for (const Fragment& rest : subtract_fragment(f, piece))
                    kept.push_back(rest);
            }
            u.fragments = std::move(kept);
            // Taken out and added again for every piece that hits, so the cells follow the
            // shrinking bounds.
            upload_index_remove(t, index);
            if (u.fragments.empty()) {
                u.bounds = {};
                // The emptied upload is out of the index but still in the list; erasing it here
                // would shift the positions that the remaining serials look up.
                break;
            }
            u.bounds = union_of(u.fragments);
            upload_index_add(t, index);
        }
    }
    const size_t before = t.uploads.size();
    t.uploads.erase(std::remove_if(t.uploads.begin(), t.uploads.end(),
                                   [](const Upload& u) { return u.fragments.empty(); }),
                    t.uploads.end());
    if (t.uploads.size() != before)
        upload_index_rebuild(t);
}

void hd_texture_pack_reset_tracking(HdTexturePack* pack)
{
    if (!pack)
        return;
    Tracking& t = pack->tracking;
    t.uploads.clear();
    upload_index_clear(t);
    t.area = {};
}

size_t hd_texture_pack_tracking_upload_count(const HdTexturePack* pack)
{
    return pack ? pack->tracking.uploads.size() : 0;
}

size_t hd_texture_pack_debug_uploads_at(const HdTexturePack* pack, uint32_t x, uint32_t y, char* out,
                                        size_t out_size)
{
    if (!out || !out_size)
        return 0;
    // Set before the pack is checked, so a null pack also yields an empty string.
    out[0] = '\0';
    if (!pack)
        return 0;
    size_t used = 0, count = 0;
    const std::vector<Upload>& uploads = pack->tracking.uploads;
    // The list is oldest first, so walking it backwards gives newest first.
    for (auto u = uploads.rbegin(); u != uploads.rend(); ++u) {
        for (const Fragment& f : u->fragments) {
            if (x < f.x || x >= f.x + f.width || y < f.y || y >= f.y + f.height)
                continue;
            const int n = snprintf(out + used, out_size - used,
                                   "%s{\"serial\":%llu,\"hash\":\"%08x\",\"w\":%u,\"h\":%u,\"rect\":[%u,%u,%u,%u],"
                                   "\"src\":[%u,%u],\"in_pack\":%d}",
                                   count ? "," : "", (unsigned long long)u->serial, (unsigned)u->crc,
                                   (unsigned)u->width, (unsigned)u->height, (unsigned)f.x, (unsigned)f.y,
                                   (unsigned)f.width, (unsigned)f.height, (unsigned)f.source_x,
                                   (unsigned)f.source_y, hd_texture_pack_has_texture(pack, u->crc));
            // snprintf answers the length it wanted without the terminator, so a value equal to
            // the space left is already a cut. The leading comma belongs to the object and goes
            // with it, and older uploads are not tried.
            if (n < 0 || (size_t)n >= out_size - used) {
                out[used] = '\0'; // whole objects only: a cut one is dropped
                return count;
            }
            used += (size_t)n;
            ++count;
            // One object per upload, for the first fragment that holds the pixel.
            break;
        }
    }
    return count;
}
