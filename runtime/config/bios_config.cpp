// BIOS profile reader.
#include "config/bios_config.h"

#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include "config/config_toml.h"
#include "config/host_paths.h"

namespace KelvaniteV4 {

namespace fs = std::filesystem;

namespace {

// The fallback covers an absent key only; a key that is present always goes through toml_hex. The
// field argument is the dotted label passed along with the value, while key is the name looked up
// in the table.
uint32_t opt_hex(const toml::value& t, const char* key, const char* field, uint32_t fallback)
{
    const toml::value* v = toml_opt(t, key);
    return v ? toml_hex(*v, field) : fallback;
}

// toml::find throws when the key is missing, so a required address can't silently become 0.
uint32_t req_hex(const toml::value& t, const char* key, const char* field)
{
    return toml_hex(toml::find(t, key), field);
}

// Appends one entry to cfg for each copy table, in file order. A throw partway leaves cfg half
// filled, which is harmless because load_bios_config fills a local that is then discarded.
void read_address_model(const toml::value& am, const std::string& path_text, BiosConfig& cfg)
{
    // The mask is checked but not stored, so leaving it out and writing 0x1FFFFFFF have the same
    // effect. It keeps the low 29 bits: 0x9FC00000 and 0xBFC00000 both reduce to 0x1FC00000.
    if (const toml::value* m = toml_opt(am, "normalize_mask"))
        if (toml_hex(*m, "address_model.normalize_mask") != 0x1FFFFFFFu)
            throw std::runtime_error(
                fmt::format("{}: address_model.normalize_mask must be 0x1FFFFFFF", path_text));
    const toml::value* copies = toml_opt(am, "copy");
    if (!copies)
        return;
    for (const toml::value& e : copies->as_array()) {
        AddressModelCopy c;
        c.name = toml::find<std::string>(e, "name");
        c.rom_lo = req_hex(e, "rom_lo", "address_model.copy.rom_lo");
        c.rom_hi = req_hex(e, "rom_hi", "address_model.copy.rom_hi");
        c.ram_lo = req_hex(e, "ram_lo", "address_model.copy.ram_lo");
        c.runtime_base = req_hex(e, "runtime_base", "address_model.copy.runtime_base");
        // The match is exact and case-sensitive, so "RAM" is rejected. The name is read first so
        // that the error can say which copy is at fault.
        const std::string key = toml::find<std::string>(e, "dispatch_key");
        if (key != "ram" && key != "rom")
            throw std::runtime_error(fmt::format(
                "{}: address_model.copy '{}': dispatch_key must be \"ram\" or \"rom\", got '{}'",
                path_text, c.name, key));
        c.dispatch_ram = key == "ram" ? 1 : 0;
        // Without this key the struct's own default stands.
        if (const toml::value* b = toml_opt(e, "kernel_bless"))
            c.kernel_bless = toml_bool(*b) ? 1 : 0;
        cfg.address_model_copies.push_back(std::move(c));
    }
}

// Needs cfg.project_root to be set already, since seeds and out_dir are resolved against it.
void read_deduzoiler(const toml::value& d, const std::string& path_text,
                     const std::string& rom_as_written, BiosConfig& cfg)
{
    cfg.seeds = host_resolve(cfg.project_root, toml_str(toml::find(d, "seeds")));
    const toml::value* out_dir = toml_opt(d, "out_dir");
    // The default goes through host_resolve too, so "generated" is placed relative to the project
    // root and not the working directory.
    cfg.out_dir = host_resolve(cfg.project_root, out_dir ? toml_str(*out_dir) : "generated");
    if (const toml::value* v = toml_opt(d, "strict"))
        cfg.strict = toml_bool(*v);
    // An explicit stem wins. Otherwise it comes from the ROM file name as the profile spells it,
    // not from cfg.rom, so the outcome of resolve_bios_rom can't change the stem.
    if (const toml::value* v = toml_opt(d, "out_stem"))
        cfg.out_stem = toml_str(*v);
    else
        cfg.out_stem = derive_out_stem(file_name_as_written(rom_as_written));

    if (const toml::value* list = toml_opt(d, "bios_vectors")) {
        for (const toml::value& e : list->as_array()) {
            BiosVectorTable t;
            t.ram_addr = req_hex(e, "ram_addr", "bios_vectors.ram_addr");
            // The register index and the table count are plain TOML integers, unlike the addresses
            // around them, which go through toml_hex.
            t.index_reg = uint32_t(toml::find<int64_t>(e, "index_reg"));
            t.table_rom_addr = req_hex(e, "table_rom_addr", "bios_vectors.table_rom_addr");
            t.table_count = uint32_t(toml::find<int64_t>(e, "table_count"));
            // Optional; 0 is stored when the key is absent.
            t.table_ram_addr = opt_hex(e, "table_ram_addr", "bios_vectors.table_ram_addr", 0);
            cfg.bios_vectors.push_back(t);
        }
    }
    if (const toml::value* list = toml_opt(d, "bios_aliases")) {
        for (const toml::value& e : list->as_array()) {
            BiosAlias a;
            a.ram_addr = req_hex(e, "ram_addr", "bios_aliases.ram_addr");
            a.target_key = req_hex(e, "target_key", "bios_aliases.target_key");
            cfg.bios_aliases.push_back(a);
        }
    }
    if (const toml::value* am = toml_opt(d, "address_model"))
        read_address_model(*am, path_text, cfg);
    if (const toml::value* list = toml_opt(d, "install_slots")) {
        for (const toml::value& e : list->as_array()) {
            KernelInstallSlot s;
            s.ram_addr = req_hex(e, "ram_addr", "install_slots.ram_addr");
            s.len = opt_hex(e, "len", "install_slots.len", 0x10);
            // An absent resume keeps the struct's default, while any word other than the three
            // below aborts the load. The slot address is already read, so the message can name it:
            // 0x80 prints as 0x00000080.
            if (const toml::value* r = toml_opt(e, "resume")) {
                const std::string& how = toml_str(*r);
                if (how == "jalr")
                    s.resume = KernelInstallSlot::kJalr;
                else if (how == "fallthrough")
                    s.resume = KernelInstallSlot::kFallthrough;
                else if (how == "none")
                    s.resume = KernelInstallSlot::kNone;
                else
                    throw std::runtime_error(fmt::format(
                        "{}: install_slots 0x{:08X}: resume must be \"jalr\", \"fallthrough\" or "
                        "\"none\", got '{}'",
                        path_text, s.ram_addr, how));
            }
            cfg.install_slots.push_back(s);
        }
    }
    // If the block exists, a missing key writes 0. If the whole block is absent, both fields keep
    // the defaults from BiosConfig.
    if (const toml::value* ex = toml_opt(d, "runtime_exports")) {
        cfg.shell_entry_phys =
            opt_hex(*ex, "shell_entry_phys", "runtime_exports.shell_entry_phys", 0);
        cfg.deliver_event_ret =
            opt_hex(*ex, "deliver_event_ret", "runtime_exports.deliver_event_ret", 0);
    }
}

} // namespace

// Returns a fully read profile or throws. The order matters: the normalized path gives the project
// root, and the root is needed before the ROM, seeds or output paths can be resolved.
BiosConfig load_bios_config(const fs::path& path)
{
    BiosConfig cfg;
    cfg.config_path = normalize_config_path(path);
    const std::string path_text = path_utf8(cfg.config_path);

    std::error_code ec;
    // The error_code overload doesn't throw; a failed query shows up as type none and gets the
    // same message as a missing file. The link itself is examined, so a dangling symlink passes
    // here and is left to the parser.
    const fs::file_status st = fs::symlink_status(cfg.config_path, ec);
    if (st.type() == fs::file_type::not_found || st.type() == fs::file_type::none)
        throw std::runtime_error(fmt::format("config file not found: {}", path_text));
    cfg.project_root = find_project_root(cfg.config_path);

    const toml::value root = parse_toml_file(cfg.config_path);
    if (root.contains("runtime"))
        throw std::runtime_error(fmt::format(
            "{}: a BIOS profile has no [runtime] block \u2014 it describes an image, not a "
            "preference. Runtime options belong in game.toml / settings.toml. (The "
            "BIOS-dependent HLE gating is expressed by [deduzoiler.runtime_exports]: "
            "shell_entry_phys enables the boot-skip, deliver_event_ret enables the kernel-call "
            "HLE tier.)",
            path_text));

    // [program] wins over [game] here, the reverse of game.toml.
    const toml::value* prog = toml_opt(root, "program");
    // The fallback is for the whole block, with no merging: if [program] exists, a key it lacks is
    // not looked up in [game].
    if (!prog)
        prog = toml_opt(root, "game");
    if (!prog)
        throw std::runtime_error(fmt::format("{}: missing [program] (or [game]) block", path_text));
    cfg.name = toml::find<std::string>(*prog, "name");
    if (const toml::value* v = toml_opt(*prog, "id"))
        cfg.id = toml_str(*v);

    // "rom" wins when both keys are present; "exe" is read only in its absence.
    const toml::value* rom = toml_opt(*prog, "rom");
    if (!rom)
        rom = toml_opt(*prog, "exe");
    if (!rom)
        throw std::runtime_error(
            fmt::format("{}: [program] missing 'rom' or 'exe' field", path_text));
    const std::string rom_as_written = toml_str(*rom);
    cfg.rom = resolve_bios_rom(host_resolve(cfg.project_root, rom_as_written));

    // Must be read before entry_pc, which defaults to it: a load_address of 0xBFC00000 with no
    // entry_pc gives an entry_pc of 0xBFC00000.
    cfg.load_address = req_hex(*prog, "load_address", "program.load_address");
    cfg.entry_pc = opt_hex(*prog, "entry_pc", "program.entry_pc", cfg.load_address);
    cfg.text_size = req_hex(*prog, "text_size", "program.text_size");

    // Both values are only recorded here; the hash is not compared with the ROM during loading.
    if (const toml::value* image = toml_opt(*prog, "image")) {
        if (const toml::value* v = toml_opt(*image, "sha256"))
            cfg.image_sha256 = toml_str(*v);
        if (const toml::value* v = toml_opt(*image, "redistributable"))
            cfg.image_redistributable = toml_bool(*v);
    }

    const toml::value* d = toml_opt(root, "deduzoiler");
    if (!d)
        throw std::runtime_error(fmt::format("{}: missing [deduzoiler] block", path_text));
    // Checked ahead of read_deduzoiler so that the error names the profile and the block, instead
    // of coming from toml::find.
    if (!d->contains("seeds"))
        throw std::runtime_error(fmt::format("{}: [deduzoiler] missing 'seeds' field", path_text));
    read_deduzoiler(*d, path_text, rom_as_written, cfg);
    return cfg;
}

} // namespace KelvaniteV4
