// The recorded-frame commands: the display ring (recorded here, once per
// guest frame, while the capture is not frozen) and its picture and VRAM
// files, the presented-image ring, the frame trace, the fingerprint ring,
// the host frame stamps and the input-to-present latency. Files go into the
// output folder under bare names, each created new.
#include "diagnostics/debug_cmd_frames.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "config/psx_switches.h"
#include "core/diag_sink.h"
#include "diagnostics/debug_out.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_request.h"
#include "diagnostics/debug_server.h"
#include "diagnostics/frame_trace.h"
#include "diagnostics/host_profile.h"
#include "diagnostics/hw_trace.h"
#include "diagnostics/present_image_ring.h"
#include "diagnostics/present_telemetry.h"
#include "gpu/gpu_core.h"
#include "gpu/png_write.h"

namespace {

// Keeps a ring of recent guest display pictures as whole VRAM copies and answers the commands that
// report recorded frames. The recorder runs once per frame and overwrites the slot at frame mod
// 64; the display-ring commands later look a frame up, check that the slot still belongs to it,
// and turn its copy into a PNG or a raw word file. Renderer access goes through an installable row
// of function pointers, so the same code runs with or without a GL renderer. The other handlers
// hold no data of their own: they clamp the request's limits, read a ring kept elsewhere and
// format the reply. The ring's pixel block is allocated on the first recorded frame, so readers
// must allow for it being absent.
constexpr size_t kVramWords = 1024u * 512u;

// The neutral pair answers 0 to both questions. For the peek that means "not read", which sends
// the recorder to the plain memcpy from gpu_get_vram.
int no_sync(const char *) { return 0; }
int no_peek(int, int, int, int, uint16_t *) { return 0; }
const DebugRenderRow kNeutralRender = {no_sync, no_peek};
// Starts on the neutral row and is put back to it by a null install, so callers use the pointer
// without a null check.
const DebugRenderRow *s_render = &kNeutralRender;

// valid turns 1 after both info and the pixel copy are in place. frame alone is not proof of a
// picture, because it is written first and stays set when the display was off.
struct DisplaySlot {
    uint32_t frame;
    int valid;
    GpuDisplayInfo info;
};

// decided and on cache the switch so it is read once. pixels is one block for all slots, allocated
// by the recorder and kept from then on.
struct DisplayRing {
    int decided = 0, on = 0;
    DisplaySlot slots[DEBUG_DISPLAY_RING_SLOTS] = {};
    uint16_t *pixels = nullptr; // 64 VRAM copies
    int capture_frozen = 0;
};
DisplayRing s_ring;

// Slot 3, for example, starts at word 3 * 524288 = 1572864. The caller must know that pixels is
// allocated and that slot is below 64.
uint16_t *slot_pixels(uint32_t slot) { return s_ring.pixels + size_t(slot) * kVramWords; }

// The slot of frame when it still holds it; else null with the error text.
const DisplaySlot *find_slot(int64_t frame, const char **why)
{
    if (!s_ring.pixels) {
        *why = "display ring not started";
        return nullptr;
    }
    // Two frames 64 apart share a slot, so the stored number has to match as well. Asking for
    // frame 66 after frame 130 was recorded lands in slot 2, finds 130 there and is refused rather
    // than answered with the wrong picture.
    const DisplaySlot &s = s_ring.slots[uint64_t(frame) % DEBUG_DISPLAY_RING_SLOTS];
    if (!s.valid || s.frame != uint32_t(frame)) {
        *why = "frame not in display ring";
        return nullptr;
    }
    return &s;
}

// Sink for png_write_image: ctx is the vector that write_png_out passes along. It has no failure
// return, so it always reports 1.
int append_bytes(void *ctx, const void *data, size_t size)
{
    auto *out = static_cast<std::vector<uint8_t> *>(ctx);
    const auto *p = static_cast<const uint8_t *>(data);
    out->insert(out->end(), p, p + size);
    return 1;
}

// The PNG of a packed RGB picture written into the output folder; null on
// success, else the reply's error text.
const char *write_png_out(const char *name, const uint8_t *rgb, int w, int h, const char *open_error,
                          const char *encode_error)
{
    std::vector<uint8_t> png;
    try {
        // Reserving the computed file size up front makes a shortage of memory show here, where it
        // becomes an error reply, and spares regrowth while the encoder appends.
        png.reserve(size_t(png_file_size(uint32_t(w), uint32_t(h), 3)));
    } catch (const std::bad_alloc &) {
        return "alloc failed";
    }
    if (!png_write_image(append_bytes, &png, rgb, uint32_t(w), uint32_t(h), 3)) return encode_error;
    const DebugOutResult r = debug_out_write(nullptr, name, png.data(), png.size());
    if (r == DebugOutResult::written) return nullptr;
    // A plain failure takes the caller's wording, since the commands name it differently; the
    // other outcomes use the output module's own text.
    return r == DebugOutResult::failed ? open_error : debug_out_result_text(r);
}

// "frame" and "path" of the two display-ring file commands, checked in the
// order the replies name them.
bool ring_file_request(int id, const char *request, int *frame, char *path, size_t size)
{
    *frame = json_get_int(request, "frame", -1);
    // A negative number is treated like an absent one, because -1 is the default. The error is
    // sent from here, so a caller that gets false must return without a second reply.
    if (*frame < 0) {
        debug_server_send_error(id, "missing frame");
        return false;
    }
    if (!json_get_str(request, "path", path, size) || !path[0]) {
        debug_server_send_error(id, "missing path");
        return false;
    }
    return true;
}

} // namespace

