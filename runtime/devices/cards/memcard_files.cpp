// The two card records and their files: loading at start-up and on reload,
// creating a missing file formatted, sector access for the card protocol,
// publishing a changed card through a temporary, import, export, rebinding
// and the extension codec. Anything this program must not overwrite (a file
// it cannot open, a short one, one without a card header, unreadable
// trailing bytes) is reported on standard error and left as it is.
#include "devices/cards/memcard_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "devices/cards/memcard_image.h"
#include "platform/psx_files.h"

namespace {

// One slot's state. The image stays valid in memory whatever happens to the file, and path names
// the file that the next publish replaces. Any of ext_unreadable, decode_failed or foreign makes
// publish_slot refuse, so the card can still be read and written in memory while its file keeps
// its contents.
struct CardRecord {
    uint8_t image[kMemcardBytes];
    char path[kMemcardPathMax];
    int present;
    int dirty;
    // Bytes that followed the image in the file, null when there were none. Without a codec they
    // are written back unchanged behind the image.
    std::unique_ptr<uint8_t[]> ext;
    uint32_t ext_len;
    // Set when trailing bytes exist but are not held in ext: too many, a read error, or no memory
    // for them.
    int ext_unreadable;
    int decode_failed;
    int foreign; // the file held no card header when loaded: never overwritten
    // 0 published, -1 not written, -2 refused. A flush that finds nothing to do leaves the earlier
    // value.
    int last_flush;
};

CardRecord s_cards[2];
memcard_extension_load_fn s_codec_load;
memcard_extension_save_fn s_codec_save;

void report(uint32_t slot, const char* path, const char* what)
{
    std::fprintf(stderr, "kelvanite: memory card %u (%s): %s\n", slot + 1, path, what);
}

// Resets everything learned from the previous file, including the three marks that block
// publishing. The image, path, present and dirty are left alone, so callers must set those
// themselves.
void release_extension(CardRecord& c)
{
    c.ext.reset();
    c.ext_len = 0;
    c.ext_unreadable = 0;
    c.decode_failed = 0;
    c.foreign = 0;
}

void clear_record(CardRecord& c)
{
    release_extension(c);
    c.path[0] = 0;
    c.present = 0;
    c.dirty = 0;
    c.last_flush = 0;
}

// The terminating zero must fit too, so the longest accepted path has 511 characters. A longer one
// empties the stored path instead of truncating it, because a cut path would name a different
// file.
bool set_path(uint32_t slot, CardRecord& c, const std::string& path)
{
    if (path.size() >= sizeof c.path) {
        report(slot, path.c_str(), "the path is too long for a card file; no card in this slot");
        c.path[0] = 0;
        return false;
    }
    std::memcpy(c.path, path.c_str(), path.size() + 1);
    return true;
}

std::string default_path(const char* folder, uint32_t slot)
{
    return std::string(folder) + "/card" + std::to_string(slot + 1) + ".mcd";
}

// A rejected extension does not remove the card: decode_failed only keeps publish_slot from
// replacing bytes the codec could not read. With no codec installed there is nothing to decode and
// the call succeeds.
bool run_load_hook(uint32_t slot, CardRecord& c)
{
    if (!s_codec_load) return true;
    c.decode_failed = s_codec_load(slot, c.image, c.ext.get(), c.ext_len) < 0;
    return !c.decode_failed;
}

// Reads the whole file (at most one image and one extension plus a byte, so
// an oversized tail is recognised). Returns false when fewer bytes than one
// image could be read; the record's image and extension are set otherwise.
bool load_card_image(uint32_t slot, CardRecord& c, std::FILE* f)
{
    release_extension(c);
    // 131072 + 131072 + 1 = 262145 bytes. The extra byte is filled only when the file exceeds the
    // largest accepted size, which memcard_file_shape then reports as extension_long.
    std::vector<uint8_t> buf(kMemcardBytes + kMemcardExtensionMax + 1);
    const size_t n = std::fread(buf.data(), 1, buf.size(), f);
    const bool read_error = std::ferror(f) != 0;
    uint32_t ext_len = 0;
    switch (memcard_file_shape(n, &ext_len)) {
    case MemcardFileShape::short_file:
        report(slot, c.path,
               read_error ? "the file cannot be read; it is left as it is and the slot has no card"
                          : "the file is shorter than a card (131072 bytes); it is left as it is and the "
                            "slot has no card");
        return false;
    // The image is complete here, so the card is usable, but writing it back would lose the tail
    // that was not kept. The codec is not run on this path.
    case MemcardFileShape::extension_long:
        std::memcpy(c.image, buf.data(), kMemcardBytes);
        c.ext_unreadable = 1;
        report(slot, c.path,
               "the file carries more trailing bytes than a card file may; the card is read but the "
               "file is never overwritten");
        return true;
    case MemcardFileShape::card:
        break;
    }
    std::memcpy(c.image, buf.data(), kMemcardBytes);
    // The image itself arrived whole, since the shape test passed. Only the length of the tail is
    // in doubt, so ext_len is not used.
    if (read_error) {
        c.ext_unreadable = 1;
        report(slot, c.path,
               "the bytes after the card image cannot be read; the card is read but the file is never "
               "overwritten");
        return true;
    }
    if (ext_len) {
        c.ext.reset(new (std::nothrow) uint8_t[ext_len]);
        if (!c.ext) {
            c.ext_unreadable = 1;
            report(slot, c.path, "no memory for the bytes after the card image; the file is never overwritten");
            return true;
        }
        std::memcpy(c.ext.get(), buf.data() + kMemcardBytes, ext_len);
        c.ext_len = ext_len;
    }
    // Tested on the image only. The card still counts as present, and foreign stops its file from
    // being replaced.
    if (!memcard_image_formatted(c.image)) {
        c.foreign = 1;
        report(slot, c.path,
               "the file does not start with a card header (damaged or another format); the card is "
               "read but the file is never overwritten");
    }
    run_load_hook(slot, c);
    return true;
}

// Opens and loads the record's path; `missing` tells whether nothing
// exists there. Returns whether the card is present.
bool open_and_load(uint32_t slot, CardRecord& c, bool* missing)
{
    *missing = false;
    std::FILE* f = std::fopen(c.path, "rb");
    if (f) {
        const bool ok = load_card_image(slot, c, f);
        std::fclose(f);
        return ok;
    }
    // Saved at once, because the status query below may change errno before the message is built.
    const int err = errno;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as something that exists and
    // no card is created over it. A query that fails for another reason gives a type other than
    // not_found and is also treated as existing.
    const auto st = std::filesystem::symlink_status(c.path, ec);
    if (st.type() == std::filesystem::file_type::not_found) {
        *missing = true;
        return false;
    }
    report(slot, c.path,
           (std::string("the file exists but cannot be opened (") + std::strerror(err) +
            "); it is left as it is and the slot has no card")
               .c_str());
    return false;
}

// A missing file: a formatted card, created only where nothing exists yet.
bool create_formatted(uint32_t slot, CardRecord& c)
{
    memcard_format(c.image);
    std::string err;
    // The exclusive create closes the gap between the missing test and this call: a file that
    // appeared meanwhile is not replaced, and the slot stays empty.
    if (!psx::create_file_exclusive(c.path, c.image, kMemcardBytes, &err)) {
        report(slot, c.path, ("cannot create a formatted card: " + err + "; the slot has no card").c_str());
        return false;
    }
    if (s_codec_load) c.decode_failed = s_codec_load(slot, c.image, nullptr, 0) < 0;
    return true;
}

// Takes the extension as arguments rather than from the record, so publish_slot can try freshly
// encoded bytes without giving up the old ones. The record is not changed here; on -1 the caller
// keeps dirty set and a later flush tries again.
int publish_card(uint32_t slot, CardRecord& c, const uint8_t* ext, uint32_t ext_len)
{
    std::vector<uint8_t> file(kMemcardBytes + ext_len);
    std::memcpy(file.data(), c.image, kMemcardBytes);
    if (ext_len) std::memcpy(file.data() + kMemcardBytes, ext, ext_len);
    std::string err;
    if (psx::atomic_write_file(c.path, file.data(), file.size(), &err)) return 0;
    report(slot, c.path, ("the card cannot be written (" + err + "); it stays in memory and is written again "
                          "at the next save")
                             .c_str());
    return -1;
}

// Flush without the dirty test: refuses files this program must keep.
void publish_slot(uint32_t slot)
{
    CardRecord& c = s_cards[slot];
    if (c.ext_unreadable || c.decode_failed || c.foreign) {
        c.last_flush = -2;
        return;
    }
    if (!s_codec_save) {
        c.last_flush = publish_card(slot, c, c.ext.get(), c.ext_len);
        if (c.last_flush == 0) c.dirty = 0;
        return;
    }
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[kMemcardExtensionMax]);
    if (!out) {
        c.last_flush = -1;
        return;
    }
    // A negative result from the codec becomes a huge unsigned value, so the one comparison below
    // catches both an error and a length over the capacity; -1 turns into 4294967295.
    const uint32_t len = (uint32_t)s_codec_save(slot, c.image, out.get(), kMemcardExtensionMax);
    if (len > kMemcardExtensionMax) {
        c.last_flush = -2;
        return;
    }
    c.last_flush = publish_card(slot, c, out.get(), len);
    if (c.last_flush == 0) {
        // The new extension replaces the old one only now that the file holds it, which keeps the
        // record and the file in step.
        c.ext = std::move(out);
        c.ext_len = len;
        c.dirty = 0;
    }
}

