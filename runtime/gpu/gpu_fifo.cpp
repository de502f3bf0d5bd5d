// GP0 word front end: assembles words into packets, streams CPU-to-VRAM
// pixel data into the core VRAM, draws polylines vertex by vertex, and
// opens the two VRAM transfers for the executor.
#include <stdio.h>
#include <string.h>

#include "core/traps.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_neighbours.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_vram.h"
#include "gpu/gpu_vram_dirty.h"
#include "gpu/gpu_whole_run.h"
#include "gpu/gpu_ws_ll_hooks.h"
#include "core/dirty_ram.h"
#include "core/exec_state.h"

namespace gpu {

GpuFifo fifo;

void fifo_reset()
{
    GpuFifo fresh;
    memcpy(fresh.gp0_opcode_count, fifo.gp0_opcode_count, sizeof fresh.gp0_opcode_count);
    fresh.gp0_draw_count = fifo.gp0_draw_count;
    fresh.gp0_nop_count = fifo.gp0_nop_count;
    fresh.gp0_fill_count = fifo.gp0_fill_count;
    fresh.gp0_copy_count = fifo.gp0_copy_count;
    fresh.gp0_env_count = fifo.gp0_env_count;
    fifo = fresh;
}

namespace {

// Finished upload rectangle handed to the back end in one block.
uint16_t vram_write_pixels[PSX_VRAM_WIDTH * PSX_VRAM_HEIGHT];

constexpr int8_t length_of(uint32_t c) {
    if (c <= 0x01) return 1;
    if (c == 0x02) return 3;
    if (c <= 0x1F) return 1;
    if (c <= 0x23) return 4;
    if (c <= 0x27) return 7;
    if (c <= 0x2B) return 5;
    if (c <= 0x2F) return 9;
    if (c <= 0x33) return 6;
    if (c <= 0x37) return 9;
    if (c <= 0x3B) return 8;
    if (c <= 0x3F) return 12;
    if (c <= 0x47) return 3;
    if (c <= 0x4F) return -1;
    if (c <= 0x57) return 4;
    if (c <= 0x5F) return -1;
    if (c <= 0x63) return 3;
    if (c <= 0x67) return 4;
    if (c <= 0x6B) return 2;
    if (c <= 0x6F) return 3;
    if (c <= 0x73) return 2;
    if (c <= 0x77) return 3;
    if (c <= 0x7B) return 2;
    if (c <= 0x7F) return 3;
    if (c <= 0x9F) return 4;
    if (c <= 0xDF) return 3;
    if (c <= 0xEF) return 1;
    if (c <= 0xFE) return 0;
    return 1;
}

struct LengthTable {
    int8_t n[256];
    constexpr LengthTable() : n() {
        for (uint32_t c = 0; c < 256; ++c) n[c] = length_of(c);
    }
};
constexpr LengthTable kLengths;

void store_upload_pixel(uint16_t half) {
    const int x = (fifo.vram_write_x + fifo.vram_write_col) & 1023;
    const int y = (fifo.vram_write_y + fifo.vram_write_row) & 511;
    bool keep = false;
    if (check_mask_bit) keep = (gr_vram_read(x, y) & 0x8000u) != 0;
    if (!keep) {
        vram[y * PSX_VRAM_WIDTH + x] = set_mask_bit ? (uint16_t)(half | 0x8000u) : half;
        if (g_psx_vram_dirty_tracking) gpu_vram_dirty_mark_row_impl(y);
    }
}

// Returns true when the pixel completed the rectangle (transfer committed).
bool advance_upload() {
    if (++fifo.vram_write_col >= fifo.vram_write_w) {
        fifo.vram_write_col = 0;
        if (++fifo.vram_write_row >= fifo.vram_write_h) {
            gp0_commit_cpu_to_vram();
            return true;
        }
    }
    return false;
}

void upload_word(uint32_t word) {
    history_a0_word(word);
    // Both halves inside the current row and no mask test: two plain stores.
    const uint32_t col = fifo.vram_write_col;
    if (!check_mask_bit && col + 2 < fifo.vram_write_w) {
        const uint16_t mask = set_mask_bit ? 0x8000u : 0u;
        const int y = (fifo.vram_write_y + fifo.vram_write_row) & 511;
        uint16_t* row = &vram[y * PSX_VRAM_WIDTH];
        const uint32_t x = fifo.vram_write_x + col;
        row[x & 1023] = (uint16_t)((uint16_t)word | mask);
        row[(x + 1) & 1023] = (uint16_t)((uint16_t)(word >> 16) | mask);
        if (g_psx_vram_dirty_tracking) gpu_vram_dirty_mark_row_impl(y);
        fifo.vram_write_col = (uint16_t)(col + 2);
        if (--fifo.vram_write_remaining == 0) gp0_commit_cpu_to_vram();
        return;
    }
    store_upload_pixel((uint16_t)word);
    if (advance_upload()) return;
    store_upload_pixel((uint16_t)(word >> 16));
    if (advance_upload()) return;
    if (--fifo.vram_write_remaining == 0) gp0_commit_cpu_to_vram();
}

bool is_terminator(uint32_t word) { return (word & 0xF000F000u) == 0x50005000u; }

void polyline_vertex(uint32_t word, int32_t* x, int32_t* y) {
    parse_vertex(word, x, y);
    *x += draw_offset_x;
    *y += draw_offset_y;
}

bool segment_fits(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t dx = x1 > x0 ? x1 - x0 : x0 - x1;
    const int32_t dy = y1 > y0 ? y1 - y0 : y0 - y1;
    return dx <= 1023 && dy <= 511;
}

void polyline_flat(uint32_t word) {
    if (fifo.polyline_has_prev > 1 && is_terminator(word)) {
        fifo.gp0_state = GP0_IDLE;
        return;
    }
    int32_t x, y;
    polyline_vertex(word, &x, &y);
    if (fifo.polyline_has_prev && segment_fits(fifo.polyline_prev_x, fifo.polyline_prev_y, x, y))
        gr_draw_line(fifo.polyline_prev_x, fifo.polyline_prev_y, x, y, rgb24_to_15(fifo.polyline_color));
    fifo.polyline_prev_x = x;
    fifo.polyline_prev_y = y;
    if (fifo.polyline_has_prev < 2) ++fifo.polyline_has_prev;
}

void polyline_shaded(uint32_t word) {
    int32_t x, y;
    switch (fifo.polyline_has_prev) {
    case 0:
        polyline_vertex(word, &x, &y);
        fifo.polyline_prev_x = x;
        fifo.polyline_prev_y = y;
        fifo.polyline_prev_c = fifo.polyline_color;
        fifo.polyline_has_prev = 1;
        break;
    case 1:
    case 3:
        if (fifo.polyline_has_prev == 3 && is_terminator(word)) {
            fifo.gp0_state = GP0_IDLE;
            return;
        }
        fifo.polyline_color = word & 0xFFFFFF;
        fifo.polyline_has_prev = 2;
        break;
    default:
        polyline_vertex(word, &x, &y);
        if (segment_fits(fifo.polyline_prev_x, fifo.polyline_prev_y, x, y))
            gr_draw_shaded_line(fifo.polyline_prev_x, fifo.polyline_prev_y, fifo.polyline_prev_c, x, y, fifo.polyline_color);
        fifo.polyline_prev_x = x;
        fifo.polyline_prev_y = y;
        fifo.polyline_prev_c = fifo.polyline_color;
        fifo.polyline_has_prev = 3;
        break;
    }
}

// The command word of a packet of n > 1 words.
void begin_packet(uint32_t word, int n) {
    fifo.gp0_cmd_buf[0] = word;
    fifo.gp0_cmd_source_addr = fifo.gp0_next_source_addr;
    fifo.gp0_state = GP0_COLLECT;
    fifo.gp0_words_collected = 1;
    fifo.gp0_words_needed = n;
}

void start_command(uint32_t word) {
    const uint32_t cmd = word >> 24;
    const int n = kLengths.n[cmd];
    if (n == 0) gp0_fatal("GPU GP0 unknown command 0x%02X (word 0x%08X)", cmd, word);
    if (n < 0) {
        fifo.polyline_has_prev = 0;
        fifo.polyline_color = fifo.polyline_prev_c = word & 0xFFFFFF;
        fifo.polyline_semi_trans = (word >> 25) & 1u;
        gr_set_semi_transparency((int)fifo.polyline_semi_trans, semi_transparency);
        ++fifo.gp0_draw_count;
        fifo.gp0_state = (cmd & 0x10u) ? GP0_POLY_SHADED : GP0_POLY_FLAT;
        ++fifo.gp0_opcode_count[cmd];
        return;
    }
    if (n > 1) return begin_packet(word, n);
    fifo.gp0_cmd_buf[0] = word;
    fifo.gp0_cmd_source_addr = fifo.gp0_next_source_addr;
    fifo.gp0_words_collected = fifo.gp0_words_needed = 1;
    gp0_execute_command();
}

}  // namespace

int gp0_command_word_count(uint32_t cmd) { return kLengths.n[cmd & 0xFFu]; }

void gp0_fatal(const char* fmt, uint32_t cmd, uint32_t word) {
    char text[96];
    snprintf(text, sizeof text, fmt, cmd, word);
    trap_crash(text);
}

void gp0_open_cpu_to_vram() {
    const uint32_t pos = fifo.gp0_cmd_buf[1], size = fifo.gp0_cmd_buf[2];
    fifo.vram_write_x = (uint16_t)(pos & 0x3FF);
    fifo.vram_write_y = (uint16_t)((pos >> 16) & 0x1FF);
    fifo.vram_write_w = (uint16_t)(((size & 0x3FF) - 1) & 0x3FF) + 1;
    fifo.vram_write_h = (uint16_t)((((size >> 16) & 0x1FF) - 1) & 0x1FF) + 1;
    gr_vram_upload_begin(fifo.vram_write_x, fifo.vram_write_y, fifo.vram_write_w, fifo.vram_write_h);
    history_a0_begin(fifo.vram_write_x, fifo.vram_write_y, fifo.vram_write_w, fifo.vram_write_h);
    fifo.vram_write_col = fifo.vram_write_row = 0;
    fifo.vram_write_remaining = ((uint32_t)fifo.vram_write_w * fifo.vram_write_h + 1) / 2;
    if (fifo.vram_write_remaining) fifo.gp0_state = GP0_PIXELS;
}

void gp0_open_vram_to_cpu() {
    const uint32_t pos = fifo.gp0_cmd_buf[1], size = fifo.gp0_cmd_buf[2];
    fifo.vram_read_x = (uint16_t)(pos & 0x3FF);
    fifo.vram_read_y = (uint16_t)((pos >> 16) & 0x1FF);
    fifo.vram_read_w = (uint16_t)(((size & 0x3FF) - 1) & 0x3FF) + 1;
    fifo.vram_read_h = (uint16_t)((((size >> 16) & 0x1FF) - 1) & 0x1FF) + 1;
    history_c0_begin(fifo.vram_read_x, fifo.vram_read_y, fifo.vram_read_w, fifo.vram_read_h);
    fifo.vram_read_active = 1;
    fifo.vram_read_col = fifo.vram_read_row = 0;
}

void gp0_commit_cpu_to_vram() {
    const int x = fifo.vram_write_x, y = fifo.vram_write_y, w = fifo.vram_write_w, h = fifo.vram_write_h;
    uint16_t* out = vram_write_pixels;
    for (int r = 0; r < h; ++r) {
        const uint16_t* row = &vram[((y + r) & 511) * PSX_VRAM_WIDTH];
        for (int c = 0; c < w; ++c) *out++ = row[(x + c) & 1023];
    }
    gr_vram_upload_commit(x, y, w, h, vram_write_pixels);
    if ((disp.display_depth & 1) && w > 255 && disp.d24_present_hold <= 0) {
        const int edge = x + w < 1024 ? x + w : 1024;
        if (edge > disp.d24_upload_x1) disp.d24_upload_x1 = edge;
    }
    fifo.gp0_state = GP0_IDLE;
    fifo.vram_write_remaining = 0;
    g_gpu_text->vram_upload(x, y, w, h);
}

}  // namespace gpu