extern "C" {

// Stores the pointer, not a copy of the row, so an installed row has to outlive its use here.
void debug_render_row_install(const DebugRenderRow *row) { s_render = row ? row : &kNeutralRender; }
const DebugRenderRow *debug_render_row(void) { return s_render; }

// Normalised to 0 or 1 because the value is handed back as it stands. While it is 1 the recorder
// leaves the slots untouched, and the pictures already held stay readable.
void debug_capture_set_frozen(int frozen) { s_ring.capture_frozen = frozen ? 1 : 0; }
int debug_capture_frozen(void) { return s_ring.capture_frozen; }

void debug_display_ring_record(void)
{
    if (!s_ring.decided) {
        const char *v = psx_switch_text(PSX_SW_DISPLAY_RING);
        // On unless the switch text begins with '0'; a missing or empty text leaves the ring on.
        s_ring.on = !(v && v[0] == '0');
        s_ring.decided = 1;
    }
    // Checked ahead of the allocation, so a ring that is switched off or frozen from the start
    // costs no pixel memory.
    if (!s_ring.on || s_ring.capture_frozen) return;
    if (!s_ring.pixels) {
        // 64 slots of 1 MiB come to 64 MiB. A failed calloc leaves the pointer null, so the next
        // frame tries again and readers meanwhile answer "display ring not started".
        s_ring.pixels = static_cast<uint16_t *>(calloc(DEBUG_DISPLAY_RING_SLOTS * kVramWords, sizeof(uint16_t)));
        if (!s_ring.pixels) return;
    }
    const uint32_t frame = uint32_t(s_frame_count);
    const uint32_t slot = frame % DEBUG_DISPLAY_RING_SLOTS;
    DisplaySlot &s = s_ring.slots[slot];
    s.frame = frame;
    // Cleared before the display is examined. If the display turns out to be off, the slot is left
    // empty instead of offering the picture of 64 frames ago under the new frame number.
    s.valid = 0;
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    if (d.disabled || d.width <= 0 || d.visible_height <= 0) return;
    // Packs the display origin into one word, y in the upper half and x in the lower: x 320, y 240
    // gives 0x00F00140.
    gpu_timeline_note(8, (uint32_t(d.y) << 16) | (uint32_t(d.x) & 0xFFFFu), 0);
    s.info = d;
    uint16_t *copy = slot_pixels(slot);
    // A 24-bit display skips the peek, which delivers 16-bit pixels, and takes the raw VRAM words
    // instead. The same memcpy also serves when the peek returns 0, so the slot gets a full 1024
    // by 512 copy on either path.
    if (d.depth24 || !s_render->fbo_peek_deferred(0, 0, 1024, 512, copy))
        memcpy(copy, gpu_get_vram(), kVramWords * sizeof(uint16_t));
    // Set last, so the slot counts as held once its info and pixels belong together.
    s.valid = 1;
}

// Scans the slots rather than deriving the range from the frame counter, because blank frames
// leave holes. With frames 100, 101 and 103 valid it gives 100, 103 and a count of 3. Either
// output pointer may be null.
uint32_t debug_display_ring_span(uint32_t *lowest, uint32_t *highest)
{
    uint32_t lo = 0, hi = 0, n = 0;
    for (const DisplaySlot &s : s_ring.slots) {
        if (!s_ring.pixels || !s.valid) continue;
        // The first valid slot seeds both bounds; without the !n test the lowest frame would stay
        // at its starting 0.
        if (!n || s.frame < lo) lo = s.frame;
        if (!n || s.frame > hi) hi = s.frame;
        n++;
    }
    if (lowest) *lowest = lo;
    if (highest) *highest = hi;
    return n;
}

void handle_display_ring_stats(int id, const char *)
{
    // The result is not looked at: what follows reads the ring's own copies, so the reply is built
    // under the neutral row too.
    s_render->render_thread_sync("display_ring");
    uint32_t lo, hi;
    const uint32_t n = debug_display_ring_span(&lo, &hi);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"capacity\":%u,\"valid\":%u,\"oldest_frame\":%u,\"newest_frame\":%u}",
                          id, DEBUG_DISPLAY_RING_SLOTS, n, lo, hi);
}

