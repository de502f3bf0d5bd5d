// The [deduzoiler] table (inputs and outputs of the ahead-of-time
// translation, its instruction patches) and the code-generation lists that
// follow [video] in the reading order: [data_shards] funcs, mod hook points,
// hot functions and load-charge batching.
#include <set>
#include <stdexcept>

#include <fmt/format.h>

#include "config/config_toml.h"
#include "config/host_paths.h"

namespace KelvaniteV4 {

namespace {

// Turns the translation settings of a title into paths, flags, patches and address lists in cfg.
// read_deduzoiler_table resolves its paths against cfg.project_root, which therefore has to be set
// before the call, and hands the patch list to read_patches. read_codegen_lists looks the same
// table up again from the root for the function and hook lists. Faults are reported by throwing,
// with cfg filled up to that point.
void read_patches(const toml::value& list, const std::string& path_text, GameConfig& cfg)
{
    std::set<std::string> ids;
    std::set<uint32_t> sites;
    for (const toml::value& e : list.as_array()) {
        DeduzoilerPatch p;
        p.id = toml::find<std::string>(e, "id");
        p.address = toml_hex(toml::find(e, "address"), "deduzoiler.patch.address");
        p.expected = toml_hex(toml::find(e, "expected"), "deduzoiler.patch.expected");
        p.replacement = toml_hex(toml::find(e, "replacement"), "deduzoiler.patch.replacement");
        if (const toml::value* n = toml_opt(e, "note"))
            p.note = toml_str(*n);
        if (p.id.empty())
            throw std::runtime_error("deduzoiler.patch.id must not be empty");
        if (p.address & 3u)
            throw std::runtime_error(
                fmt::format("{}: deduzoiler patch '{}' address 0x{:08X} is not instruction-aligned",
                            path_text, p.id, p.address));
        // Ids are unique within the list and so are the physical addresses below, so a patch can
        // be told apart by either.
        if (!ids.insert(p.id).second)
            throw std::runtime_error(
                fmt::format("{}: duplicate [[deduzoiler.patch]] id '{}'", path_text, p.id));
        if (!sites.insert(phys(p.address)).second)
            throw std::runtime_error(fmt::format(
                "{}: duplicate [[deduzoiler.patch]] physical address 0x{:08X} (KUSEG/KSEG aliases "
                "are one site)",
                path_text, phys(p.address)));
        // The record is moved from, so this has to stay the last use of p in the loop.
        cfg.instruction_patches.push_back(std::move(p));
    }
}

} // namespace

void read_deduzoiler_table(const toml::value& root, const std::string& path_text,
                           const std::string& exe_as_written, GameConfig& cfg)
{
    const toml::value* d = toml_opt(root, "deduzoiler");
    if (!d)
        throw std::runtime_error(fmt::format("{}: missing [deduzoiler] block", path_text));
    const toml::value* seeds = toml_opt(*d, "seeds");
    if (!seeds)
        throw std::runtime_error(fmt::format("{}: [deduzoiler] missing 'seeds' field", path_text));

    cfg.seeds = host_resolve(cfg.project_root, toml_str(*seeds));
    if (const toml::value* v = toml_opt(*d, "bios_thunks"))
        cfg.bios_thunks = host_resolve(cfg.project_root, toml_str(*v));
    if (const toml::value* v = toml_opt(*d, "bios_config"))
        cfg.bios_config = host_resolve(cfg.project_root, toml_str(*v));
    const toml::value* out_dir = toml_opt(*d, "out_dir");
    // The default name goes through the same resolution as a written one, so without out_dir the
    // output lands in "generated" under the project root.
    cfg.out_dir = host_resolve(cfg.project_root, out_dir ? toml_str(*out_dir) : "generated");
    if (const toml::value* v = toml_opt(*d, "strict"))
        cfg.strict = toml_bool(*v);
    if (const toml::value* v = toml_opt(*d, "discovery")) {
        // Without the key cfg keeps the mode it came with; a written value must match one of the
        // two spellings exactly, including case.
        cfg.discovery = toml_str(*v);
        if (cfg.discovery != "whole-image" && cfg.discovery != "reachable")
            throw std::runtime_error(fmt::format(
                "{}: [deduzoiler].discovery must be 'whole-image' or 'reachable'", path_text));
    }
    if (const toml::value* v = toml_opt(*d, "out_stem"))
        cfg.out_stem = toml_str(*v);
    else
        cfg.out_stem = derive_out_stem(file_name_as_written(exe_as_written));
    if (const toml::value* v = toml_opt(*d, "patch"))
        read_patches(*v, path_text, cfg);
}

void read_codegen_lists(const toml::value& root, GameConfig& cfg)
{
    if (const toml::value* shards = toml_opt(root, "data_shards"))
        cfg.data_shard_funcs = opt_hex_list(*shards, "funcs", "data_shards.funcs");

    // Unlike the optional lookups, toml::find throws when the table is absent.
    const toml::value& d = toml::find(root, "deduzoiler");
    cfg.mod_instruction_sites =
        opt_hex_list(d, "mod_instruction_sites", "deduzoiler.mod_instruction_sites");
    for (uint32_t a : cfg.mod_instruction_sites)
        if (a > 0xBFFFFFFFu || (a & 3u) || (a & 0x1F800000u))
            throw std::runtime_error("mod instruction site must be aligned main RAM");
    cfg.mod_function_entry_funcs =
        opt_hex_list(d, "mod_function_entry_funcs", "deduzoiler.mod_function_entry_funcs");
    cfg.hot_funcs = opt_hex_list(d, "hot_funcs", "deduzoiler.hot_funcs");
    if (const toml::value* v = toml_opt(d, "load_charge_batch"))
        cfg.load_charge_batch = toml_bool(*v);
    cfg.load_charge_batch_funcs =
        opt_hex_list(d, "load_charge_batch_funcs", "deduzoiler.load_charge_batch_funcs");
    // Batching switched on without its own list applies to the hot functions, so hot_funcs must be
    // read first. With batching off, an empty list stays empty.
    if (cfg.load_charge_batch && cfg.load_charge_batch_funcs.empty())
        cfg.load_charge_batch_funcs = cfg.hot_funcs;
}

} // namespace KelvaniteV4
