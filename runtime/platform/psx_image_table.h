// The loaded-image table both sides of psx_loaded_images fill: two static
// tables, where a refresh fills the one readers are not using and then
// switches, so a lookup from a signal or exception handler never sees a
// half-written table. Also the lookups that read it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace psx_images {

constexpr int kMaxModules = 256;
constexpr int kMaxSegments = 8;
constexpr size_t kPathCap = 512;

struct Module {
    uint64_t base;
    int segments;
    uint64_t lo[kMaxSegments], hi[kMaxSegments];
    bool exec[kMaxSegments];
    char path[kPathCap];
};

struct Table {
    int count;
    bool have_main;
    uint64_t main_base, main_text_lo, main_text_hi;
    Module modules[kMaxModules];
};

// Under the caller's refresh lock: the table readers are not using,
// emptied; table_publish makes it the one they use.
Table& table_to_fill();
void table_publish();
// Whether a table was ever published.
bool table_ready();

// The file name after the last separator ('/', and '\\' on Windows).
const char* short_name(const char* path);

// The common start of psx_symbol_lookup: empties the outputs, refreshes the
// table and finds the image holding address (its base in *base). 0 when no
// image holds it.
int symbol_lookup_start(uint64_t address, char* name, size_t name_cap, uint64_t* displacement, char* module,
                        size_t module_cap, uint64_t* module_base, uint64_t* base);
// Copies symbol, demangled where it can be, into name.
void symbol_name_copy(const char* symbol, char* name, size_t name_cap);

} // namespace psx_images
