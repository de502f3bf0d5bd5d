// The BIOS form: a BIOS image read through its profile into the code regions
// the generator translates (ROM code, the kernel copied to RAM) and the
// facts of the image record, and the two generated files.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cg_program.h"

namespace KelvaniteV4 { struct BiosConfig; }

struct CgBiosLayout {
    std::string stem;      // symbol prefix of everything generated ("OpenBIOS")
    std::string image_id;
    bool bundled = true;   // compiled into the program (a module built from a player's image: false)
    uint32_t kernel_ram_lo = 0, kernel_ram_hi = 0; // kernel window [lo, hi)
    uint32_t kernel_rom_off = 0;                   // ROM offset of its source copy
    uint32_t shell_ram_lo = 0, shell_ram_hi = 0;   // shell window [lo, hi), 0 = none
    uint32_t shell_rom_lo = 0;                     // physical ROM address of its source copy
    uint32_t shell_entry_phys = 0, deliver_event_ret = 0;
    uint32_t size = 0, crc32 = 0, wordsum = 0;
    std::string sha256;
    std::vector<std::pair<uint32_t, uint32_t>> patch_ranges; // kernel [lo, hi), sorted
};

struct CgBios {
    CgBiosLayout layout;
    std::vector<CgProgram> regions; // ROM code first, then the kernel and the shell (if any)
};

// Reads the ROM the profile names and analyses its regions; false with one
// sentence in `error` when the image or the profile cannot be used.
bool cg_bios_load(const KelvaniteV4::BiosConfig& cfg, CgBios& out, std::string& error);
// The same from bytes already in memory (tests); seeds as addresses.
bool cg_bios_from_rom(const KelvaniteV4::BiosConfig& cfg, const std::vector<uint8_t>& rom,
                      const std::vector<uint32_t>& seeds, CgBios& out, std::string& error);

// One row of the BIOS dispatch table with the body of the function that
// holds its key (an unknown-entry stub counts as one word).
struct CgBiosRow {
    uint32_t key;
    std::string fn;
    uint32_t body_lo, body_hi;
};
// All rows of all regions, sorted by key; throws when two share a key.
std::vector<CgBiosRow> cg_bios_rows(const CgBios& bios);

// <stem>_full: every translated function, stub and continuation stub.
std::string cg_emit_bios_code_file(const CgBios& bios);
// <stem>_dispatch: the dispatch table, kernel tables, image and backend
// records, the dispatch entries and the start-up marker.
std::string cg_emit_bios_dispatch_file(const CgBios& bios);
