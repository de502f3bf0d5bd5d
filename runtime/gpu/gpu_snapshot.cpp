// The GPU's register state as one fixed little-endian record (save-state
// section, netplay digests, render-pass checkpoints): the registers, the
// palette cache, and last the three 24-bit presentation words (which the
// netplay digest leaves out as the record's last 12 bytes); its
// co-simulation text form and the render-pass checkpoint and hash. A
// record of the registers alone (288 bytes, the presentation words at its
// end), as older states hold, still loads, with the palette cache empty.
#include <stdio.h>
#include <string.h>

#include "gpu/gpu_internal.h"
#include "gpu/gpu_neighbours.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_ws_hooks.h"
#include "gpu/gpu_ws_state.h"
#include "psx_guest_clock.h"

namespace gpu {
namespace {

constexpr size_t kCheckpointMax = 1024;
// The registers' part: the whole record of older states.
constexpr size_t kRegisterBytes = 288;

// One field writer for three modes: counting, writing and reading. Every
// field goes through visit() in record order.
struct Io {
    enum Mode { Count, Write, Read } mode;
    uint8_t* out = nullptr;
    const uint8_t* in = nullptr;
    size_t pos = 0, end = 0;
    bool ok = true;
    bool palette = true;  // false: a record of the registers alone

    uint32_t raw(uint32_t v, int bytes) {
        if (mode == Count) {
            pos += (size_t)bytes;
            return v;
        }
        if (pos + (size_t)bytes > end) {
            ok = false;
            return v;
        }
        if (mode == Write) {
            for (int i = 0; i < bytes; ++i) out[pos + i] = (uint8_t)(v >> (8 * i));
            pos += (size_t)bytes;
            return v;
        }
        uint32_t r = 0;
        for (int i = 0; i < bytes; ++i) r |= (uint32_t)in[pos + i] << (8 * i);
        pos += (size_t)bytes;
        return r;
    }
    template <class T> void u32(T& field) { field = (T)raw((uint32_t)field, 4); }
    template <class T> void u16(T& field) { field = (T)raw((uint32_t)field & 0xFFFFu, 2); }
};

// Fields the record holds in a narrower or shared word. The texture-disable
// word carries the two rectangle flip bits above it (bits 1 and 2); the
// polyline colours are kept as 15-bit words, and the three low bits of each
// 8-bit channel, which those drop, ride in bits 8-16 (current colour) and
// 17-25 (previous colour) of the polyline blending word. Older records have
// zeros there: no flip, and channels whose low bits are zero.
inline uint32_t low_bits_of(uint32_t c) { return (c & 7) | (((c >> 8) & 7) << 3) | (((c >> 16) & 7) << 6); }

inline uint32_t colour_from(uint32_t c15, uint32_t low) {
    return (((c15 & 31) << 3) | (low & 7)) | (((((c15 >> 5) & 31) << 3) | ((low >> 3) & 7)) << 8) |
           (((((c15 >> 10) & 31) << 3) | ((low >> 6) & 7)) << 16);
}

struct Packed {
    uint32_t texture_disable;
    uint16_t polyline_color, polyline_prev_c;
    uint32_t polyline_semi_trans;

