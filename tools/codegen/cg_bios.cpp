// BIOS form, input side: the ROM image and its profile become the regions to
// translate. ROM code is keyed and analysed at its physical address and runs
// from KSEG1; the kernel is analysed at its RAM address (its table key) from
// the bytes of its ROM source copy; a shell copied to RAM is analysed at its
// RAM address too (its jumps are linked there) but keyed by its ROM copy and
// runs from KSEG0. Seeds come from the profile's seed list and from the
// kernel-call tables it names.
#include "cg_bios.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "config/bios_config.h"
#include "core/crc32.h"
#include "core/psx_sha256.h"

namespace {

constexpr uint32_t kRomPhys = 0x1FC00000u;
constexpr uint32_t kRomBytes = 0x80000u;

uint32_t phys(uint32_t a) { return a & 0x1FFFFFFFu; }

uint32_t rom_word(const std::vector<uint8_t>& rom, uint32_t off)
{
    return off + 4 <= rom.size() ? uint32_t(rom[off]) | uint32_t(rom[off + 1]) << 8 |
                                       uint32_t(rom[off + 2]) << 16 | uint32_t(rom[off + 3]) << 24
                                 : 0;
}

std::string sha256_hex(const std::vector<uint8_t>& bytes)
{
    uint8_t d[32];
    psx_sha256_compute(bytes.data(), bytes.size(), d);
    std::string s;
    char b[3];
    for (uint8_t v : d) {
        std::snprintf(b, sizeof b, "%02x", v);
        s += b;
    }
    return s;
}

bool read_seeds(const std::string& path, std::vector<uint32_t>& out, std::string& error)
{
    std::ifstream f(path);
    if (!f) {
        error = "cannot read the seed list " + path + ".";
        return false;
    }
    std::string line;
    while (std::getline(f, line)) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string w;
        while (words >> w) {
            char* end = nullptr;
            const unsigned long long v = std::strtoull(w.c_str(), &end, 16);
            if (*end || v > 0xFFFFFFFFull) {
                error = "bad address '" + w + "' in the seed list " + path + ".";
                return false;
            }
            out.push_back(uint32_t(v));
        }
    }
    return true;
}

} // namespace

