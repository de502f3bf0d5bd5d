// The ring of 32 decoded HD frames and its six decoder threads: the lookup
// queues the frames ahead of the one it wants, the decoders read and decode
// them (stb_image) below normal priority within a 256 MiB budget, and the
// lookup delivers the wanted frame, or the nearest earlier ready one, as a
// copy that stays valid while the ring moves on.
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <string>

#include <stb_image.h>

#include "devices/fmv_hd/fmv_hd_internal.h"
#include "devices/fmv_hd/image_header.h"
#include "platform/psx_thread.h"

namespace fmvhd {

namespace {

// The JPEG of the frame, or its PNG when no JPEG can be opened; `path`
// and `kind` tell which it was.
bool read_frame_file(const Movie& m, int32_t frame, std::vector<uint8_t>* data, std::string* path,
                     ImageFileKind* kind)
{
    char number[16];
    snprintf(number, sizeof number, "%06d", frame);
    const std::string stem = m.path + "/frames/" + number;
    *path = stem + ".jpg";
    *kind = ImageFileKind::jpeg;
    const int jpg = read_pack_file(*path, data);
    if (jpg >= 0) return jpg == 1;
    *path = stem + ".png";
    *kind = ImageFileKind::png;
    return read_pack_file(*path, data) == 1;
}

// A frame file that is not what its name says is skipped; the first one of
// a run is reported.
std::atomic<bool> s_bad_frame_told{false};

void tell_bad_frame(const std::string& path, const std::string& why)
{
    if (!s_bad_frame_told.exchange(true))
        fprintf(stderr, "kelvanite: HD movie frame %s skipped: %s (further such frames are skipped silently)\n",
                path.c_str(), why.c_str());
}

// Decodes one frame outside the lock; null on any failure. `reserved` is
// what was charged to the budget for it (0 when nothing was).
uint8_t* decode_frame(const Movie& m, int32_t frame, int* w, int* h, uint64_t* reserved)
{
    *reserved = 0;
    std::vector<uint8_t> file;
    std::string path;
    ImageFileKind kind = ImageFileKind::jpeg;
    if (!read_frame_file(m, frame, &file, &path, &kind)) return nullptr;
    ImageHeader header;
    const std::string why = image_header_fault(file.data(), file.size(), kind, kMaxImageDim, kMaxImageDim, &header);
    if (!why.empty()) {
        tell_bad_frame(path, why);
        return nullptr;
    }
    *w = (int)header.width;
    *h = (int)header.height;
    const uint64_t bytes = (uint64_t)*w * (uint64_t)*h * 4;
    {
        std::lock_guard<std::mutex> g(s_lock);
        if (s_stopping || s_decoded_bytes + bytes > kDecodeBudget) return nullptr;
        s_decoded_bytes += bytes;
    }
    *reserved = bytes;
    int dw = 0, dh = 0, comp = 0;
    uint8_t* px = stbi_load_from_memory(file.data(), (int)file.size(), &dw, &dh, &comp, 4);
    if (px && (dw != *w || dh != *h)) {
        stbi_image_free(px);
        px = nullptr;
    }
    return px;
}

void decoder_main()
{
    psx_thread_lower_priority();
    psx_thread_set_name("psx-fmv-hd");
    std::unique_lock<std::mutex> lk(s_lock);
    for (;;) {
        Slot* slot = nullptr;
        s_wake.wait(lk, [&] {
            if (s_stopping) return true;
            for (Slot& s : s_ring)
                if (s.state == kQueued) {
                    slot = &s;
                    return true;
                }
            return false;
        });
        if (s_stopping) return;
        const int32_t movie = slot->movie, frame = slot->frame;
        slot->state = kDecoding;
        lk.unlock();
        int w = 0, h = 0;
        uint64_t reserved = 0;
        uint8_t* px = decode_frame(s_movies[movie], frame, &w, &h, &reserved);
        lk.lock();
        if (s_stopping || slot->movie != movie || slot->frame != frame || slot->state != kDecoding) {
            if (px) stbi_image_free(px);
            s_decoded_bytes -= reserved;
            if (s_stopping) return;
            continue;
        }
        if (px) {
            slot->state = kReady;
            slot->pixels = px;
            slot->width = w;
            slot->height = h;
            slot->charged = reserved;
        } else {
            slot->state = kFailed;
            s_decoded_bytes -= reserved;
        }
    }
}

Slot* find_slot(int m, int32_t frame)
{
    for (Slot& s : s_ring)
        if (s.movie == m && s.frame == frame) return &s;
    return nullptr;
}

void queue_frame(int m, int32_t frame)
{
    if (Slot* s = find_slot(m, frame)) {
        s->stamp = ++s_clock;
        return;
    }
    Slot* victim = nullptr;
    for (Slot& s : s_ring)
        if (s.state != kQueued && s.state != kDecoding && (!victim || s.stamp < victim->stamp)) victim = &s;
    if (!victim) return;
    if (victim->pixels) stbi_image_free(victim->pixels);
    s_decoded_bytes -= victim->charged;
    *victim = Slot{};
    victim->movie = m;
    victim->frame = frame;
    victim->state = kQueued;
    victim->stamp = ++s_clock;
    s_wake.notify_one();
}

int hand_out(int m, const Slot& s, FmvHdFrame* out)
{
    if (!s.pixels) return 0;
    if (s_shown_movie != m || s_shown_frame != s.frame) {
        const size_t bytes = (size_t)s.width * (size_t)s.height * 4;
        try {
            if (s_shown.size() < bytes) s_shown.resize(bytes);
        } catch (...) {
            return 0;
        }
        memcpy(s_shown.data(), s.pixels, bytes);
        s_shown_w = s.width;
        s_shown_h = s.height;
        s_shown_movie = m;
        s_shown_frame = s.frame;
        ++s_shown_serial;
    }
    out->pixels = s_shown.data();
    out->width = s_shown_w;
    out->height = s_shown_h;
    out->serial = s_shown_serial;
    ++s_hd_frames;
    return 1;
}

} // namespace

int deliver(int m, uint32_t n, uint32_t per, FmvHdFrame* out)
{
    const uint64_t total = (uint64_t)s_movies[m].frames() * per;
    for (uint64_t i = n; i < (uint64_t)n + kPrefetch && i < total; ++i) queue_frame(m, (int32_t)i);
    if (Slot* s = find_slot(m, (int32_t)n); s && s->state == kReady) return hand_out(m, *s, out);
    const int64_t floor = (int64_t)n - 2 * (int64_t)per;
    for (int64_t i = (int64_t)n - 1; i >= 0 && i >= floor; --i) {
        Slot* s = find_slot(m, (int32_t)i);
        if (!s) continue;
        s->stamp = ++s_clock;
        if (s->state == kReady) return hand_out(m, *s, out);
    }
    return 0;
}

bool start_decoders(void)
{
    s_stopping = false;
    try {
        for (int i = 0; i < kDecoders; ++i) s_workers.emplace_back(decoder_main);
    } catch (...) {
        stop_decoders();
        return false;
    }
    return true;
}

void stop_decoders(void)
{
    {
        std::lock_guard<std::mutex> g(s_lock);
        s_stopping = true;
    }
    s_wake.notify_all();
    for (std::thread& t : s_workers)
        if (t.joinable()) t.join();
    s_workers.clear();
    for (Slot& s : s_ring) {
        if (s.pixels) stbi_image_free(s.pixels);
        s = Slot{};
    }
    s_decoded_bytes = 0;
    s_clock = 0;
    s_stopping = false;
}

} // namespace fmvhd
