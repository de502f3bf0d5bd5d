// A BIOS profile: the TOML file that describes one BIOS image for the code
// generator (ROM file, code layout, output, kernel-call vectors, aliases,
// ROM-to-RAM copies, install slots and the two addresses the runtime may
// use). Read with the conventions of game.toml; the first fault throws.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace KelvaniteV4 {

struct BiosVectorTable {
    uint32_t ram_addr = 0;       // kernel-call vector stub in RAM
    uint32_t index_reg = 0;      // register holding the function number
    uint32_t table_rom_addr = 0; // the vector's function table in ROM
    uint32_t table_count = 0;
    uint32_t table_ram_addr = 0; // its RAM copy, 0 when not given
};

struct BiosAlias {
    uint32_t ram_addr = 0;
    uint32_t target_key = 0; // the dispatch key it stands for
};

struct AddressModelCopy {
    std::string name;
    uint32_t rom_lo = 0;
    uint32_t rom_hi = 0;
    uint32_t ram_lo = 0;
    uint32_t runtime_base = 0;
    uint8_t dispatch_ram = 0; // copied code keyed by its RAM (1) or ROM (0) address
    uint8_t kernel_bless = 0;
};

struct KernelInstallSlot {
    enum Resume : uint32_t { kJalr = 0, kFallthrough = 1, kNone = 2 };
    uint32_t ram_addr = 0;
    uint32_t len = 0x10;
    uint32_t resume = kJalr;
};

struct BiosConfig {
    std::filesystem::path config_path;
    std::filesystem::path project_root;
    std::string name;
    std::string id;
    std::filesystem::path rom;
    uint32_t load_address = 0;
    uint32_t entry_pc = 0;
    uint32_t text_size = 0;
    std::string image_sha256;
    bool image_redistributable = false;
    std::filesystem::path seeds;
    std::filesystem::path out_dir;
    bool strict = true;
    std::string out_stem;
    std::vector<BiosVectorTable> bios_vectors;
    std::vector<BiosAlias> bios_aliases;
    std::vector<AddressModelCopy> address_model_copies;
    std::vector<KernelInstallSlot> install_slots;
    uint32_t shell_entry_phys = 0;  // non-zero: the boot shell may be skipped
    uint32_t deliver_event_ret = 0; // non-zero: kernel-call HLE tier available
};

BiosConfig load_bios_config(const std::filesystem::path& path);

} // namespace KelvaniteV4
