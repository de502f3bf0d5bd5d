// Our code generator on an arbitrary image, in the game and the BIOS form:
// it refuses (false or an exception, with a reason) or translates; it never
// crashes or hangs. Input: a big-endian entry word index, a flags byte,
// then the image words (little-endian, as in an executable).
//   flags bit 0: BIOS form (the image at the start of a 512 KiB ROM);
//   game form: bits 1-2 pick the load address, bits 4-5 the file count;
//   BIOS form: bit 1 copies the image's second half to RAM as the kernel,
//   bit 2 copies the whole image to RAM as the shell, bit 3 makes the
//   image's first words a kernel-call table.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <exception>
#include <string>
#include <vector>

#include "cg_bios.h"
#include "cg_emit.h"
#include "cg_program.h"
#include "config/bios_config.h"

namespace {

constexpr uint32_t kRom = 0xBFC00000u;

void game_form(std::vector<uint8_t> bytes, uint32_t entry_word, uint8_t flags)
{
    static const uint32_t kBases[4] = {0x00010000u, 0x00000000u, 0x1FFFF000u, 0x00200000u};
    CgImage im;
    im.base = kBases[(flags >> 1) & 3];
    im.entry = im.base + 4 * (entry_word % (bytes.size() / 4));
    im.bytes = std::move(bytes);
    const CgProgram p = cg_analyse(im);
    const std::vector<std::string> files = cg_emit_function_files(p, 1 + ((flags >> 4) & 3));
    const std::string dispatch = cg_emit_dispatch_file(p);
    if (files.empty() || dispatch.empty()) abort();
}

void bios_form(const std::vector<uint8_t>& bytes, uint32_t entry_word, uint8_t flags)
{
    static std::vector<uint8_t> rom(0x80000);
    memset(rom.data(), 0, rom.size());
    const uint32_t size = bytes.size() > rom.size() ? (uint32_t)rom.size() : (uint32_t)bytes.size();
    memcpy(rom.data(), bytes.data(), size);

    KelvaniteV4::BiosConfig cfg;
    cfg.name = "fuzz";
    cfg.out_stem = "OpenBIOS";
    cfg.load_address = kRom;
    cfg.text_size = size;
    cfg.entry_pc = kRom + 4 * (entry_word % (size / 4));
    if (flags & 2) {
        KelvaniteV4::AddressModelCopy k;
        k.name = "kernel";
        k.rom_lo = kRom + (size / 8) * 4;
        k.rom_hi = kRom + size;
        k.ram_lo = 0x500;
        k.runtime_base = 0x80000000u;
        k.dispatch_ram = 1;
        cfg.address_model_copies.push_back(k);
    }
    if (flags & 4) {
        KelvaniteV4::AddressModelCopy s;
        s.name = "shell";
        s.rom_lo = kRom;
        s.rom_hi = kRom + size;
        s.ram_lo = 0x30000;
        s.runtime_base = 0x80000000u;
        cfg.address_model_copies.push_back(s);
    }
    if (flags & 8) {
        KelvaniteV4::BiosVectorTable v;
        v.ram_addr = 0xA0;
        v.index_reg = 9;
        v.table_rom_addr = kRom;
        v.table_count = size / 4 < 16 ? size / 4 : 16;
        cfg.bios_vectors.push_back(v);
    }
    CgBios bios;
    std::string error;
    if (!cg_bios_from_rom(cfg, rom, {}, bios, error)) {
        if (error.empty()) abort();  // a refusal always says why
        return;
    }
    const std::string code = cg_emit_bios_code_file(bios);
    const std::string dispatch = cg_emit_bios_dispatch_file(bios);
    if (code.empty() || dispatch.empty()) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9) return 0;
    const uint32_t entry_word = (uint32_t)data[0] << 24 | data[1] << 16 | data[2] << 8 | data[3];
    const uint8_t flags = data[4];
    std::vector<uint8_t> bytes(data + 5, data + 5 + ((size - 5) & ~size_t(3)));
    try {
        if (flags & 1)
            bios_form(bytes, entry_word, flags);
        else
            game_form(std::move(bytes), entry_word, flags);
    } catch (const std::exception& e) {
        if (!e.what() || !*e.what()) abort();
    }
    return 0;
}
