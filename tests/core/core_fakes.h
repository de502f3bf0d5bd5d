// Recording stand-ins for everything the machine core calls outside itself
// (memory bus, devices, diagnostics, interpreter and overlays, GPU, code-RAM
// tracking, paths), so the core's units run alone with observable effects.
#pragma once
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "psx_cpu_state.h"

namespace fake {

struct Call {
    std::string what;
    uint64_t a = 0, b = 0;
    uint64_t cycle = 0; // psx_cycle_count at the call
};
extern std::vector<Call> calls;
void record(const std::string& what, uint64_t a = 0, uint64_t b = 0);
// Names of the recorded calls, in order, filtered to those listed (all
// when empty).
std::vector<std::string> names(const std::vector<std::string>& only = {});
size_t count(const std::string& what);

// A timed device: an event due at an absolute device time; every advance is
// recorded as {name, n}.
struct Device {
    explicit Device(const char* n) : name(n) {}
    const char* name;
    uint64_t now = 0;
    uint64_t due = UINT64_MAX;
    uint64_t period = 0; // refire every period cycles after an event, 0 = once
    std::vector<uint64_t> fired;
    bool log = true;
    bool stuck_zero = false;                 // always reports an event due now
    std::function<void(uint32_t)> on_advance; // runs inside the advance
    uint32_t to_event() const;
    void advance(uint32_t n);
};
extern Device sio, cdrom, dma, timers;
// Their clock rows at the devices' service positions (reset() does it).
void install_clock_rows();
// The serial port, SPU and GPU rows of the steering values below (reset() too).
void install_device_rows();
// The diagnostics stand-ins as the core's diagnostics row (reset() too).
void install_diag_row();
// The interpreter and overlay stand-ins as the core's overlay row (reset() too).
void install_overlay_row();

// Main RAM (2 MiB mirrored), scratchpad and an I/O page that answers a
// pattern; every bus read is counted.
extern uint8_t ram[0x800000];
extern uint8_t scratch[0x400];
extern uint64_t bus_reads;
void ram_w32(uint32_t address, uint32_t value);
uint32_t ram_r32(uint32_t address);
void install(CPUState& ctx); // zeroed state with the fake accessors

// Neighbour behaviour the tests steer.
extern std::function<int(CPUState*, uint32_t pc, uint32_t stop)> dirty_dispatch;
extern std::function<int(uint32_t)> text_native_ok;
// Marks the RAM page of address dirty (or clean) for the code-RAM tracker's
// dirty-page test; every page starts clean.
void set_dirty_page(uint32_t address, bool dirty);
extern std::function<int(uint32_t)> kernel_blessed;
extern int shadow_thread_switch_bail;
extern uint32_t spu_ctrl;
extern int card_protocol_active;
extern uint32_t sio_seq;
extern std::function<void()> vblank_tick;
extern std::function<void(CPUState*, uint32_t)> idle_note; // the idle skip's check hook
extern int vsync_hle_answers;

// psx_fatal_halt throws this instead of ending the process.
struct Fatal {
    std::string message;
};

// The folder that stands in for the executable's (a fresh one per process,
// removed when it ends).
std::string exe_dir();
std::string read_crash_file(); // "psx_crash.txt" there, "" when missing

// Clears every recording, device, RAM and steering hook.
void reset();

} // namespace fake
