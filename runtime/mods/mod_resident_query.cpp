// The read side of the resident cache: file and derived records, the data
// at an LBA, the guest range check, the event ring and the two reports.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/diag_sink.h"
#include "mods/mod_resident_cache.h"
#include "mods/mod_services.h"
#include "psx_guest_clock.h"
#include "core/psx_sha256.h"

using namespace KelvaniteV4;

namespace {

// Lookups go from a file index, derived index or LBA to a record, then through its blob to a
// pointer into the pack's own payload, so results last only as long as that pack and its payload
// stay unchanged. Separately, psx_resident_record writes into a process-wide ring that
// psx_resident_events_json reads back. Both reports build their whole text first and hand it over
// through copy_out, whose 0 tells the caller to try a larger buffer.
constexpr uint32_t kEventCapacity = 8192;

struct EventRec {
    uint64_t seq, frame, cycle;
    // Only the pointer is kept, so the text must outlive the ring entry; a string literal such as
    // "feed" does.
    const char* op;
    int32_t file;
    uint32_t lba, bytes, served;
};

EventRec g_events[kEventCapacity];
// Counts events ever recorded and is also the next sequence number. Event 8192 lands in slot 0
// again and replaces event 0.
uint64_t g_event_total = 0;

void json_string(std::string& out, const std::string& text)
{
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 32) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    out += '"';
}

int copy_out(const std::string& text, char* buffer, uint32_t size)
{
    // All or nothing, with room for the terminator: 4095 characters fit a 4096-byte buffer, 4096
    // do not.
    if (!buffer || text.size() >= size)
        return 0;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 1;
}

} // namespace

extern "C" {

uint32_t psx_resident_file_count(const PSXResidentPack* pack) { return pack ? uint32_t(pack->files.size()) : 0; }

// The pointer covers the stored length, which is padded to whole sectors, while size gives the
// file's own length. On a null result neither output is written.
const uint8_t* psx_resident_file(const PSXResidentPack* pack, uint32_t index, uint32_t* size, uint32_t* stored)
{
    if (!pack || index >= pack->files.size())
        return nullptr;
    const ResidentFileRec& f = pack->files[index];
    if (size)
        *size = f.size;
    if (stored)
        *stored = f.stored;
    return pack->payload.data() + pack->blobs[f.blob].offset;
}

// A missing pack or index gives 0, the same as a file at LBA 0; compare with the file count to
// tell them apart.
uint32_t psx_resident_file_lba(const PSXResidentPack* pack, uint32_t index)
{
    return pack && index < pack->files.size() ? pack->files[index].lba : 0;
}

uint32_t psx_resident_file_stock(const PSXResidentPack* pack, uint32_t index)
{
    return pack && index < pack->files.size() ? pack->files[index].stock : 0;
}

uint32_t psx_resident_modified_files(const PSXResidentPack* pack) { return pack ? pack->modified : 0; }

// With files starting at 100 and 200, LBA 103 picks the first at offset 3 * 2048 = 6144, and a
// 2048-byte request needs at least 8192 stored bytes. A request running past the file's end is
// refused even if another file follows directly.
const uint8_t* psx_resident_find_lba(const PSXResidentPack* pack, uint32_t lba, uint32_t bytes, uint32_t* file)
{
    if (!pack || pack->lba_index.empty())
        return nullptr;
    // first file starting above lba; the candidate is the one before it
    size_t lo = 0, hi = pack->lba_index.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (pack->files[pack->lba_index[mid]].lba > lba)
            hi = mid;
        else
            lo = mid + 1;
    }
    if (lo == 0)
        return nullptr;
    const uint32_t index = pack->lba_index[lo - 1];
    const ResidentFileRec& f = pack->files[index];
    // The search guarantees f.lba <= lba, and the 64-bit product cannot wrap.
    const uint64_t offset = uint64_t(uint32_t(lba - f.lba)) * 2048;
    // The first test keeps the subtraction in the second from wrapping.
    if (f.stored < offset || f.stored - offset < bytes)
        return nullptr;
    if (file)
        *file = index;
    return pack->payload.data() + pack->blobs[f.blob].offset + offset;
}

uint32_t psx_resident_derived_count(const PSXResidentPack* pack) { return pack ? uint32_t(pack->derived.size()) : 0; }

const uint8_t* psx_resident_derived(const PSXResidentPack* pack, uint32_t index, uint32_t* file, uint32_t* kind,
                                    uint8_t* key16, uint32_t* size)
{
    if (!pack || index >= pack->derived.size())
        return nullptr;
    const ResidentDerivedRec& d = pack->derived[index];
    const ResidentBlob& b = pack->blobs[d.blob];
    if (file)
        *file = d.file;
    if (kind)
        *kind = d.kind;
    if (key16)
        std::memcpy(key16, d.key, 16);
    if (size)
        *size = b.size;
    return pack->payload.data() + b.offset;
}