bool slot_has_card(uint32_t slot) { return slot < 2 && s_cards[slot].present; }

}  // namespace

// Unsaved changes are dropped, so flush first if they matter. For each enabled slot its own path
// wins over the folder's default name; with neither, the slot stays empty and has no path.
int memcard_init_slots(const char* folder, const MemcardSlotConfig* slots)
{
    for (CardRecord& c : s_cards) clear_record(c);
    const bool have_folder = folder && folder[0];
    if (have_folder) memcard_ensure_dir(folder);
    int count = 0;
    for (uint32_t slot = 0; slot < 2; ++slot) {
        CardRecord& c = s_cards[slot];
        if (slots && !slots[slot].enabled) continue;
        const char* own = slots ? slots[slot].path : nullptr;
        if (own && own[0]) {
            if (!set_path(slot, c, own)) continue;
        } else if (have_folder) {
            if (!set_path(slot, c, default_path(folder, slot))) continue;
        } else {
            continue;
        }
        bool missing = false;
        // Only a path where nothing exists leads to a new formatted card. A file that is short or
        // cannot be opened leaves missing false, so creation is not attempted.
        c.present = open_and_load(slot, c, &missing) || (missing && create_formatted(slot, c));
        count += c.present;
    }
    return count;
}

int memcard_init(const char* folder) { return memcard_init_slots(folder, nullptr); }

