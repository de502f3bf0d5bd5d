// The state blob writer: brings the clock and the devices to one point, then
// writes the header and every registered section in the order of its
// position.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/state_sections.h"
#include "devices/spu/spu.h"
#include "platform/psx_files.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"
#include "state/boot_state_internal.h"

using namespace boot_state;

namespace {

// One section from its row: bytes in place, streamed by the row itself, or
// filled into a buffer of the row's size.
int write_row(BsWriter* w, const PsxStateSection& row, const CPUState* cpu)
{
    // An emit callback takes over the whole record, header included, so write_section is not
    // called for it here.
    if (row.emit)
        return row.emit(w);
    const uint32_t n = row.size ? row.size() : 0;
    if (row.bytes) {
        const uint8_t* data = row.bytes();
        // A null pointer is accepted for a size of 0, which writes a section with a header and no
        // payload.
        if (!data && n)
            return 0;
        return write_section(w, row.id, data, n);
    }
    // malloc(0) may return null, which would look like a lack of memory, so at least one byte is
    // requested.
    uint8_t* buf = (uint8_t*)malloc(n ? n : 1);
    if (!buf)
        return 0;
    const int ok = row.write && row.write(buf, cpu) && write_section(w, row.id, buf, n);
    free(buf);
    return ok;
}

// A row without a present callback counts as present. The same test drives both the section count
// and the writing loop.
bool row_present(const PsxStateSection* row) { return row && (!row->present || row->present()); }

// The nine words fill the 36 bytes in the order boot_state_check_buffer reads them; moving one
// breaks the check and the loader, which finds the section count at byte 28.
int write_header(BsWriter* w, uint32_t bios_id, uint32_t entry_id, uint32_t sections)
{
    uint8_t h[BOOT_STATE_HEADER_BYTES];
    const uint32_t words[9] = {BOOT_STATE_MAGIC,        BOOT_STATE_VERSION, bios_id,  entry_id,
                               BOOT_STATE_CODEGEN_HASH, BOOT_STATE_ABI,     BOOT_STATE_CODEGEN_VERSION,
                               sections,                boot_state_layout_cookie()};
    for (int i = 0; i < 9; ++i)
        put_u32(h + 4 * i, words[i]);
    return bs_writer_put(w, h, sizeof h);
}

int save_into_buffer(CPUState* cpu, uint32_t bios_id, uint32_t entry_id, int raw, uint64_t first_capacity,
                     uint8_t** out, size_t* out_len)
{
    if (out)
        *out = nullptr;
    if (out_len)
        *out_len = 0;
    if (!out || !out_len)
        return 0;
    BsWriter w{(uint8_t*)malloc((size_t)first_capacity), 0, first_capacity, raw};
    // A failed first allocation is not fatal: with capacity 0 the sink starts over from its own
    // smaller size on the first put.
    if (!w.data)
        w.capacity = 0;
    if (!boot_state_save_to(&w, cpu, bios_id, entry_id)) {
        free(w.data);
        return 0;
    }
    *out = w.data;
    *out_len = (size_t)w.used;
    return 1;
}

} // namespace

extern "C" {

uint32_t boot_state_layout_cookie(void)
{
    return psx_mod_memory_layout_cookie() ^ (psx_ram_8mb_active() ? BOOT_STATE_RAM8_COOKIE : 0u) ^
           BOOT_STATE_COOKIE_SALT;
}

int boot_state_save_to(BsWriter* w, CPUState* cpu, uint32_t bios_id, uint32_t entry_id)
{
    if (!w || !cpu)
        return 0;
    // These calls must come before anything is written, so that the CPU, timer and device records
    // describe the same moment.
    psx_cyc_batch_flush();
    psx_devices_service_to_now();
    spu_catch_up();

    uint32_t sections = 0;
    // The header precedes the sections and carries their count, so the rows are counted first. A
    // row's presence must not change between this loop and the writing loop, or the loader would
    // read too few or too many records.
    for (uint32_t at = 0; at < PSX_STATE_MAX_SECTIONS; ++at)
        sections += row_present(psx_state_section_at(at)) ? 1u : 0u;
    if (!sections || !write_header(w, bios_id, entry_id, sections))
        return 0;
    for (uint32_t at = 0; at < PSX_STATE_MAX_SECTIONS; ++at) {
        const PsxStateSection* row = psx_state_section_at(at);
        if (row_present(row) && !write_row(w, *row, cpu))
            return 0;
    }
    return 1;
}

int boot_state_save_buffer(CPUState* cpu, uint32_t bios_id, uint32_t entry_id, uint8_t** out, size_t* out_len)
{
    return save_into_buffer(cpu, bios_id, entry_id, 0, 2u << 20, out, out_len);
}

int boot_state_save_buffer_raw(CPUState* cpu, uint32_t bios_id, uint32_t entry_id, uint8_t** out, size_t* out_len)
{
    return save_into_buffer(cpu, bios_id, entry_id, 1, 12u << 20, out, out_len);
}

static char s_save_error[256];

const char* boot_state_last_save_error(void) { return s_save_error[0] ? s_save_error : "no reason was recorded"; }

// The blob is completed in memory before the file is touched, so a failed capture leaves the path
// alone. The error text is cleared on entry and set on each failure path.
int boot_state_save(CPUState* cpu, uint32_t bios_id, uint32_t entry_id, const char* path)
{
    s_save_error[0] = 0;
    if (!path || !*path) {
        snprintf(s_save_error, sizeof s_save_error, "no file was named");
        return 0;
    }
    uint8_t* blob = nullptr;
    size_t len = 0;
    if (!boot_state_save_buffer(cpu, bios_id, entry_id, &blob, &len)) {
        snprintf(s_save_error, sizeof s_save_error, "the machine's state could not be captured");
        return 0;
    }
    std::string error;
    const bool ok = psx::atomic_write_file(path, blob, len, &error);
    free(blob);
    if (!ok)
        snprintf(s_save_error, sizeof s_save_error, "%s", error.c_str());
    return ok ? 1 : 0;
}

} // extern "C"
