// The identity table of game.toml ([game] or [program]): names, boot
// executable, discs, and the executable's layout in guest memory, taken from
// the keys and, for what they leave out, from the PS-X EXE header.
#include <optional>
#include <stdexcept>

#include <fmt/format.h>

#include "config/config_toml.h"
#include "config/host_paths.h"
#include "config/ps1_exe_parser.h"

namespace KelvaniteV4 {

namespace {

// Fills the identity fields of the configuration from one TOML table and falls back to the
// executable's own header for layout values the table omits. Explicit keys win over the header,
// and the header wins over built-in defaults where there are any. Load address and text size have
// no default, so missing both sources is an error. The caller must have set cfg.project_root,
// since executable and disc paths are resolved against it.
std::optional<uint32_t> opt_hex(const toml::value& t, const char* key, const char* field)
{
    if (const toml::value* v = toml_opt(t, key))
        return toml_hex(*v, field);
    return std::nullopt;
}

} // namespace

void read_identity_table(const toml::value& t, const std::string& path_text, GameConfig& cfg,
                         std::string& exe_as_written)
{
    cfg.name = toml::find<std::string>(t, "name");
    if (const toml::value* v = toml_opt(t, "id"))
        cfg.id = toml_str(*v);
    if (const toml::value* v = toml_opt(t, "region"))
        cfg.region = toml_str(*v);
    if (const toml::value* v = toml_opt(t, "players"))
        cfg.players = int32_t(toml_int(*v));

    const toml::value* exe = toml_opt(t, "exe");
    // 'rom' is consulted only when 'exe' is absent.
    if (!exe)
        exe = toml_opt(t, "rom");
    if (!exe)
        throw std::runtime_error(fmt::format("{}: [game] missing 'exe' or 'rom' field", path_text));
    // Two forms are kept: the text as written goes back to the caller, and the resolved path is
    // the one opened below.
    exe_as_written = toml_str(*exe);
    cfg.exe = host_resolve(cfg.project_root, exe_as_written);

    const auto load = opt_hex(t, "load_address", "game.load_address");
    const auto entry = opt_hex(t, "entry_pc", "game.entry_pc");
    const auto size = opt_hex(t, "text_size", "game.text_size");
    const auto stack = opt_hex(t, "stack_base", "game.stack_base");

    // The header is read only for what the keys leave out; its faults are
    // not reported here (the keys may still cover everything needed).
    std::optional<KelvaniteV4::PS1ExeHeader> header;
    // With all four keys present the executable is not opened here at all.
    if (!(load && entry && size && stack)) {
        std::string ignored;
        if (auto parsed = KelvaniteV4::PS1ExeParser::parse_file(cfg.exe, ignored))
            header = parsed->header;
    }

    if (load)
        cfg.load_address = *load;
    else if (header)
        cfg.load_address = header->load_address();
    else
        throw std::runtime_error("game.toml: missing 'load_address' in [game] and could not "
                                 "auto-detect from EXE header");

    // The last fallback reads cfg.load_address, so this must stay below the block that sets it.
    cfg.entry_pc = entry ? *entry : header ? header->entry_pc() : cfg.load_address;

    // A key is taken exactly as given, while a header size is rounded up to a multiple of 0x1000:
    // 0x1234 becomes 0x2000, and 0x2000 stays.
    if (size)
        cfg.text_size = *size;
    else if (header)
        cfg.text_size = uint32_t((uint64_t(header->text_size()) + 0xFFFu) & ~uint64_t(0xFFFu));
    else
        throw std::runtime_error("game.toml: missing 'text_size' in [game] and could not "
                                 "auto-detect from EXE header");

    // A zero in the header counts as "not given" and leads to the default, whereas a key of zero
    // is taken literally.
    if (stack)
        cfg.stack_base = *stack;
    else if (header && header->stack_base() != 0)
        cfg.stack_base = header->stack_base();
    else
        cfg.stack_base = 0x801FFFF0u;

    // 'discs' shadows 'disc' even when its array is empty.
    if (const toml::value* v = toml_opt(t, "discs")) {
        for (const toml::value& d : v->as_array())
            cfg.discs.push_back(host_resolve(cfg.project_root, toml_str(d)));
    } else if (const toml::value* d = toml_opt(t, "disc")) {
        cfg.discs.push_back(host_resolve(cfg.project_root, toml_str(*d)));
    }
    if (const toml::value* v = toml_opt(t, "disc_serials"))
        for (const toml::value& s : v->as_array())
            cfg.disc_serials.push_back(toml_str(s));
    // The flag keeps a CRC of 0 distinct from no CRC.
    if (const auto crc = opt_hex(t, "disc_crc", "game.disc_crc")) {
        cfg.has_disc_crc = true;
        cfg.disc_crc = *crc;
    }
    if (const toml::value* v = toml_opt(t, "disc_sha1"))
        cfg.disc_sha1 = lower_ascii(toml_str(*v));
}

} // namespace KelvaniteV4