int memcard_is_present(uint32_t slot) { return slot_has_card(slot) ? 1 : 0; }

int memcard_read_sector(uint32_t slot, uint32_t sector, uint8_t* out)
{
    if (!slot_has_card(slot) || sector >= kMemcardSectors || !out) return -1;
    std::memcpy(out, s_cards[slot].image + sector * kMemcardSectorBytes, kMemcardSectorBytes);
    return 0;
}

// Changes memory only and marks the card dirty; memcard_flush must follow to bring the sector to
// the file. The highest sector, 1023, covers bytes 130944 to 131071.
int memcard_write_sector(uint32_t slot, uint32_t sector, const uint8_t* data)
{
    if (!slot_has_card(slot) || sector >= kMemcardSectors || !data) return -1;
    std::memcpy(s_cards[slot].image + sector * kMemcardSectorBytes, data, kMemcardSectorBytes);
    s_cards[slot].dirty = 1;
    return 0;
}

void memcard_flush(uint32_t slot)
{
    if (slot >= 2 || !s_cards[slot].dirty || !s_cards[slot].path[0]) return;
    publish_slot(slot);
}

void memcard_flush_all(void)
{
    memcard_flush(0);
    memcard_flush(1);
}

int memcard_last_flush_result(uint32_t slot) { return slot < 2 ? s_cards[slot].last_flush : -1; }

int memcard_export_raw(uint32_t slot, uint8_t* out)
{
    if (!slot_has_card(slot) || !out) return -1;
    std::memcpy(out, s_cards[slot].image, kMemcardBytes);
    return 0;
}

// Needs a path but not a present card, so it can fill an empty slot that has a file name. The old
// trailing bytes are dropped; without a codec the published file is exactly 131072 bytes. The
// result is that of the publish, and on failure the new image stays in memory, dirty.
int memcard_import_raw(uint32_t slot, const uint8_t* image)
{
    if (slot >= 2 || !image || !s_cards[slot].path[0]) return -1;
    CardRecord& c = s_cards[slot];
    std::memcpy(c.image, image, kMemcardBytes);
    release_extension(c);
    if (s_codec_load) c.decode_failed = s_codec_load(slot, c.image, nullptr, 0) < 0;
    c.present = 1;
    c.dirty = 1;
    publish_slot(slot);
    return c.last_flush;
}