using namespace gpu;

// C linkage from its declaration in gpu_core.h
uint64_t g_gpu_gp0_words;

namespace {

// Every state but packet collection, which gpu_write_gp0 takes itself. Out
// of line, so that a stored word of a packet needs no frame.
__attribute__((noinline)) void write_gp0_word(uint32_t word) {
    const int32_t saved_phase = g_exec_phase;
    g_exec_phase = PSX_EXEC_PHASE_GPU;
    switch (fifo.gp0_state) {
    case GP0_IDLE:
        start_command(word);
        break;
    case GP0_PIXELS:
        upload_word(word);
        break;
    case GP0_POLY_FLAT:
        polyline_flat(word);
        break;
    default:
        polyline_shaded(word);
        break;
    }
    g_exec_phase = saved_phase;
}

// A whole packet of n words found at the idle state, its command word
// from guest address `source` and its last from `last`: copied and run at
// once, leaving the FIFO as its words one by one would (collected =
// needed, idle unless it opened a transfer, the source notes at the
// command word and the last word, every word counted).
__attribute__((always_inline)) inline void run_packet(const uint32_t* words, int n, uint32_t source, uint32_t last) {
    gp0_run_whole_packet(words, n, source, last, gp0_exec_table.of[words[0] >> 24]);
}

// A run that is one whole packet of n words, found at the idle state; one
// form per packet length, so that its copy is of a constant size.
template <int n>
void run_whole_packet(const uint32_t* words, uint32_t source) {
    run_packet(words, n, source, gp0_last_source(source, n));
}

using WholeRun = void (*)(const uint32_t* words, uint32_t source);

// The form for each command's packet length (none for one word or none);
// polygons have their kind's own.
struct WholeRuns {
    WholeRun of[256];
    constexpr WholeRuns() : of() {
        constexpr WholeRun kPolygons[8] = {
            gp0_whole_polygon<false, false, false>, gp0_whole_polygon<true, false, false>,
            gp0_whole_polygon<false, true, false>,  gp0_whole_polygon<true, true, false>,
            gp0_whole_polygon<false, false, true>,  gp0_whole_polygon<true, false, true>,
            gp0_whole_polygon<false, true, true>,   gp0_whole_polygon<true, true, true>,
        };
        for (uint32_t c = 0; c < 256; ++c) {
            if (c >= 0x20 && c <= 0x3F) {
                // its form copies its kind's length: made at compile time,
                // so a length of another size stops the build
                if (length_of(c) != gp0_polygon_length(c & 0x04, c & 0x08, c & 0x10))
                    throw "a polygon whose kind has another length";
                of[c] = kPolygons[(c >> 2) & 7];  // textured, quad, shaded
                continue;
            }
            switch (length_of(c)) {
            case 2: of[c] = run_whole_packet<2>; break;
            case 3: of[c] = run_whole_packet<3>; break;
            case 4: of[c] = run_whole_packet<4>; break;
            case 5: of[c] = run_whole_packet<5>; break;
            case 6: of[c] = run_whole_packet<6>; break;
            case 7: of[c] = run_whole_packet<7>; break;
            case 8: of[c] = run_whole_packet<8>; break;
            case 9: of[c] = run_whole_packet<9>; break;
            case 12: of[c] = run_whole_packet<12>; break;
            default:
                // a length of its own would need its form: the table is made
                // at compile time, so this stops the build
                if (length_of(c) > 1) throw "a packet length without a whole-run form";
                break;
            }
        }
    }
};
// not const: the shaded textured triangle's form is swapped while mods
// have packet memory (gp0_set_mod_packets)
constinit WholeRuns s_whole_runs;

// Any run: whole packets found at the idle state run at once, every other
// word (partial packets, uploads, polylines, one-word commands) takes the
// one-word path.
__attribute__((noinline)) void write_gp0_run(const uint32_t* words, uint32_t count, uint32_t source) {
    // none known stays none
    const uint32_t stride = source == 0xFFFFFFFFu ? 0u : 4u;
    while (count) {
        const int n = kLengths.n[words[0] >> 24];
        if (fifo.gp0_state == GP0_IDLE && n > 1 && count >= (uint32_t)n) {
            const uint32_t next = source + stride * (uint32_t)n;
            run_packet(words, n, source, next - stride);
            source = next;
            words += n;
            count -= (uint32_t)n;
            continue;
        }
        fifo.gp0_next_source_addr = source;
        gpu_write_gp0(*words++);
        source += stride;
        --count;
    }
}

}  // namespace