// Rebuilds the picture from the stored copy and the display settings of that same frame, so it
// does not depend on what VRAM holds now.
void handle_display_ring_get(int id, const char *request)
{
    int frame;
    char path[512];
    if (!ring_file_request(id, request, &frame, path, sizeof path)) return;
    s_render->render_thread_sync("display_ring");
    const char *why = nullptr;
    const DisplaySlot *s = find_slot(frame, &why);
    if (!s) return debug_server_send_error(id, why);
    // Limits the picture to 640 by 512, which bounds the RGB buffer at 640 * 512 * 3 = 983040
    // bytes. The reply gives the limited size, matching the PNG.
    const int w = s->info.width > 640 ? 640 : s->info.width;
    const int h = s->info.visible_height > 512 ? 512 : s->info.visible_height;
    std::vector<uint8_t> rgb;
    try {
        rgb.resize(size_t(w) * h * 3);
    } catch (const std::bad_alloc &) {
        return debug_server_send_error(id, "alloc failed");
    }
    // find_slot returns a pointer into slots, so the subtraction recovers the index that selects
    // the matching pixel copy.
    const uint16_t *copy = slot_pixels(uint32_t(s - s_ring.slots));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t *o = &rgb[(size_t(y) * w + x) * 3];
            gpu_display_pixel_rgb_in(copy, &s->info, x, y, &o[0], &o[1], &o[2]);
        }
    if (const char *err = write_png_out(path, rgb.data(), w, h, "cannot open file", "png encode failed"))
        return debug_server_send_error(id, err);
    char esc[1100];
    json_escape_string(esc, sizeof esc, path);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"frame\":%d,\"path\":\"%s\",\"width\":%d,\"height\":%d,\"depth24\":%d}",
                          id, frame, esc, w, h, s->info.depth24 ? 1 : 0);
}

