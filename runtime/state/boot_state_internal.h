// What the state blob's writer, VRAM mirror and loader share inside the
// state area.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "state/boot_state.h"

namespace boot_state {

// Sections of at least this many bytes are compressed in a compressing blob.
constexpr size_t kCompressMin = 256;

void put_u32(uint8_t* p, uint32_t v);
void put_u64(uint8_t* p, uint64_t v);
uint32_t get_u32(const uint8_t* p);
uint64_t get_u64(const uint8_t* p);

// Word cursor: with a null position it only counts.
struct PstCursor {
    uint8_t* pos;
    uint8_t* end;
    uint64_t bytes;
};
int cursor_put(PstCursor& c, uint32_t word);

// One section: header {id, compressed, length} and its payload.
int write_section(BsWriter* w, uint32_t id, const void* data, size_t size);

// Section 8 from VRAM: read back whole for a compressing sink or without
// dirty tracking, else through the mirror row by row.
int write_vram_section(BsWriter* w);
// After section 8 was applied: refresh the mirror from it or mark it stale.
void vram_mirror_after_load(const uint8_t* vram_bytes);

// Registers the sections the state area keeps itself (CPU, CPU timing, VRAM,
// game started) with the core's section table.
void state_rows_install();

} // namespace boot_state