// Moves the cards in memory to the folder's default names and writes them there; nothing is read
// from the folder, so an existing card1.mcd is replaced. A failure in one slot does not stop the
// other, but makes the result -1.
int memcard_rebind_dir(const char* folder)
{
    if (!folder || !folder[0]) return -1;
    memcard_ensure_dir(folder);
    int result = 0;
    for (uint32_t slot = 0; slot < 2; ++slot) {
        CardRecord& c = s_cards[slot];
        if (!c.present && !c.path[0]) continue;
        if (!set_path(slot, c, default_path(folder, slot))) {
            result = -1;
            continue;
        }
        c.dirty = 1;
        publish_slot(slot);
        if (c.last_flush != 0) result = -1;
    }
    return result;
}

// Changes only where the card is stored: the file is neither read nor written here. Call
// memcard_reload_bound to take the card from the new path; otherwise the next publish writes the
// current image there. An empty path takes the card out of the slot without flushing it.
int memcard_rebind_path(uint32_t slot, const char* path)
{
    if (slot >= 2) return -1;
    CardRecord& c = s_cards[slot];
    if (!path || !path[0]) {
        c.path[0] = 0;
        c.present = 0;
        c.dirty = 0;
        return 0;
    }
    if (!set_path(slot, c, path)) return -1;
    const std::string p = path;
    const size_t cut = p.find_last_of("/\\");
    // For "saves/a.mcd" the cut is 5 and the folder "saves" is created. A separator at index 0
    // means the root, which needs no creating.
    if (cut != std::string::npos && cut > 0) memcard_ensure_dir(p.substr(0, cut).c_str());
    return 0;
}

int memcard_rebind_paths(const char* path0, const char* path1)
{
    if (path0 && path0[0]) set_path(0, s_cards[0], path0);
    if (path1 && path1[0]) set_path(1, s_cards[1], path1);
    return 0;
}

// Reads the bound files again and discards unsaved changes. Unlike memcard_init_slots it does not
// create a missing file; such a slot keeps its path but has no card.
int memcard_reload_bound(void)
{
    for (uint32_t slot = 0; slot < 2; ++slot) {
        CardRecord& c = s_cards[slot];
        std::FILE* f = c.path[0] ? std::fopen(c.path, "rb") : nullptr;
        if (f) {
            c.present = load_card_image(slot, c, f);
            std::fclose(f);
        } else {
            release_extension(c);
            c.present = 0;
        }
        c.dirty = 0;
    }
    return 0;
}

// The two functions work only as a pair; if either is null both are removed. Installing a codec
// blocks publishing of the cards already present until memcard_reload_bound or another load
// decodes them. Removing it lifts that block, and the raw bytes held in ext are written back as
// they are.
void memcard_set_extension_codec(memcard_extension_load_fn load, memcard_extension_save_fn save)
{
    if (load && save) {
        s_codec_load = load;
        s_codec_save = save;
        // a card loaded before the codec existed is not overwritten until it is loaded through it
        for (CardRecord& c : s_cards)
            if (c.present) c.decode_failed = 1;
        return;
    }
    s_codec_load = nullptr;
    s_codec_save = nullptr;
    for (CardRecord& c : s_cards) c.decode_failed = 0;
}

int memcard_extension_codec_active(void) { return s_codec_load && s_codec_save; }

// Works without a card as well. The returned path points into the record, so a later rebind
// changes the text behind it; first_bytes needs room for two bytes.
int memcard_debug_info(uint32_t slot, const char** path, uint8_t* first_bytes, int* present, int* dirty)
{
    if (slot >= 2) return -1;
    const CardRecord& c = s_cards[slot];
    if (path) *path = c.path;
    if (first_bytes) {
        first_bytes[0] = c.image[0];
        first_bytes[1] = c.image[1];
    }
    if (present) *present = c.present;
    if (dirty) *dirty = c.dirty;
    return 0;
}

uint32_t memcard_debug_read_buffer(uint32_t slot, uint32_t offset, uint32_t length, uint8_t* out)
{
    if (!slot_has_card(slot) || !out || length == 0 || offset >= kMemcardBytes) return 0;
    // Compares with the remaining space instead of adding offset and length, which could wrap
    // around. Offset 131000 with length 200 gives 72 bytes.
    const uint32_t n = length < kMemcardBytes - offset ? length : kMemcardBytes - offset;
    std::memcpy(out, s_cards[slot].image + offset, n);
    return n;
}