// Writes the whole 1024 by 512 copy with no header and no cropping to the display area: 524288
// words, 1048576 bytes.
void handle_display_ring_aux(int id, const char *request)
{
    int frame;
    char path[512];
    if (!ring_file_request(id, request, &frame, path, sizeof path)) return;
    s_render->render_thread_sync("display_ring");
    const char *why = nullptr;
    const DisplaySlot *s = find_slot(frame, &why);
    if (!s) return debug_server_send_error(id, why);
    const uint16_t *copy = slot_pixels(uint32_t(s - s_ring.slots));
    // little-endian words whatever the host's order
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(kVramWords * 2);
    } catch (const std::bad_alloc &) {
        return debug_server_send_error(id, "alloc failed");
    }
    for (size_t i = 0; i < kVramWords; i++) {
        // Low byte first: the word 0x1234 becomes 0x34, 0x12.
        bytes[2 * i] = uint8_t(copy[i]);
        bytes[2 * i + 1] = uint8_t(copy[i] >> 8);
    }
    const DebugOutResult r = debug_out_write(nullptr, path, bytes.data(), bytes.size());
    if (r != DebugOutResult::written)
        return debug_server_send_error(id, r == DebugOutResult::failed ? "cannot open file" : debug_out_result_text(r));
    char esc[1100];
    json_escape_string(esc, sizeof esc, path);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"frame\":%d,\"path\":\"%s\",\"vram_words\":%zu}", id, frame, esc,
                          kVramWords);
}

// Reports two ranges for the same ring, one by guest frame and one by sequence number, the two
// keys handle_present_image_ring_get accepts.
void handle_present_image_ring_stats(int id, const char *)
{
    s_render->render_thread_sync("present_image_ring");
    uint32_t lo = 0, hi = 0, n = 0, slo = 0, shi = 0;
    present_image_ring_span(&lo, &hi, &n);
    present_image_ring_sequence_span(&slo, &shi);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"oldest\":%u,\"newest\":%u,\"count\":%u,\"oldest_sequence\":%u,"
                          "\"newest_sequence\":%u,\"frozen\":%d,\"capacity\":%d,\"height\":%d}",
                          id, lo, hi, n, slo, shi, present_image_ring_frozen() ? 1 : 0, PRESENT_IMAGE_RING_ENTRIES,
                          PRESENT_IMAGE_RING_HEIGHT);
}

void handle_present_image_ring_get(int id, const char *request)
{
    const int frame = json_get_int(request, "frame", -1);
    const int sequence = json_get_int(request, "sequence", -1);
    char path[512];
    // One of the two keys is enough, but the path is required and may not be empty.
    if ((frame < 0 && sequence < 0) || !json_get_str(request, "path", path, sizeof path) || !path[0])
        return debug_server_send_error(id, "need frame or sequence and path");
    s_render->render_thread_sync("present_image_ring");
    uint8_t *px = nullptr;
    int w = 0, h = 0;
    uint32_t found_frame = uint32_t(frame);
    // A sequence number takes precedence when both are given. That lookup also fills found_frame,
    // so the reply can name the frame the image came from; a lookup by frame echoes the request
    // and leaves "sequence" at -1.
    const int ok = sequence >= 0 ? present_image_ring_get_sequence_rgb(uint32_t(sequence), &px, &w, &h, &found_frame)
                                 : present_image_ring_get_rgb(uint32_t(frame), &px, &w, &h);
    if (!ok || !px) return debug_server_send_error(id, "image not in presented-image ring");
    const char *err = write_png_out(path, px, w, h, "png write failed", "png write failed");
    // The pixels are the caller's to free. Releasing them before err is tested covers the success
    // and the error path with one call, and err is a text that does not point into them.
    free(px);
    if (err) return debug_server_send_error(id, err);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"frame\":%lld,\"sequence\":%d,\"width\":%d,\"height\":%d}", id,
                          sequence >= 0 ? (long long)found_frame : (long long)frame, sequence, w, h);
}

