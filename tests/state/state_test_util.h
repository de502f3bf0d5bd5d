// Shared by the save-state tests: a fresh machine with every device, blobs
// taken apart into sections and put together again, and a fingerprint of
// the whole machine to show what a refused load left alone.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "psx_cpu_state.h"

namespace statetest {

// Bus, clock, interrupts, DMA, timers, GPU, SPU, drive (no disc), port and
// motion decoder reset; save-state modules and neighbour rows back to their
// start.
void fresh_machine(CPUState& ctx);

// A translated guest program loaded on a fresh machine with every device,
// the VBlank callback set and the raw saves' VRAM mirror and the slots
// reset; cg_harness_run_program runs it.
void load_guest(CPUState& ctx, const std::string& exe, void (*on_vblank)(void));

// Saves and loads the machine once, so its CPU fields are in the form a load
// leaves them (LZCR from LZCS, ready cycles no earlier than now).
void settle(CPUState& ctx);

std::vector<uint8_t> save(CPUState& ctx, bool raw = false, uint32_t bios = 0xB105u, uint32_t entry = 0x80010000u);

struct Section {
    uint32_t id;
    std::vector<uint8_t> data; // inflated
    // build() stores the section compressed when set, claiming this raw length
    int64_t claimed_raw = -1;
};
struct Blob {
    uint32_t header[9];
    std::vector<Section> sections;
};
// Takes a blob apart (inflating compressed sections); false when malformed.
bool parse(const std::vector<uint8_t>& bytes, Blob& out);
// Puts it together again with raw sections (compressed where a section
// claims a raw length); the header's count is the number of sections unless
// `count` is given.
std::vector<uint8_t> build(const Blob& blob, int count = -1);
Section* find(Blob& blob, uint32_t id);
std::vector<uint32_t> ids(const Blob& blob);

// Digests of every part of the machine (CPU, clock, RAM, VRAM, SPU, drive,
// DMA, port, scratchpad, motion decoder) plus the CPU's timing fields.
std::string fingerprint(const CPUState& ctx);

uint32_t u32_at(const std::vector<uint8_t>& b, size_t off);
void put_u32(std::vector<uint8_t>& b, size_t off, uint32_t v);

std::vector<uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace statetest