void gpu::gp0_set_whole_run(uint32_t cmd, void (*run)(const uint32_t* words, uint32_t source)) {
    s_whole_runs.of[cmd & 0xFF] = run;
}

extern "C" {

void gpu_write_gp0(uint32_t word) {
    ++g_gpu_gp0_words;
    // A word that neither completes nor ends anything is only stored:
    // nothing could see the execution-phase marker set around that.
    if (fifo.gp0_state == GP0_COLLECT) {
        if (fifo.gp0_words_collected + 1 < fifo.gp0_words_needed) {
            fifo.gp0_cmd_buf[fifo.gp0_words_collected++] = word;
            return;
        }
        // the last word: the packet runs
        const int32_t saved_phase = g_exec_phase;
        g_exec_phase = PSX_EXEC_PHASE_GPU;
        fifo.gp0_cmd_buf[fifo.gp0_words_collected++] = word;
        fifo.gp0_state = GP0_IDLE;
        gp0_exec_table.of[fifo.gp0_cmd_buf[0] >> 24]();
        g_exec_phase = saved_phase;
        return;
    }
    if (fifo.gp0_state == GP0_IDLE && kLengths.n[word >> 24] > 1) {
        begin_packet(word, kLengths.n[word >> 24]);
        return;
    }
    write_gp0_word(word);
}

namespace {
// The common run, one whole packet (a linked-list node), holds nothing
// across its packet: true when it went that way.
inline __attribute__((always_inline)) bool whole_packet(const uint32_t* words, uint32_t count, uint32_t source) {
    if (count > 1 && fifo.gp0_state == GP0_IDLE) {
        const uint32_t cmd = words[0] >> 24;
        if ((uint32_t)kLengths.n[cmd] == count) {
            s_whole_runs.of[cmd](words, source);
            return true;
        }
    }
    return false;
}
}  // namespace

void gpu_write_gp0_words(const uint32_t* words, uint32_t count, uint32_t source) {
    // none known: the general way, which keeps it none (a whole run's
    // sources are known)
    if (source == 0xFFFFFFFFu || !whole_packet(words, count, source)) write_gp0_run(words, count, source);
}

namespace {
// A node that is not one whole packet; out of line with the node's own
// arguments, so that the whole packet's way sets up only its own.
__attribute__((noinline)) void list_node_run(uint32_t node_address, uint32_t, const uint32_t* words,
                                             uint32_t count) {
    if (count == 0) gpu_ll_rank++;
    write_gp0_run(words, count, node_address + 4);
}
}  // namespace

void gpu_write_gp0_list_node(uint32_t node_address, uint32_t header, const uint32_t* words, uint32_t count) {
    // the whole packet first: the rank only counts empty nodes
    if (whole_packet(words, count, node_address + 4)) return;
    list_node_run(node_address, header, words, count);
}

void gpu_set_gp0_source(uint32_t address) { fifo.gp0_next_source_addr = address; }
uint32_t gpu_get_gp0_source(void) { return fifo.gp0_next_source_addr; }
int gpu_gp0_command_word_count(uint32_t cmd) { return gp0_command_word_count(cmd); }

}  // extern "C"