void handle_frame_trace(int id, const char *request)
{
    int max = json_get_int(request, "max", 240);
    // A negative limit would become a huge number in the uint32_t conversion below, so it is taken
    // as 0.
    if (max < 0) max = 0;
    char format[16] = "json";
    debug_member_text(request, "format", format, sizeof format);
    // An exact match selects the Chrome export; other names get the plain JSON, while the reply
    // still echoes the name held in format.
    const bool chrome = strcmp(format, "chrome") == 0;
    // The first call has no buffer and just measures. The second, below, must use the same
    // exporter and the same max, or the length would not fit the text.
    const int len = chrome ? psx_frame_trace_to_chrome_json(nullptr, 0, uint32_t(max))
                           : psx_frame_trace_to_json(nullptr, 0, uint32_t(max));
    if (len < 1) return debug_server_send_error(id, "frame trace export failed");
    std::string trace;
    try {
        // One extra byte for the terminating zero the exporter writes; the resize after the export
        // drops it again so it does not end up inside the reply.
        trace.resize(size_t(len) + 1);
    } catch (const std::bad_alloc &) {
        return debug_server_send_error(id, "out of memory");
    }
    if (chrome)
        psx_frame_trace_to_chrome_json(trace.data(), len + 1, uint32_t(max));
    else
        psx_frame_trace_to_json(trace.data(), len + 1, uint32_t(max));
    trace.resize(size_t(len));
    DebugReply r;
    // The 512 bytes on top of the trace are for the counters and the closing text.
    if (!r.begin(id, trace.size() + 512, "out of memory")) return;
    r.add(",\"enabled\":%d,\"capacity\":%u,\"count\":%llu,\"dropped\":%llu,\"missing\":%llu,\"format\":",
          psx_frame_trace_enabled() ? 1 : 0, psx_frame_trace_capacity(),
          (unsigned long long)psx_frame_trace_committed(), (unsigned long long)psx_frame_trace_dropped(),
          (unsigned long long)psx_frame_trace_missing());
    r.add_string(format);
    r.add(",\"max\":%d,\"trace\":", max);
    r.text += trace;
    r.send();
}

void handle_frame_fingerprint(int id, const char *request)
{
    // Arming is a request of its own: it returns at once, so count and the frame limits are
    // ignored in that case.
    if (json_get_int(request, "reset_on_load", 0)) {
        debug_fp_arm_reset_on_load();
        return debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"armed\":1}", id);
    }
    // Bounds the reply buffer too, since 320 bytes are set aside for each requested entry.
    const int count = debug_clamp(json_get_int(request, "count", 1024), 1, 32768);
    const int lo = json_get_int(request, "frame_lo", -1);
    const int hi = json_get_int(request, "frame_hi", -1);
    const uint64_t total = debug_fp_total();
    const uint64_t available = total < 32768 ? total : 32768;
    DebugReply r;
    if (!r.begin(id, size_t(count) * 320 + 512)) return;
    r.add(",\"total\":%llu,\"available\":%llu,\"entries\":[", (unsigned long long)total,
          (unsigned long long)available);
    int listed = 0;
    DebugFingerprint p;
    // Walks from the oldest record, so count keeps the oldest matches: with 5000 records held, no
    // limits and the default 1024, the newest 3976 are left out. Skipped records do not count
    // towards the limit.
    for (uint64_t i = 0; i < available && listed < count && debug_fp_get(i, &p); i++) {
        // Both limits are inclusive and a negative one is open: frame_lo 10 with frame_hi 12 lists
        // frames 10, 11 and 12.
        if (lo >= 0 && p.frame < uint32_t(lo)) continue;
        if (hi >= 0 && p.frame > uint32_t(hi)) continue;
        // The values follow the order of acc in DebugFingerprint, so a change there has to be made
        // here as well.
        r.add("%s{\"frame\":%u,\"wr\":\"0x%016llx\",\"pc\":\"0x%016llx\",\"wc\":%llu,\"ws\":\"0x%016llx\","
              "\"mmio\":\"0x%016llx\",\"mc\":%llu,\"sp\":\"0x%016llx\",\"sc\":%llu,\"qc\":%llu,\"cyc\":%llu}",
              listed ? "," : "", p.frame, (unsigned long long)p.acc[0], (unsigned long long)p.acc[1],
              (unsigned long long)p.acc[2], (unsigned long long)p.acc[3], (unsigned long long)p.acc[4],
              (unsigned long long)p.acc[5], (unsigned long long)p.acc[6], (unsigned long long)p.acc[7],
              (unsigned long long)p.acc[8], (unsigned long long)p.cycle);
        listed++;
    }
    r.add("]");
    r.send();
}