    void pack() {
        texture_disable = (uint32_t)(gpu::texture_disable & 1) | ((uint32_t)(texrect_flip_x & 1) << 1) |
                          ((uint32_t)(texrect_flip_y & 1) << 2);
        polyline_color = rgb24_to_15(gpu::fifo.polyline_color);
        polyline_prev_c = rgb24_to_15(gpu::fifo.polyline_prev_c);
        polyline_semi_trans = (gpu::fifo.polyline_semi_trans & 1) | (low_bits_of(gpu::fifo.polyline_color) << 8) |
                              (low_bits_of(gpu::fifo.polyline_prev_c) << 17);
    }
    // Bits no register keeps (above the flips, between the blending bit and
    // the colours' low bits or above them, bit 15 of a 15-bit colour): a
    // record holding them was not saved by a GPU.
    bool defined() const {
        return texture_disable <= 7u && (polyline_semi_trans & ~0x03FFFF01u) == 0 &&
               polyline_color <= 0x7FFFu && polyline_prev_c <= 0x7FFFu;
    }
    void unpack() const {
        gpu::texture_disable = (int32_t)(texture_disable & 1);
        texrect_flip_x = (int32_t)((texture_disable >> 1) & 1);
        texrect_flip_y = (int32_t)((texture_disable >> 2) & 1);
        gpu::fifo.polyline_color = colour_from(polyline_color, polyline_semi_trans >> 8);
        gpu::fifo.polyline_prev_c = colour_from(polyline_prev_c, polyline_semi_trans >> 17);
        gpu::fifo.polyline_semi_trans = polyline_semi_trans & 1;
    }
};

// The palette cache as the record holds it: the back end's, read out
// before a write, and what a read loaded, handed to the back end once the
// whole record is accepted.
GrPaletteCache s_palette;

// The cache's word: bit 0 a palette is loaded, bit 1 its depth (8-bit),
// bits 2-11 its column, bits 12-20 its row; all zero when none is.
uint32_t palette_word(const GrPaletteCache& c) {
    if (!c.valid) return 0;
    return 1u | ((uint32_t)(c.depth & 1) << 1) | (((uint32_t)c.clut_x & 0x3FF) << 2) |
           (((uint32_t)c.clut_y & 0x1FF) << 12);
}

// False for a word no cache gives.
bool palette_from_word(uint32_t w, GrPaletteCache* c) {
    if (w >> 21 || (!(w & 1) && w)) return false;
    c->valid = (int32_t)(w & 1);
    c->depth = (int32_t)((w >> 1) & 1);
    c->clut_x = (int32_t)((w >> 2) & 0x3FF);
    c->clut_y = (int32_t)((w >> 12) & 0x1FF);
    return true;
}

void visit_palette(Io& io) {
    if (!io.palette) {
        if (io.mode == Io::Read) s_palette = GrPaletteCache{};
        return;
    }
    const uint32_t w = io.raw(palette_word(s_palette), 4);
    if (io.mode == Io::Read && io.ok && !palette_from_word(w, &s_palette)) io.ok = false;
    for (uint16_t& e : s_palette.entries) io.u16(e);
}

// Every field in record order; named() sees each register's name and value
// for the text form (a null name for the command-buffer words, with their
// index; the three 24-bit fields are not named).
template <class F> void visit(Io& io, F&& named) {
#define U32(f) (io.u32(f), named(#f, (uint64_t)(uint32_t)(f)))
#define U16(f) (io.u16(f), named(#f, (uint64_t)(uint16_t)(f)))
#define P32(f) (io.u32(packed.f), named(#f, (uint64_t)packed.f))
#define P16(f) (io.u16(packed.f), named(#f, (uint64_t)packed.f))
#define F32(f) (io.u32(fifo.f), named(#f, (uint64_t)(uint32_t)(fifo.f)))
#define F16(f) (io.u16(fifo.f), named(#f, (uint64_t)(uint16_t)(fifo.f)))
    Packed packed;
    packed.pack();
    U32(texpage_x); U32(texpage_y); U32(semi_transparency); U32(texpage_colors);
    U32(dither_enabled); U32(draw_to_display); P32(texture_disable); U32(texture_window_value);
    U32(set_mask_bit); U32(check_mask_bit); U32(disp.interlace_field); U32(disp.reverse_flag);
    U32(draw_area_left); U32(draw_area_top); U32(draw_area_right); U32(draw_area_bottom);
    U32(draw_offset_x); U32(draw_offset_y); U32(disp.hres1); U32(disp.hres2); U32(disp.vres); U32(disp.video_mode);
    U32(disp.display_depth); U32(disp.vertical_interlace); U32(disp.display_disabled); U32(disp.irq1_flag);
    U32(disp.dma_direction); U32(disp.lcf); U32(disp.display_area_x); U32(disp.display_area_y);
    U32(disp.h_display_x1); U32(disp.h_display_x2); U32(disp.v_display_y1); U32(disp.v_display_y2);
    U32(disp.gpuread_latch); F32(gp0_state);
    for (int i = 0; i < 16; ++i) {
        io.u32(fifo.gp0_cmd_buf[i]);
        named(nullptr, (uint64_t)i);
    }
    F32(gp0_words_collected); F32(gp0_words_needed); F32(gp0_next_source_addr); F32(gp0_cmd_source_addr);
    P16(polyline_color); F32(polyline_prev_x); F32(polyline_prev_y); P16(polyline_prev_c);
    P32(polyline_semi_trans); F32(polyline_has_prev);
    F16(vram_write_x); F16(vram_write_y); F16(vram_write_w); F16(vram_write_h);
    F16(vram_write_col); F16(vram_write_row); F32(vram_write_remaining); F32(vram_read_active);
    F16(vram_read_x); F16(vram_read_y); F16(vram_read_w); F16(vram_read_h);
    F16(vram_read_col); F16(vram_read_row);
#undef U32
#undef U16
#undef P32
#undef P16
#undef F32
#undef F16
    visit_palette(io);
    io.u32(disp.d24_upload_x1);
    uint32_t hold = ((uint32_t)disp.d24_present_hold & 0xFF) | ((uint32_t)(disp.d24_present_skip & 1) << 8) | 0x200u;
    hold = io.raw(hold, 4);
    if (io.mode == Io::Read && io.ok) {
        disp.d24_present_hold = (int32_t)(hold & 0xFF);
        disp.d24_present_skip = (hold & 0x200u) ? (int32_t)((hold >> 8) & 1) : ((hold & 0x1FFu) ? 1 : 0);
    }
    io.u32(disp.d24_prev_disp_h);
    if (io.mode == Io::Read && io.ok) {
        if (packed.defined())
            packed.unpack();
        else
            io.ok = false;
    }
}

auto no_names = [](const char*, uint64_t) {};

size_t record_bytes() {
    Io io{Io::Count};
    visit(io, no_names);
    return io.pos;
}

bool write_record(uint8_t* buf, size_t cap) {
    gr_palette_cache_get(&s_palette);
    Io io{Io::Write};
    io.out = buf;
    io.end = cap;
    visit(io, no_names);
    return io.ok;
}

// False when a packed word holds bits no register keeps. A record of the
// registers alone leaves the palette cache empty.
bool parse_record(const uint8_t* buf, size_t size) {
    Io io{Io::Read};
    io.in = buf;
    io.end = size;
    io.palette = size != kRegisterBytes;
    visit(io, no_names);
    return io.ok;
}

// The geometry registers within what GP0/GP1 can set (the drawing area and
// display start as 10-bit fields, the offset as two signed 11-bit fields,
// the display ranges as 12 and 10 bits, a polyline vertex as a vertex plus
// the offset, the 24-bit upload edge and height as uploads and GP1 0x07
// leave them): the arithmetic on them has no room for anything else.
bool geometry_valid() {
    const struct {
        int32_t value, lo, hi;
    } fields[] = {
        {draw_area_left, 0, 1023},   {draw_area_top, 0, 1023},    {draw_area_right, 0, 1023},
        {draw_area_bottom, 0, 1023}, {draw_offset_x, -1024, 1023}, {draw_offset_y, -1024, 1023},
        {disp.display_area_x, 0, 1023},   {disp.display_area_y, 0, 511},     {disp.h_display_x1, 0, 4095},
        {disp.h_display_x2, 0, 4095},     {disp.v_display_y1, 0, 1023},      {disp.v_display_y2, 0, 1023},
        {fifo.polyline_prev_x, -2048, 2046}, {fifo.polyline_prev_y, -2048, 2046},
        {disp.d24_upload_x1, 0, 1024},  {disp.d24_prev_disp_h, 0, 1023},
    };
    for (const auto& f : fields)
        if (f.value < f.lo || f.value > f.hi) return false;
    return true;
}

// Everything the FIFO, the transfers and the polyline index with must stay
// inside the command buffer and VRAM.
bool loaded_state_valid() {
    if (!geometry_valid()) return false;
    if (fifo.gp0_state < GP0_IDLE || fifo.gp0_state > GP0_POLY_SHADED) return false;
    if (fifo.gp0_words_collected < 0 || fifo.gp0_words_needed < 0 || fifo.gp0_words_needed > 16 ||
        fifo.gp0_words_collected > fifo.gp0_words_needed)
        return false;
    // A command being collected is one GP0 starts collecting, with its length.
    if (fifo.gp0_state == GP0_COLLECT &&
        !(fifo.gp0_words_collected >= 1 && fifo.gp0_words_collected < fifo.gp0_words_needed &&
          fifo.gp0_words_needed == gp0_command_word_count(fifo.gp0_cmd_buf[0] >> 24)))
        return false;
    if (fifo.gp0_state == GP0_PIXELS) {
        if (fifo.vram_write_x > 1023 || fifo.vram_write_y > 511 || fifo.vram_write_w < 1 || fifo.vram_write_w > 1024 ||
            fifo.vram_write_h < 1 || fifo.vram_write_h > 512 || fifo.vram_write_col >= fifo.vram_write_w ||
            fifo.vram_write_row >= fifo.vram_write_h)
            return false;
        const uint32_t words = ((uint32_t)fifo.vram_write_w * fifo.vram_write_h + 1) / 2;
        if (fifo.vram_write_remaining < 1 || fifo.vram_write_remaining > words) return false;
    }
    if (fifo.vram_read_active > 1) return false;
    if (fifo.vram_read_active &&
        (fifo.vram_read_x > 1023 || fifo.vram_read_y > 511 || fifo.vram_read_w < 1 || fifo.vram_read_w > 1024 || fifo.vram_read_h < 1 ||
         fifo.vram_read_h > 512 || fifo.vram_read_col >= fifo.vram_read_w || fifo.vram_read_row >= fifo.vram_read_h))
        return false;
    if (fifo.gp0_state == GP0_POLY_FLAT && (fifo.polyline_has_prev < 0 || fifo.polyline_has_prev > 2)) return false;
    if (fifo.gp0_state == GP0_POLY_SHADED && (fifo.polyline_has_prev < 0 || fifo.polyline_has_prev > 3)) return false;
    return true;
}

struct Checkpoint {
    bool held = false;
    size_t len = 0;
    uint8_t record[kCheckpointMax];
    uint32_t poll_count = 0;
    int32_t doff_min = 0, doff_max = 0, doff_cnt = 0;
    SplitTrace split{};
};
Checkpoint s_checkpoint;

// A record size this build loads: its own, or the registers alone.
bool record_size_ok(size_t size, size_t n) { return size == n || size == kRegisterBytes; }

void forward_after_load() {
    gr_palette_cache_set(&s_palette);
    psx_video_timing_set_pal(disp.video_mode);
    g_gpu_ws->reset_scene_state();
    gr_set_draw_area(draw_area_left, draw_area_top, draw_area_right, draw_area_bottom);
    gr_set_dither(dither_enabled);
    gr_vram_upload_set_open(fifo.gp0_state == GP0_PIXELS ? 1 : 0);
    // A polyline sends its blending once, at its command word: a record
    // taken inside one must restore it or the rest is drawn with whatever
    // the back end was left with.
    if (fifo.gp0_state == GP0_POLY_FLAT || fifo.gp0_state == GP0_POLY_SHADED)
        gr_set_semi_transparency((int)(fifo.polyline_semi_trans & 1), semi_transparency);
    g_gpu_ws->nw_sync_target();
}

}  // namespace
}  // namespace gpu

