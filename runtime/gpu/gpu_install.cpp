// The GPU's rows in the core: the GP0/GP1 and GPUREAD/GPUSTAT ports of the
// bus, DMA channel 2, the VBlank tick and the linked-list walk hooks.
#include "gpu/gpu_core.h"

#include "core/bus_ports.h"
#include "core/device_rows.h"
#include "core/dma_ports.h"
#include "core/state_section_forms.h"
#include "core/state_sections.h"
#include "devices/pgxp/pgxp.h"
#include "gpu/gpu_ws_ll_hooks.h"

namespace {

constexpr uint32_t kGp0 = 0x1F801810u;

uint32_t port_read(uint32_t phys) { return phys == kGp0 ? gpu_read_gpuread() : gpu_read_gpustat(); }

void port_write(uint32_t phys, uint32_t value)
{
    if (phys == kGp0) {
        gpu_set_gp0_source(memory_gp0_source_for_cpu_store());
        gpu_write_gp0(value);
    } else {
        gpu_write_gp1(value);
    }
}

int always_ready() { return 1; }
void dma_word(uint32_t source, uint32_t word)
{
    gpu_set_gp0_source(source);
    gpu_write_gp0(word);
}
uint32_t dma_words(uint32_t source, const uint32_t* words, uint32_t count)
{
    gpu_write_gp0_words(words, count, source);
    return count;
}
uint32_t no_block() { return 0; }
// A node the list walk reads whole: the walk's three hooks, then the words
// as dma_words takes them, in one call from the walk.
void list_node_words(uint32_t node_address, uint32_t header, const uint32_t* words, uint32_t count)
{
    gpu_ws_linked_list_node_words(node_address, header, words, count, gpu_write_gp0_words);
}
// Without a widescreen layer: no prepass, no checks, only the rank.
void no_prepass(uint32_t) {}
void no_header(uint32_t, uint32_t) {}
void no_node(uint32_t, uint32_t) {}

void no_start(uint32_t, int) {}
void no_end(uint32_t, uint32_t, int) {}

const PsxIoPort kIoPort = {"gpu", port_read, port_write};
const PsxDmaPort kDmaPort = {"gpu",         always_ready, dma_word, dma_words, always_ready,
                             gpu_read_gpuread, no_block,  no_start, no_end};
const PsxGpuRow kRow = {gpu_vblank_tick,
                        gpu_vblank_clear_deferred_present,
                        gpu_ws_begin_linked_list,
                        gpu_ws_end_linked_list,
                        no_prepass,
                        no_header,
                        no_node,
                        gpu_set_gp0_linked_list_node,
                        gpu_ws_restore_linked_list_rank,
                        gpu_write_gp0_list_node};
// The same with the widescreen layer's prepass and node checks.
const PsxGpuRow kWsRow = {gpu_vblank_tick,
                          gpu_vblank_clear_deferred_present,
                          gpu_ws_begin_linked_list,
                          gpu_ws_end_linked_list,
                          gpu_ws_prepass_linked_list,
                          gpu_ws_validate_linked_list_header,
                          gpu_ws_validate_linked_list_node,
                          gpu_set_gp0_linked_list_node,
                          gpu_ws_restore_linked_list_rank,
                          list_node_words};
const PgxpGpuRow kPgxpRow = {gpu_pgxp_rederive_enable, gpu_texture_correction_set};

// The GPU's registers and queues in the save state (VRAM is its own section).
int state_write(uint8_t* out, const CPUState*) { return gpu_snapshot_write(out); }
PsxStateSection state_section()
{
    PsxStateSection row = psx_state_forms::device_section<gpu_snapshot_bytes, gpu_snapshot_write, gpu_snapshot_validate,
                                                          gpu_snapshot_read>(PSX_SECTION_GPU, "GPU", PSX_STATE_REQUIRED);
    row.write = state_write; // its writer can fail
    return row;
}
const PsxStateSection kStateSection = state_section();

} // namespace

// The walk's row follows the widescreen layer's list row; a row the GPU did
// not install (a test's) is left alone.
void gpu_list_row_follow(int live)
{
    if (g_psx_gpu == &kRow || g_psx_gpu == &kWsRow) psx_set_gpu_row(live ? &kWsRow : &kRow);
}

extern "C" void gpu_install(void)
{
    psx_bus_set_port(PSX_IO_GPU, &kIoPort);
    dma_set_port(2, &kDmaPort);
    psx_set_gpu_row(gpu_ws_list_hooks() != gpu_ws_list_hooks_neutral() ? &kWsRow : &kRow);
    pgxp_gpu_row_set(&kPgxpRow);
    psx_state_set_section(PSX_STATE_AT_GPU, &kStateSection);
}