void handle_frame_wall_ring(int id, const char *request)
{
    // Lets a client read on from where it stopped: from is an absolute stamp index, not a frame
    // number. If the ring has moved past it, reading starts at the oldest stamp still held, and
    // the reply's "from" shows the jump.
    const int from = json_get_int(request, "from", -1);
    const int n = debug_clamp(json_get_int(request, "n", 20000), 1, int(HOST_FRAME_STAMP_RING));
    const uint64_t total = host_frame_stamp_total();
    // Once 100 more stamps have been written than the ring holds, the oldest index is 100; a
    // request from 40 is then moved up to 100.
    const uint64_t oldest = total > HOST_FRAME_STAMP_RING ? total - HOST_FRAME_STAMP_RING : 0;
    const uint64_t start = from < 0 || uint64_t(from) < oldest ? oldest : uint64_t(from);
    const size_t cap = (size_t(n) + 3) * 64;
    DebugReply r;
    if (!r.begin(id, cap)) return;
    r.add(",\"total\":%llu,\"oldest\":%llu,\"from\":%llu,\"now_us\":%llu,\"stride\":6,\"f\":[",
          (unsigned long long)total, (unsigned long long)oldest, (unsigned long long)start,
          (unsigned long long)host_clock_us());
    int listed = 0;
    // A stamp takes at most 76 characters with its comma, so stopping 96 short of the capacity
    // leaves room for the last one and the closing bracket. A start at or beyond total yields an
    // empty list.
    for (uint64_t i = start; i < total && listed < n && r.size() + 96 < cap; i++) {
        uint32_t frame, a, b, faults, kib;
        uint64_t t;
        // A stamp that cannot be read is passed over, so the number of values divided by the
        // stride of 6 gives the true count, not the index range.
        if (!host_frame_stamp_get(i, &frame, &t, &a, &b, &faults, &kib)) continue;
        r.add("%s%u,%llu,%u,%u,%u,%u", listed ? "," : "", frame, (unsigned long long)t, a, b, faults, kib);
        listed++;
    }
    r.add("]");
    r.send();
}

void handle_latency(int id, const char *request)
{
    const int window = json_get_int(request, "window", 240);
    const int raw = json_get_int(request, "raw", 0);
    const int count = json_get_int(request, "count", 120);
    std::string summary(4096, '\0');
    // An empty result is replaced by "{}" because the text goes into the reply as raw JSON, where
    // a missing value would break the whole object.
    if (latency_ring_summary_json(summary.data(), summary.size(), window) < 1) summary = "{}";
    // Cuts the buffer at its first zero; otherwise the unused rest of the 4096 bytes would go into
    // the reply.
    summary.resize(strlen(summary.c_str()));
    DebugReply r;
    if (!r.begin(id, summary.size() + 256)) return;
    r.add(",\"summary\":");
    r.text += summary;
    if (raw) {
        // Applied before the buffer is sized: 192 bytes per frame plus 64, so a count of 120 gives
        // 23104 bytes, and a zero or negative count is treated as 1.
        const int n = count < 1 ? 1 : count > int(LATENCY_RING_SIZE) ? int(LATENCY_RING_SIZE) : count;
        std::string frames(size_t(n) * 192 + 64, '\0');
        if (latency_ring_dump_json(frames.data(), frames.size(), n) < 1) frames = "[]";
        frames.resize(strlen(frames.c_str()));
        r.add(",\"frames\":");
        r.text += frames;
    }
    r.send();
}

} // extern "C"