bool cg_bios_from_rom(const KelvaniteV4::BiosConfig& cfg, const std::vector<uint8_t>& rom,
                      const std::vector<uint32_t>& seeds_in, CgBios& out, std::string& error)
{
    if (rom.size() != kRomBytes) {
        error = "the BIOS image must be exactly 512 KiB, this one has " + std::to_string(rom.size()) + " bytes.";
        return false;
    }
    const uint32_t base = phys(cfg.load_address);
    if (base < kRomPhys || base - kRomPhys + uint64_t(cfg.text_size) > kRomBytes || cfg.text_size == 0) {
        error = "the profile's ROM code range lies outside the ROM.";
        return false;
    }
    if (!cfg.bios_aliases.empty()) {
        error = "this generator does not translate BIOS aliases (bios_aliases).";
        return false;
    }
    CgBiosLayout& l = out.layout;
    l.stem = cfg.out_stem.empty() ? "OpenBIOS" : cfg.out_stem;
    l.image_id = cfg.id.empty() ? cfg.name : cfg.id;
    l.shell_entry_phys = cfg.shell_entry_phys;
    l.deliver_event_ret = cfg.deliver_event_ret;
    l.size = uint32_t(rom.size());
    l.crc32 = crc32_compute(rom.data(), rom.size());
    l.wordsum = 0;
    for (uint32_t off = 0; off < rom.size(); off += 4)
        l.wordsum += rom_word(rom, off);
    l.sha256 = sha256_hex(rom);

    // the kernel: the copy keyed by its RAM address; the shell: the copy keyed by its ROM address
    const KelvaniteV4::AddressModelCopy* kernel = nullptr;
    const KelvaniteV4::AddressModelCopy* shell = nullptr;
    for (const auto& c : cfg.address_model_copies) {
        const KelvaniteV4::AddressModelCopy*& slot = c.dispatch_ram ? kernel : shell;
        if (slot) {
            error = std::string("only one ") + (c.dispatch_ram ? "kernel copy (dispatch_key \"ram\")" :
                                                "shell copy (dispatch_key \"rom\")") + " is supported.";
            return false;
        }
        slot = &c;
    }
    uint32_t slo = 0, shi = 0;
    if (shell) {
        const uint32_t rlo = phys(shell->rom_lo), rhi = phys(shell->rom_hi);
        slo = phys(shell->ram_lo);
        shi = slo + (rhi - rlo);
        if (rlo < kRomPhys || rhi <= rlo || rhi - kRomPhys > kRomBytes || (rlo & 3) || (rhi & 3) || (slo & 3) ||
            shi > 0x200000u) {
            error = "copy '" + shell->name + "': its ROM range or RAM window is not usable.";
            return false;
        }
        l.shell_ram_lo = slo;
        l.shell_ram_hi = shi;
        l.shell_rom_lo = rlo;
    }
    std::vector<uint32_t> seeds = seeds_in;
    uint32_t klo = 0, khi = 0;
    if (kernel) {
        const uint32_t rlo = phys(kernel->rom_lo), rhi = phys(kernel->rom_hi);
        if (rlo < kRomPhys || rhi <= rlo || rhi - kRomPhys > kRomBytes || (rlo & 3) || (rhi & 3)) {
            error = "copy '" + kernel->name + "': its ROM range is not a word-aligned range of the ROM.";
            return false;
        }
        klo = phys(kernel->ram_lo);
        khi = klo + (rhi - rlo);
        if (khi > 0x200000u || (klo & 3)) {
            error = "copy '" + kernel->name + "': its RAM window lies outside RAM.";
            return false;
        }
        l.kernel_ram_lo = klo;
        l.kernel_ram_hi = khi;
        l.kernel_rom_off = rlo - kRomPhys;
    }
    // the kernel-call tables: their entries are functions
    for (const auto& v : cfg.bios_vectors) {
        const uint32_t t = phys(v.table_rom_addr);
        if (t < kRomPhys || t - kRomPhys + uint64_t(v.table_count) * 4 > kRomBytes) {
            error = "the call table of vector " + std::to_string(v.ram_addr) + " lies outside the ROM.";
            return false;
        }
        for (uint32_t i = 0; i < v.table_count; i++)
            seeds.push_back(rom_word(rom, t - kRomPhys + 4 * i));
    }
    // install slots the BIOS patches after its copy: ranges the kernel
    // blessing skips
    for (const auto& s : cfg.install_slots) {
        const uint32_t lo = std::max(phys(s.ram_addr), klo);
        const uint32_t hi = std::min<uint64_t>(uint64_t(phys(s.ram_addr)) + s.len, khi);
        if (lo < hi)
            l.patch_ranges.push_back({lo, hi});
    }
    std::sort(l.patch_ranges.begin(), l.patch_ranges.end());
    std::vector<std::pair<uint32_t, uint32_t>> merged;
    for (auto r : l.patch_ranges) {
        if (!merged.empty() && r.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    l.patch_ranges = merged;

    std::vector<uint32_t> rom_seeds, kernel_seeds, shell_seeds;
    for (uint32_t s : seeds) {
        const uint32_t p = phys(s);
        if (kernel && p >= klo && p < khi)
            kernel_seeds.push_back(p);
        else if (shell && p >= slo && p < shi)
            shell_seeds.push_back(p);
        else if (p >= base && p < base + cfg.text_size)
            rom_seeds.push_back(p);
    }

    CgImage rimg;
    rimg.base = base;
    rimg.entry = phys(cfg.entry_pc);
    rimg.bytes.assign(rom.begin() + (base - kRomPhys), rom.begin() + (base - kRomPhys) + cfg.text_size);
    out.regions.push_back(cg_analyse(rimg, rom_seeds));
    CgForm& rf = out.regions.back().form;
    rf.bios = true;
    rf.fn_prefix = l.stem + "_func_";
    rf.alias_prefix = l.stem + "_alias_body_";
    rf.run_or = cfg.load_address & 0xE0000000u;
    rf.resume_add = 0xA0000000u;
    rf.uncached = rf.run_or == 0xA0000000u;

    const CgForm rom_form = rf; // the regions vector may move below
    if (kernel) {
        CgImage kimg;
        kimg.base = klo;
        std::sort(kernel_seeds.begin(), kernel_seeds.end());
        kimg.entry = kernel_seeds.empty() ? klo : kernel_seeds.front();
        const uint32_t off = l.kernel_rom_off;
        kimg.bytes.assign(rom.begin() + off, rom.begin() + off + (khi - klo));
        out.regions.push_back(cg_analyse(kimg, kernel_seeds));
        CgForm& kf = out.regions.back().form;
        kf = rom_form;
        kf.run_or = kernel->runtime_base & 0xE0000000u;
        kf.resume_add = 0xBFC00000u + off - klo;
        kf.uncached = kf.run_or == 0xA0000000u;
    }
    if (shell) {
        CgImage simg;
        simg.base = slo;
        std::sort(shell_seeds.begin(), shell_seeds.end());
        simg.entry = shell_seeds.empty() ? slo : shell_seeds.front();
        const uint32_t off = l.shell_rom_lo - kRomPhys;
        simg.bytes.assign(rom.begin() + off, rom.begin() + off + (shi - slo));
        out.regions.push_back(cg_analyse(simg, shell_seeds));
        CgForm& sf = out.regions.back().form;
        sf = rom_form;
        sf.key_add = l.shell_rom_lo - slo;
        sf.run_or = shell->runtime_base & 0xE0000000u;
        sf.resume_add = sf.key_add + 0xA0000000u;
        sf.uncached = sf.run_or == 0xA0000000u;
    }
    return true;
}

bool cg_bios_load(const KelvaniteV4::BiosConfig& cfg, CgBios& out, std::string& error)
{
    std::ifstream f(cfg.rom, std::ios::binary);
    if (!f) {
        error = "cannot read the BIOS image " + cfg.rom.string() + ".";
        return false;
    }
    const std::vector<uint8_t> rom((std::istreambuf_iterator<char>(f)), {});
    std::vector<uint32_t> seeds;
    if (!read_seeds(cfg.seeds.string(), seeds, error))
        return false;
    return cg_bios_from_rom(cfg, rom, seeds, out, error);
}