// Hashes all ranges as one stream in the given order, so reordering them changes the result while
// splitting one in two does not. The end address is exclusive, and an empty range adds nothing.
int psx_resident_guest_ranges_match(const PSXResidentGuestRange* ranges, uint32_t count, const char* hex)
{
    if (!ranges || !hex || count == 0)
        return 0;
    PsxSha256Ctx ctx;
    psx_sha256_init(&ctx);
    uint8_t chunk[256];
    for (uint32_t i = 0; i < count; ++i) {
        // The loop below stops only on equality, so a reversed range would run through the whole
        // address space.
        if (ranges[i].end < ranges[i].begin)
            return 0;
        uint32_t n = 0;
        for (uint32_t a = ranges[i].begin; a != ranges[i].end; ++a) {
            chunk[n++] = psx_mod_read_byte(a);
            // A range of 600 bytes is hashed as 256, 256 and 88; the rest is flushed after the
            // loop.
            if (n == sizeof chunk) {
                psx_sha256_update(&ctx, chunk, n);
                n = 0;
            }
        }
        if (n)
            psx_sha256_update(&ctx, chunk, n);
    }
    uint8_t digest[32];
    psx_sha256_final(&ctx, digest);
    const std::string text = resident_hex(digest, 32);
    // resident_hex writes lower case, so an upper-case digest does not match.
    return std::strlen(hex) == 64 && text == hex ? 1 : 0;
}

uint32_t psx_resident_record(const char* op, int32_t file, uint32_t lba, uint32_t bytes, uint32_t served)
{
    EventRec& e = g_events[g_event_total % kEventCapacity];
    e.seq = g_event_total++;
    e.frame = s_frame_count;
    e.cycle = psx_get_cycle_count();
    e.op = (op && *op) ? op : "?";
    e.file = file;
    e.lba = lba;
    e.bytes = bytes;
    e.served = served ? 1 : 0;
    // Returns the caller's value as given, although the ring holds only 0 or 1: passing 5 stores 1
    // and returns 5.
    return served;
}

int psx_resident_status_json(char* buffer, uint32_t size)
{
    std::string out = "[";
    bool first = true;
    for (const ResidentPackRec& r : resident_records()) {
        if (!first)
            out += ',';
        first = false;
        out += "{\"title\":";
        json_string(out, r.title);
        out += ",\"format\":";
        json_string(out, r.format);
        out += ",\"state\":";
        json_string(out, r.state);
        out += ",\"error\":";
        json_string(out, r.error);
        out += ",\"path\":";
        json_string(out, r.path);
        // A record may have no pack; it is still listed, with its counts as 0.
        const PSXResidentPack* p = r.pack.get();
        char tail[256];
        std::snprintf(tail, sizeof tail,
                      ",\"files\":%u,\"modified\":%u,\"derived\":%u,\"blobs\":%u,\"bytes\":%" PRIu64 ",\"ms\":%.1f}",
                      p ? unsigned(p->files.size()) : 0u, p ? unsigned(p->modified) : 0u,
                      p ? unsigned(p->derived.size()) : 0u, p ? unsigned(p->blobs.size()) : 0u,
                      p ? uint64_t(p->payload.size()) : uint64_t(0), r.ms);
        out += tail;
    }
    out += ']';
    return copy_out(out, buffer, size);
}

int psx_resident_events_json(char* buffer, uint32_t size, uint64_t first_frame, uint64_t last_frame, uint32_t most)
{
    const uint64_t held = g_event_total < kEventCapacity ? g_event_total : kEventCapacity;
    // newest first while choosing, printed oldest first
    std::vector<const EventRec*> taken;
    // Walks back from the newest event, and only matching frames count towards most. With 10000
    // recorded, i = 0 is event 9999 in slot 1807 and i = 8191 is event 1808, the oldest held.
    for (uint64_t i = 0; i < held && taken.size() < most; ++i) {
        const EventRec& e = g_events[(g_event_total - 1 - i) % kEventCapacity];
        if (e.frame >= first_frame && e.frame <= last_frame)
            taken.push_back(&e);
    }
    char head[96];
    // The text must open with "{" and no space before it: handle_resident_events drops that one
    // character to splice the members into its reply.
    std::snprintf(head, sizeof head, "{\"total\":%" PRIu64 ",\"capacity\":%u,\"entries\":[", g_event_total,
                  kEventCapacity);
    std::string out = head;
    for (size_t k = taken.size(); k-- > 0;) {
        const EventRec& e = *taken[k];
        char rec[160];
        std::snprintf(rec, sizeof rec, "{\"seq\":%" PRIu64 ",\"frame\":%" PRIu64 ",\"cycle\":%" PRIu64 ",\"op\":",
                      e.seq, e.frame, e.cycle);
        out += rec;
        // Added outside rec, so a long op cannot be cut off by that fixed buffer.
        json_string(out, e.op);
        std::snprintf(rec, sizeof rec, ",\"file\":%d,\"lba\":%u,\"bytes\":%u,\"served\":%u}", e.file, e.lba, e.bytes,
                      e.served);
        out += rec;
        // k is already lowered here, so 0 marks the last entry printed, which takes no comma.
        if (k)
            out += ',';
    }
    out += "]}";
    return copy_out(out, buffer, size);
}

} // extern "C"