using namespace gpu;

extern "C" {

size_t gpu_snapshot_bytes(void) { return record_bytes(); }

int gpu_snapshot_write(uint8_t* buf) {
    if (!buf) return 0;
    return write_record(buf, record_bytes()) ? 1 : 0;
}

int gpu_snapshot_validate(const uint8_t* buf, size_t size) {
    const size_t n = record_bytes();
    if (!buf || !record_size_ok(size, n) || n > kCheckpointMax) return 0;
    uint8_t backup[kCheckpointMax];
    write_record(backup, n);
    const bool valid = parse_record(buf, size) && loaded_state_valid();
    parse_record(backup, n);
    return valid ? 1 : 0;
}

int gpu_snapshot_read(const uint8_t* buf, size_t size) {
    const size_t n = record_bytes();
    if (!buf || !record_size_ok(size, n) || n > kCheckpointMax) return 0;
    uint8_t backup[kCheckpointMax];
    write_record(backup, n);
    if (!parse_record(buf, size) || !loaded_state_valid()) {
        parse_record(backup, n);
        return 0;
    }
    forward_after_load();
    return 1;
}

size_t gpu_cosim_snapshot_bytes(void) { return gpu_snapshot_bytes(); }
int gpu_cosim_snapshot_write(uint8_t* buf) { return gpu_snapshot_write(buf); }

void gpu_cosim_dump(char* buf, size_t size) {
    if (!buf || size < 1) return;
    buf[0] = 0;
    size_t used = 0;
    bool failed = false;
    auto append = [&](const char* text) {
        const size_t len = strlen(text);
        const size_t room = size - 1 - used;
        const size_t take = len < room ? len : room;
        memcpy(buf + used, text, take);
        used += take;
        buf[used] = 0;
    };
    Io io{Io::Count};
    visit(io, [&](const char* name, uint64_t value) {
        char item[64];
        int r = name ? snprintf(item, sizeof item, " %s %llx", name, (unsigned long long)value)
                     : snprintf(item, sizeof item, " gp0_cmd_buf%d %08x", (int)value, fifo.gp0_cmd_buf[value]);
        if (r < 0) failed = true;
        else append(item);
    });
    append("\n");
    if (failed) buf[0] = 0;
}

int gpu_pass_checkpoint_save(void) {
    const size_t n = record_bytes();
    if (n > kCheckpointMax) return 0;
    if (!gpu_ws_checkpoint_save()) return 0;
    write_record(s_checkpoint.record, n);
    s_checkpoint.len = n;
    s_checkpoint.poll_count = disp.gpustat_poll_count;
    s_checkpoint.doff_min = g_doff_min_this;
    s_checkpoint.doff_max = g_doff_max_this;
    s_checkpoint.doff_cnt = g_doff_cnt_this;
    s_checkpoint.split = disp.split_trace_this;
    s_checkpoint.held = true;
    return 1;
}

int gpu_pass_checkpoint_restore(void) {
    if (!s_checkpoint.held) return 0;
    parse_record(s_checkpoint.record, s_checkpoint.len);
    gr_palette_cache_set(&s_palette);
    disp.gpustat_poll_count = s_checkpoint.poll_count;
    g_doff_min_this = s_checkpoint.doff_min;
    g_doff_max_this = s_checkpoint.doff_max;
    g_doff_cnt_this = s_checkpoint.doff_cnt;
    disp.split_trace_this = s_checkpoint.split;
    gpu_ws_checkpoint_restore();
    gpu_pass_scene_transfer();
    gr_set_texture_window(texture_window_value);
    gr_set_draw_area(draw_area_left, draw_area_top, draw_area_right, draw_area_bottom);
    gr_set_draw_offset(draw_offset_x, draw_offset_y);
    gr_set_mask_bits(set_mask_bit, check_mask_bit);
    gr_set_dither(dither_enabled);
    g_gpu_ws->nw_sync_target();
    // the re-synchronisation leaves no trace in the scene decision
    gpu_pass_scene_transfer();
    gpu_ws_checkpoint_drop();
    s_checkpoint.held = false;
    return 1;
}

uint64_t gpu_pass_state_hash(void) {
    const size_t n = record_bytes();
    if (n > kCheckpointMax) return 0;
    uint8_t rec[kCheckpointMax];
    write_record(rec, n);
    const uint64_t prime = 0x100000001B3ull;
    uint64_t h = 0x14650FB0739D0383ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ rec[i]) * prime;
    return (h ^ disp.gpustat_poll_count) * prime;
}

}  // extern "C"
