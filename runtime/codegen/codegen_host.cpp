// Code generator host: configuration, project discovery, generated-source
// checks, the setup self-check and the persisted setup choices.
#include "codegen/codegen_host.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "codegen/bios_known_images.h"
#include "codegen/codegen_sidecar.h"
#include "config/host_paths.h"
#include "codegen/codegen_toolchain.h"
#include "config/psx_switches.h"
#include "platform/psx_dirs.h"
#include "platform/psx_paths.h"

namespace fs = std::filesystem;

// Holds the single state record of the code generator host and answers from it where the project
// is, whether its generated sources exist and what the player chose. The reset stores the
// program's folder, discovery climbs from there to the project root, and the build paths and
// source checks are formed from that root and the configuration. The configuration therefore has
// to be in the state before discovery runs. The self-check prints the same findings as JSON, and
// the persist functions write choices to bios.cfg and disc.cfg. The initialiser below goes by
// position, in the order codegen_cfg_text counts the fields.
const CodegenHostConfig kCodegenConfig = {
    "Kelvanite",
    "KELVANITE_PROJECT_ROOT",
    "KELVANITE_BUILD_DIR",
    "KELVANITE_FORCE_SETUP",
    "tools/psx_codegen",
    "bin/game.toml",
    "bin/game.toml",
    "generated/demo_game/demo_dispatch.cpp",
    "generated/openbios",
    "",
    "kelvanite",
    "bin/kelvanite",
    "Uses your disc with our code generator to regenerate generated/, then rebuilds the program and starts it "
    "again.",
    "Regenerates generated/ with our code generator. The build folder could not be found \xE2\x80\x94 rebuild "
    "manually, then relaunch.",
};

namespace {

// The one record behind codegen_host_state(), which hands out a reference, so a change made by a
// caller is seen at once by the functions here.
CodegenHostState s_state;

bool is_file(const std::string& p)
{
    return !p.empty() && psx_path_is_file(p.c_str()) == 1;
}
bool is_dir(const std::string& p)
{
    return !p.empty() && psx_path_is_dir(p.c_str()) == 1;
}

std::string parent_of(const std::string& p)
{
    const fs::path parent = KelvaniteV4::path_from_utf8(p).parent_path();
    return KelvaniteV4::path_utf8(parent);
}

// A switch named by the configuration (one of the table's rows), or empty.
std::string switch_text(const char* name)
{
    // A name the switch table does not know gives a negative id and reads as empty, the same as a
    // switch without a value.
    const int id = psx_switch_find(name);
    const char* v = id >= 0 ? psx_switch_text(PsxSwitchId(id)) : nullptr;
    return v ? v : "";
}

// Tests first and stores after: a folder that is no project root leaves the earlier root
// untouched, so the searches below can call this on one candidate after another.
bool set_root_if(const std::string& folder)
{
    if (!codegen_looks_like_project_root(folder))
        return false;
    std::error_code ec;
    const fs::path abs = fs::absolute(KelvaniteV4::path_from_utf8(folder), ec);
    s_state.project_root = ec ? folder : KelvaniteV4::path_utf8(abs.lexically_normal());
    // Normalising can leave a slash at the end. It is removed because the parent of "/g/" is "/g"
    // and not "/", and because roots are compared as text elsewhere. A lone "/" stays.
    while (s_state.project_root.size() > 1 && s_state.project_root.back() == '/')
        s_state.project_root.pop_back();
    return true;
}

bool walk_up(std::string at)
{
    // Tries the starting folder and up to nine above it. From "/g/build/bin" the order is
    // "/g/build/bin", "/g/build", "/g", so the nearest root wins.
    for (int i = 0; i < 10 && !at.empty(); i++) {
        if (set_root_if(at))
            return true;
        const std::string up = parent_of(at);
        if (up == at || up.empty())
            break;
        at = up;
    }
    return false;
}

// A release folder of a development tree: "<tree>/releases/<version>" finds
// "<tree>/src/current".
bool releases_rule(std::string at)
{
    for (int i = 0; i < 8 && !at.empty(); i++) {
        const fs::path p = KelvaniteV4::path_from_utf8(at);
        const std::string up = parent_of(at);
        auto lower = [](std::string s) {
            for (char& c : s)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        // The folder itself is called "releases", in either letter case: "/t/Releases" leads to
        // "/t/src/current".
        if (lower(KelvaniteV4::path_utf8(p.filename())) == "releases" && set_root_if(codegen_join(up, "src/current")))
            return true;
        // The folder lies directly inside "releases": for "/t/releases/1.2" the parent is
        // "/t/releases", whose own parent "/t" leads to "/t/src/current".
        if (lower(KelvaniteV4::path_utf8(KelvaniteV4::path_from_utf8(up).filename())) == "releases" &&
            set_root_if(codegen_join(parent_of(up), "src/current")))
            return true;
        if (up == at || up.empty())
            break;
        at = up;
    }
    return false;
}

// Puts a backslash before each backslash and double quote, so the path C:\g appears as C:\\g in
// the report. Other bytes, UTF-8 included, pass through as they are.
std::string json_escaped(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

// The last "overlay_cache = ..." line of the title configuration says true.
bool overlay_cache_configured(const std::string& game_toml)
{
    std::ifstream f(KelvaniteV4::path_from_utf8(game_toml));
    std::string line;
    bool value = false;
    while (std::getline(f, line)) {
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line.compare(i, 13, "overlay_cache") != 0)
            continue;
        i = line.find_first_not_of(" \t", i + 13);
        // The next character after blanks must be '=', so a longer key such as "overlay_cache_dir"
        // is passed over, although its first 13 characters match.
        if (i == std::string::npos || line[i] != '=')
            continue;
        i = line.find_first_not_of(" \t", i + 1);
        // Only the first four characters of the value are compared, so "true # note" counts as
        // true. A later line overrides an earlier one, and a file that cannot be opened leaves
        // false.
        value = i != std::string::npos && line.compare(i, 4, "true") == 0;
    }
    return value;
}

// Writes the same text to the project root, the current folder and the program's folder, as far as
// they are known. These are the places codegen_bios_for_generate looks in for bios.cfg, so the two
// lists must stay in step.
void write_three(const char* name, const std::string& text)
{
    std::vector<std::string> dirs;
    if (!s_state.project_root.empty())
        dirs.push_back(s_state.project_root);
    std::error_code ec;
    dirs.push_back(KelvaniteV4::path_utf8(fs::current_path(ec)));
    if (!s_state.exe_path.empty())
        dirs.push_back(parent_of(s_state.exe_path));
    for (size_t i = 0; i < dirs.size(); i++) {
        bool seen = false;
        for (size_t j = 0; j < i; j++)
            seen = seen || dirs[j] == dirs[i];
        // Folders with the same text are written once, and an empty one (the current folder could
        // not be read) is skipped. The result of a write is not looked at, so one failing folder
        // does not stop the others.
        if (!seen && !dirs[i].empty())
            codegen_write_line_file(codegen_join(dirs[i], name), text);
    }
}

} // namespace

CodegenHostState& codegen_host_state()
{
    return s_state;
}

// Replaces the whole record: the configuration, root and choices are gone, and text pointers taken
// from it are no longer valid. The program's folder is filled in again because discovery starts
// there.
void codegen_host_reset()
{
    s_state = CodegenHostState();
    s_state.exe_dir = psx_exe_dir();
}

// Plain text joining, with no special case for an absolute second part: "/g" and "/x" give
// "/g//x". A backslash at the end of the first part counts as a separator too.
std::string codegen_join(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    const char last = a.back();
    return last == '/' || last == '\\' ? a + b : a + "/" + b;
}

// Reads the configuration as a row of text pointers starting at display_name, so the structure's
// members, the CG_ numbers and the defaults must keep the same order. A null or empty entry falls
// back to its default. The CMake target and the program path have none and can come back as null,
// which is why callers check them first.
const char* codegen_cfg_text(const CodegenHostConfig* cfg, int field)
{
    static const char* const defaults[] = {
        "Game", "KELVANITE_PROJECT_ROOT", "KELVANITE_BUILD_DIR", "KELVANITE_FORCE_SETUP", "tools/psx_codegen",
        "game.toml", "game.toml", "generated/game_dispatch.cpp", "generated/openbios", "", nullptr, nullptr,
        "Uses your disc with our code generator to regenerate generated/, then rebuilds the program.",
        "Regenerates generated/ with our code generator; rebuild manually, then relaunch.",
    };
    const char* const* fields = cfg ? &cfg->display_name : nullptr;
    const char* v = fields ? fields[field] : nullptr;
    return v && *v ? v : defaults[field];
}

int codegen_looks_like_project_root(const std::string& folder)
{
    const CodegenHostConfig* cfg = s_state.cfg;
    // Both files are required. With the configuration above, "/g" qualifies if "/g/bin/game.toml"
    // and "/g/tools/psx_codegen" exist.
    return is_dir(folder) && is_file(codegen_join(folder, codegen_cfg_text(cfg, CG_ROOT_MARKER))) &&
           is_file(codegen_join(folder, codegen_cfg_text(cfg, CG_CLI)));
}

int codegen_discover_project_root()
{
    // A folder given by the switch has priority, but it must pass the same test; if it does not,
    // the search from the program's folder goes ahead.
    const std::string set = switch_text(codegen_cfg_text(s_state.cfg, CG_ROOT_ENV));
    if (!set.empty() && set_root_if(set))
        return 1;
    if (s_state.exe_dir.empty())
        return 0;
    // The releases rule is tried only when none of the folders above the program is a project root
    // itself.
    return walk_up(s_state.exe_dir) || releases_rule(s_state.exe_dir) ? 1 : 0;
}

int codegen_resolve_build_paths()
{
    const CodegenHostConfig* cfg = s_state.cfg;
    const char* exe = codegen_cfg_text(cfg, CG_EXE);
    if (!exe || s_state.project_root.empty())
        return 0;
    std::string dir = switch_text(codegen_cfg_text(cfg, CG_BUILD_ENV));
    if (dir.empty()) {
        // An empty name or "." makes the project root the build folder as well. The configuration
        // above does this, so its program is "<root>/bin/kelvanite".
        const std::string name = codegen_cfg_text(cfg, CG_BUILD_DIR_NAME);
        dir = name.empty() || name == "." ? s_state.project_root : codegen_join(s_state.project_root, name);
    }
    // a build folder is one CMake configured
    if (!is_file(codegen_join(dir, "CMakeCache.txt")))
        return 0;
    // Both paths are set together, after the last check. A call that returns 0 leaves them as they
    // were.
    s_state.build_dir = dir;
    s_state.exe_path = codegen_join(dir, exe);
    return 1;
}

int codegen_bios_backends_missing()
{
    const std::string dir = codegen_join(s_state.project_root, codegen_cfg_text(s_state.cfg, CG_BIOS_GENERATED));
    // One complete backend is enough. It needs "<stem>_full.cpp" and a "<stem>_dispatch.cpp" with
    // the text "<stem>_psx_bios_backend" in one of its lines, so a dispatch file without that name
    // does not count.
    for (const char* stem : {"OpenBIOS", "SCPH1001"}) {
        if (!is_file(codegen_join(dir, std::string(stem) + "_full.cpp")))
            continue;
        std::ifstream f(KelvaniteV4::path_from_utf8(codegen_join(dir, std::string(stem) + "_dispatch.cpp")));
        const std::string want = std::string(stem) + "_psx_bios_backend";
        std::string line;
        while (std::getline(f, line))
            if (line.find(want) != std::string::npos)
                return 0;
    }
    return 1;
}

// A 0 covers two cases: the sources are there, or no usable configuration or project was found to
// judge by. Callers that must tell these apart can use codegen_selfcheck_report, which returns 1
// for the second.
int codegen_sources_missing(const CodegenHostConfig* cfg)
{
    if (!cfg || !cfg->cmake_target || !cfg->exe_relpath)
        return 0;
    s_state.cfg = cfg;
    if (s_state.project_root.empty() && !codegen_discover_project_root())
        return 0;
    if (!is_file(codegen_join(s_state.project_root, codegen_cfg_text(cfg, CG_GEN_MARKER))))
        return 1;
    return codegen_bios_backends_missing();
}

int codegen_selfcheck_report(const CodegenHostConfig* cfg, std::string* out)
{
    if (!cfg || !cfg->cmake_target || !cfg->exe_relpath) {
        *out = "{\"error\": \"no codegen host config linked\"}\n";
        return 1;
    }
    s_state.cfg = cfg;
    if (s_state.project_root.empty() && !codegen_discover_project_root()) {
        *out = "{\"error\": \"project root not found\"}\n";
        return 1;
    }
    const std::string marker = codegen_cfg_text(cfg, CG_GEN_MARKER);
    const bool marker_present = is_file(codegen_join(s_state.project_root, marker));
    const bool backends_missing = codegen_bios_backends_missing() != 0;
    const bool missing = !marker_present || backends_missing;
    const std::string game_toml = codegen_join(s_state.project_root, codegen_cfg_text(cfg, CG_CONFIG));
    // Both fields are emptied before the toolchain check so that the note printed below does not
    // stem from an earlier one.
    s_state.repair_note.clear();
    s_state.toolchain_bin.clear();
    const bool ready = codegen_toolchain_ready() != 0;
    const PsxKnownBiosImage& bios = psx_known_bios_images[0];
    char crc[16];
    std::snprintf(crc, sizeof crc, "0x%08X", bios.crc32);
    auto b = [](bool v) { return v ? "true" : "false"; };
    std::string s = "{\n";
    s += "  \"display_name\": \"" + json_escaped(codegen_cfg_text(cfg, CG_DISPLAY)) + "\",\n";
    s += "  \"project_root\": \"" + json_escaped(s_state.project_root) + "\",\n";
    s += std::string("  \"expected_bios_stem\": \"") + bios.stem + "\",\n";
    s += std::string("  \"expected_bios_id\": \"") + bios.id + "\",\n";
    s += std::string("  \"expected_bios_crc32\": \"") + crc + "\",\n";
    s += "  \"game_dispatch\": \"" + json_escaped(marker) + "\",\n";
    s += std::string("  \"game_dispatch_present\": ") + b(marker_present) + ",\n";
    s += std::string("  \"bios_backends_present\": ") + b(!backends_missing) + ",\n";
    s += std::string("  \"sources_missing\": ") + b(missing) + ",\n";
    s += std::string("  \"overlay_cache_configured\": ") + b(overlay_cache_configured(game_toml)) + ",\n";
    s += std::string("  \"toolchain_ready\": ") + b(ready) + ",\n";
    s += "  \"toolchain_note\": \"" + json_escaped(s_state.repair_note) + "\"\n}\n";
    *out = s;
    // The result serves as an exit code: 0 for sources present, 2 for sources missing, and 1 for
    // the errors above. A toolchain that is not ready shows in the text but does not change the
    // code.
    return missing ? 2 : 0;
}

// Returns -1 when the option is absent, which tells the caller to start normally; other values are
// the report's code. The search starts at 1, past the program name, and tolerates null entries.
int codegen_selfcheck_if_asked(const CodegenHostConfig* cfg, int argc, const char* const* argv)
{
    bool asked = false;
    for (int i = 1; i < argc && !asked; i++)
        asked = argv[i] && std::strcmp(argv[i], "--setup-selfcheck") == 0;
    if (!asked)
        return -1;
    std::string report;
    const int code = codegen_selfcheck_report(cfg, &report);
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
    return code;
}

// Null and empty differ for the BIOS: null leaves the choice alone, while "" records that none is
// wanted. A path that is not an existing file is stored as empty too. For the disc, null and empty
// both mean no change, and its path is not tested.
void codegen_persist_setup(const char* disc, const char* bios)
{
    if (bios) {
        s_state.wizard_bios_explicit = 1;
        std::error_code ec;
        const fs::path abs = *bios ? fs::absolute(KelvaniteV4::path_from_utf8(bios), ec) : fs::path();
        s_state.wizard_bios = *bios && is_file(bios) ? KelvaniteV4::path_utf8(abs) : std::string();
        write_three("bios.cfg", s_state.wizard_bios);
    }
    if (disc && *disc) {
        s_state.disc = disc;
        write_three("disc.cfg", disc);
    }
}

void codegen_persist_setup_discs(const char* const* discs, int count, const char* bios)
{
    // Done before the discs are looked at, so a BIOS choice is recorded even when no disc list is
    // given.
    codegen_persist_setup(nullptr, bios);
    if (!discs || count <= 0)
        return;
    s_state.wizard_discs.clear();
    std::string joined;
    bool any = false;
    for (int i = 0; i < count && i < 8; i++) {
        const std::string d = discs[i] ? discs[i] : "";
        s_state.wizard_discs.push_back(d);
        any = any || !d.empty();
        // A blank disc still gets its line, so the line number remains the disc number: {"a", "",
        // "c"} becomes "a", an empty line, "c".
        joined += (i ? "\n" : "") + d;
    }
    // Blanks at the end are dropped from the state, so {"a", "b", ""} counts as two discs. One in
    // the middle stays, and record_disc_set then skips the set.
    while (!s_state.wizard_discs.empty() && s_state.wizard_discs.back().empty())
        s_state.wizard_discs.pop_back();
    if (!s_state.wizard_discs.empty())
        s_state.disc = s_state.wizard_discs[0];
    // A list of blanks only, or a text above the limit, leaves disc.cfg as it was, while the state
    // already holds the new list.
    if (any && joined.size() <= 8238)
        write_three("disc.cfg", joined);
}
