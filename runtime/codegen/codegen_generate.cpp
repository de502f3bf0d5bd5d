// Generate, the BIOS for it, and the rebuild with its relaunch.
#include "codegen/codegen_generate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "codegen/bios_known_images.h"
#include "codegen/codegen_host.h"
#include "codegen/codegen_optimise.h"
#include "codegen/codegen_progress.h"
#include "codegen/codegen_sidecar.h"
#include "codegen/codegen_toolchain.h"
#include "codegen/codegen_toolchain_install.h"
#include "config/host_paths.h"
#include "core/crc32.h"
#include "platform/psx_dirs.h"
#include "platform/psx_files.h"
#include "platform/psx_process.h"

namespace fs = std::filesystem;
using KelvaniteV4::path_from_utf8;
using KelvaniteV4::path_utf8;

namespace {

// Runs the generator as a child process on the chosen disc, picks the BIOS it is given, and later
// rebuilds the program with CMake and starts it again. The functions pass their results on through
// the shared record of codegen_host_state(), so codegen_host_prepare has to succeed first:
// generate and schedule refuse to work until it has set `ready`. A successful generate leaves a
// time stamp in the project folder, which codegen_loop_breaker_note reads to recognise a generate
// that did not help. Scheduling just sets a flag, and codegen_rebuild_and_relaunch uses it up.
const char kStamp[] = ".kelvanite_last_generate";

// An empty path is no file, and a result other than 1 from the platform call counts as no file
// too.
bool is_file(const std::string& p)
{
    return !p.empty() && psx_path_is_file(p.c_str()) == 1;
}

void report(CodegenProgressFn fn, void* ctx, float f, const char* text)
{
    if (fn)
        fn(ctx, f, text);
}

// Works on the text of the path: ".." is folded without looking at the disk, so symbolic links are
// not resolved. When the absolute path cannot be formed, the input comes back unchanged.
std::string absolute_of(const std::string& p)
{
    std::error_code ec;
    const fs::path abs = fs::absolute(path_from_utf8(p), ec);
    return ec ? p : path_utf8(abs.lexically_normal());
}

// An existing file: as given, else relative to the project root or the
// built program's folder.
std::string existing_file(const std::string& p)
{
    const CodegenHostState& st = codegen_host_state();
    if (p.empty())
        return {};
    // This first test resolves a relative path against the current folder, so a file there wins
    // over one in the project root or beside the program.
    if (is_file(p))
        return absolute_of(p);
    if (path_from_utf8(p).is_relative()) {
        // With p "bios/a.bin" and project root "/g", "/g/bios/a.bin" is tried before the program's
        // folder. An empty base is skipped, since joining to it would just repeat the test on p.
        for (const std::string& base : {st.project_root, path_utf8(path_from_utf8(st.exe_path).parent_path())})
            if (!base.empty() && is_file(codegen_join(base, p)))
                return absolute_of(codegen_join(base, p));
    }
    return {};
}

// The order is the order of precedence when bios.cfg is looked up. Entries may be empty (no root
// or program path known yet) or equal to one another, so the caller has to skip the empty ones.
std::vector<std::string> sidecar_dirs()
{
    const CodegenHostState& st = codegen_host_state();
    std::error_code ec;
    return {st.project_root, path_utf8(path_from_utf8(st.exe_path).parent_path()), path_utf8(fs::current_path(ec))};
}

bool is_retail_bios(const std::string& path)
{
    std::error_code ec;
    // The size test comes first so that a file of another size is never read into memory. If the
    // size cannot be read, file_size gives the largest possible value and the file is rejected the
    // same way.
    if (!is_file(path) || fs::file_size(path_from_utf8(path), ec) != kBiosImageBytes)
        return false;
    std::ifstream f(path_from_utf8(path), std::ios::binary);
    const std::vector<char> data((std::istreambuf_iterator<char>(f)), {});
    // The size is tested again on the bytes really read, because a read can end early. The
    // checksum must match the first entry of the known images; other entries are not considered
    // here.
    return data.size() == kBiosImageBytes &&
           crc32_compute(data.data(), data.size()) == psx_known_bios_images[0].crc32;
}

std::string search_retail_bios()
{
    const CodegenHostState& st = codegen_host_state();
    static const char* const subs[] = {"bios", "", "system", "firmware", "kelvanite/bios", "kelvanite-v4/bios"};
    static const char* const names[] = {"SCPH1001.BIN", "scph1001.bin", "SCPH-1001.BIN", "scph-1001.bin"};
    for (const std::string& root : {st.project_root, path_utf8(path_from_utf8(st.exe_path).parent_path())}) {
        if (root.empty())
            continue;
        std::string level = root;
        // Looks in at most six folders per root, the root itself included, with 6 subfolders times
        // 4 names at each. From "/home/u/game" that is "/home/u/game", "/home/u", "/home" and "/",
        // where the parent equals the folder itself and the climb ends early.
        for (int up = 0; up < 6; up++) {
            for (const char* sub : subs)
                for (const char* name : names) {
                    // An empty subfolder stands for the level itself. The name alone decides
                    // nothing: the first candidate that also passes the size and checksum test is
                    // returned.
                    const std::string p = codegen_join(*sub ? codegen_join(level, sub) : level, name);
                    if (is_retail_bios(p))
                        return absolute_of(p);
                }
            const std::string parent = path_utf8(path_from_utf8(level).parent_path());
            if (parent.empty() || parent == level)
                break;
            level = parent;
        }
    }
    return {};
}

// The wizard's discs of a multi-disc title go into the title configuration
// before the generate, so the rebuilt program offers the player's images;
// what happens here never stops the generate.
void record_disc_set(CodegenProgressFn progress, void* context)
{
    const CodegenHostState& st = codegen_host_state();
    // One blank entry cancels the whole recording: {"a", "", "c"} is skipped just like a single
    // disc, because the command line below could not show which position was left out.
    if (st.wizard_discs.size() < 2 ||
        std::any_of(st.wizard_discs.begin(), st.wizard_discs.end(), [](const std::string& d) { return d.empty(); }))
        return;
    report(progress, context, 0.03f, "Recording the disc set\xE2\x80\xA6");
    PsxChildSpec spec;
    spec.argv = {st.cli_path, "update-disc-set", "--game-toml", st.game_toml};
    spec.argv.insert(spec.argv.end(), st.wizard_discs.begin(), st.wizard_discs.end());
    spec.env = psx_environment_copy();
    spec.cwd = st.project_root;
    PsxChild child;
    std::string why;
    // Starting at -1 lets a child that never started, one that could not be waited for and one
    // that exited with an error all reach the same message below.
    int code = -1;
    if (psx_child_start(spec, &child, &why)) {
        char buf[512];
        long n;
        // its words go where the generator's plain lines go
        while ((n = psx_child_read(&child, buf, sizeof buf)) > 0)
            std::fwrite(buf, 1, size_t(n), stderr);
        psx_child_close_output(&child);
        if (!psx_child_wait(&child, &code))
            code = -1;
    }
    // The failure is shown but not returned, so codegen_generate carries on with the disc it was
    // given.
    if (code != 0)
        report(progress, context, 0.03f,
               "Could not record every disc \xE2\x80\x94 continuing with the boot disc.");
}

void fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

} // namespace

int codegen_host_prepare(const CodegenHostConfig* cfg)
{
    CodegenHostState& st = codegen_host_state();
    // Cleared before the checks, so that each early return leaves the host not ready even if an
    // earlier call had succeeded.
    st.ready = 0;
    // The build target and the program path are the two settings codegen_cfg_text has no default
    // for, so a configuration without them is refused here.
    if (!cfg || !cfg->cmake_target || !cfg->exe_relpath)
        return 0;
    // Must be set before the discovery below, which reads the root marker and the generator path
    // from the configuration in the state.
    st.cfg = cfg;
    if (st.project_root.empty() && !codegen_discover_project_root())
        return 0;
    st.cli_path = codegen_join(st.project_root, codegen_cfg_text(cfg, CG_CLI));
    st.game_toml = codegen_join(st.project_root, codegen_cfg_text(cfg, CG_CONFIG));
    if (!is_file(st.cli_path) || !is_file(st.game_toml))
        return 0;
    st.ready = 1;
    // The result is not looked at: generate can run without a build folder. If none was ever
    // found, build_dir stays empty and codegen_schedule_rebuild refuses later.
    codegen_resolve_build_paths();
    return 1;
}

int codegen_preflight(std::string* error)
{
    const CodegenHostState& st = codegen_host_state();
    std::error_code ec;
    const std::string tmp = path_utf8(fs::temp_directory_path(ec));
    const std::string root = st.project_root;
    // Matches whole folder names, not just leading text. With tmp "/tmp", the root "/tmp/game" is
    // refused because a '/' follows the match, while "/tmpfiles/game" passes. The equal-size test
    // comes before the character after the match is looked at. If the temporary folder cannot be
    // determined, the test is skipped.
    if (!ec && !tmp.empty() && root.compare(0, tmp.size(), tmp) == 0 &&
        (root.size() == tmp.size() || root[tmp.size()] == '/' || tmp.back() == '/')) {
        fail(error, "This game is running from a temporary folder (" + root +
                        "), usually because the downloaded ZIP was opened without extracting it. Extract the whole "
                        "ZIP to a normal folder, then run the game from there.");
        return 0;
    }
    const fs::path probe = path_from_utf8(codegen_join(root, ".kelvanite_write_probe"));
    // A probe left behind by an interrupted run would make the exclusive create fail, and a
    // writable folder would be reported as not writable.
    fs::remove(probe, ec);
    if (!psx::create_file_exclusive(probe, "", 0)) {
        fail(error, "The install folder is not writable: " + root +
                        ". Move the game folder somewhere writable (e.g. your user folder) or fix its permissions, "
                        "then retry.");
        return 0;
    }
    fs::remove(probe, ec);
    return 1;
}

// Tries the staged path, then a recorded choice to go without, then bios.cfg, then the search, and
// stops at the first that settles it. A return of 1 with *bios empty is a normal outcome: generate
// then runs without a BIOS argument. Only a staged path that no longer exists gives 0.
int codegen_bios_for_generate(std::string* bios, std::string* error)
{
    CodegenHostState& st = codegen_host_state();
    bios->clear();
    if (!st.wizard_bios.empty()) {
        const std::string found = existing_file(st.wizard_bios);
        if (found.empty()) {
            fail(error, "Staged BIOS not found: " + st.wizard_bios);
            return 0;
        }
        *bios = st.wizard_bios = found;
        return 1;
    }
    // An explicit choice with no path means the player wants no BIOS, so neither bios.cfg nor the
    // search may bring one in.
    if (st.wizard_bios_explicit)
        return 1;
    bool declined = false;
    for (const std::string& dir : sidecar_dirs()) {
        if (dir.empty())
            continue;
        const std::string cfg = codegen_join(dir, "bios.cfg");
        std::string line;
        if (codegen_read_line_file(cfg, &line)) {
            const std::string found = existing_file(line);
            if (!found.empty()) {
                *bios = st.wizard_bios = found;
                return 1;
            }
        }
        // Reached when this bios.cfg is absent or leads to no existing file. If it is there but
        // empty or stale, that is remembered, while the remaining folders may still supply a good
        // path. The search is given up only after the whole loop.
        declined = declined || is_file(cfg);
    }
    if (declined)
        return 1;
    const std::string found = search_retail_bios();
    if (!found.empty()) {
        *bios = st.wizard_bios = found;
        // Writes the find to bios.cfg, so the next run takes it from there without searching. The
        // null disc leaves the recorded disc alone.
        codegen_persist_setup(nullptr, found.c_str());
        std::fprintf(stderr, "kelvanite-codegen: setup adopted retail BIOS %s\n", found.c_str());
    }
    return 1;
}

int codegen_generate(const char* disc, CodegenProgressFn progress, void* context, std::string* error)
{
    CodegenHostState& st = codegen_host_state();
    if (!st.ready) {
        fail(error, "Local codegen tools are not available.");
        return 0;
    }
    if (!disc || !*disc) {
        fail(error, "No disc selected.");
        return 0;
    }
    // The folder is tested before a child is started or a setup file is written, since each later
    // step writes into it.
    if (!codegen_preflight(error))
        return 0;
    report(progress, context, 0.02f, "Starting kelvanite generate\xE2\x80\xA6");
    record_disc_set(progress, context);
    std::string bios;
    if (!codegen_bios_for_generate(&bios, error))
        return 0;
    // a disc set the wizard saved, led by this disc, stays as it is
    const bool in_set = st.wizard_discs.size() > 1 && st.wizard_discs[0] == disc;
    // The BIOS text is never null here, so an empty one is recorded as the choice to go without. A
    // null disc keeps the multi-line disc.cfg of a saved set from being replaced by a single line.
    codegen_persist_setup(in_set ? nullptr : disc, bios.c_str());
    std::fprintf(stderr, "kelvanite-codegen: generate disc=%s bios=%s\n", disc, bios.empty() ? "(OpenBIOS)" : bios.c_str());
    // Just the file name is handed over: "generated/demo_game/demo_dispatch.cpp" becomes
    // "demo_dispatch.cpp".
    const std::string marker = path_utf8(path_from_utf8(codegen_cfg_text(st.cfg, CG_GEN_MARKER)).filename());
    PsxChildSpec spec;
    spec.argv = {st.cli_path, "generate", "--project-root", st.project_root, "--config", st.game_toml, "--disc", disc};
    if (!bios.empty()) {
        spec.argv.push_back("--bios");
        spec.argv.push_back(bios);
    }
    for (const char* w : {"--gen-marker", marker.c_str(), "--json-progress"})
        spec.argv.push_back(w);
    spec.env = psx_environment_copy();
    spec.cwd = st.project_root;
    spec.lower_priority = false;
    PsxChild child;
    std::string why;
    if (!psx_child_start(spec, &child, &why)) {
        fail(error, "Failed to spawn kelvanite generate.");
        return 0;
    }
    CodegenLineSplitter split;
    CodegenTailNotes notes;
    // Handles one output line. A reported toolchain folder is taken over only if it exists. A
    // progress line without a message passes null text, so the callback must accept null. Each
    // line, whatever its kind, also goes into the notes from which the failure sentence is made.
    auto each = [&](const std::string& line) {
        const CodegenProgressLine r = codegen_progress_line(line.c_str());
        if (r.kind == CodegenProgressLine::toolchain && psx_path_is_dir(r.toolchain_bin.c_str()) == 1)
            st.cli_toolchain_bin = r.toolchain_bin;
        else if (r.kind == CodegenProgressLine::progress)
            report(progress, context, r.fraction, r.has_message ? r.message.c_str() : nullptr);
        codegen_tail_note(&notes, line.c_str());
    };
    char buf[512];
    long n;
    // A read returns up to 512 bytes and may end in the middle of a line, which is why the pieces
    // go through the splitter instead of straight to the handler. Reading to the end before the
    // wait keeps the child from stalling on output nobody takes.
    while ((n = psx_child_read(&child, buf, sizeof buf)) > 0)
        split.feed(buf, size_t(n), each);
    split.finish(each);
    psx_child_close_output(&child);
    // Starts as a failure, and a failed wait sets it back to one, so that an unknown exit status
    // never counts as success.
    int code = 1;
    if (!psx_child_wait(&child, &code))
        code = 1;
    if (code != 0) {
        fail(error, codegen_generate_failure(code, notes));
        return 0;
    }
    // Written only after exit code 0. The text is the time in seconds, which
    // codegen_loop_breaker_note compares with its own `now`.
    codegen_write_line_file(codegen_join(st.project_root, kStamp), std::to_string((long long)std::time(nullptr)));
    report(progress, context, 1.0f, "Generate complete");
    return 1;
}

const char* codegen_loop_breaker_note(long long now)
{
    CodegenHostState& st = codegen_host_state();
    std::string line;
    if (st.project_root.empty() || !codegen_read_line_file(codegen_join(st.project_root, kStamp), &line))
        return nullptr;
    line.resize(std::min<size_t>(line.size(), 63));
    char* end = nullptr;
    const long long t = std::strtoll(line.c_str(), &end, 10);
    // Rejects text without a leading number, a zero or negative time, a stamp from the future and
    // one older than 21600 seconds. A stamp of 1000000 still counts at 1021600 and no longer at
    // 1021601.
    if (end == line.c_str() || t <= 0 || now < t || now - t > 21600)
        return nullptr;
    const std::string marker = codegen_cfg_text(st.cfg, CG_GEN_MARKER);
    const bool marker_missing = !is_file(codegen_join(st.project_root, marker));
    const bool backends_missing = codegen_bios_backends_missing() != 0;
    // A recent stamp with both kinds of sources in place is the normal case and needs no note.
    if (!marker_missing && !backends_missing)
        return nullptr;
    // what the generated folders hold: the game's and the BIOS's dispatch files
    std::vector<std::string> names;
    for (const std::string& rel : {path_utf8(path_from_utf8(marker).parent_path()),
                                   std::string(codegen_cfg_text(st.cfg, CG_BIOS_GENERATED))}) {
        std::error_code ec;
        // A folder that does not exist sets the error code, so the loop body is not entered and
        // the folder adds no names.
        for (fs::directory_iterator it(path_from_utf8(codegen_join(st.project_root, rel)), ec), last;
             !ec && it != last; it.increment(ec)) {
            const std::string name = path_utf8(it->path().filename());
            // The suffix is 13 characters long and something must stand before it:
            // "demo_dispatch.cpp" counts, "_dispatch.cpp" alone does not. A name found in both
            // folders is listed once.
            if (name.size() > 13 && name.compare(name.size() - 13, 13, "_dispatch.cpp") == 0 &&
                std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    std::string list;
    for (const std::string& n : names) {
        const std::string next = list.empty() ? n : ", " + n;
        // Keeps the list within 511 bytes by whole names, separators included. As the names are
        // sorted, those left out are the last in order.
        if (list.size() + next.size() > 511)
            break;
        list += next;
    }
    std::string note = "A Generate completed here recently, yet the launcher still cannot find ";
    note += marker_missing ? marker : "";
    note += marker_missing && backends_missing ? " and " : "";
    note += backends_missing ? "the BIOS backends under " + std::string(codegen_cfg_text(st.cfg, CG_BIOS_GENERATED)) + "/"
                             : "";
    note += ". generated/ contains: " + (list.empty() ? std::string("no *_dispatch.cpp at all") : list);
    note += ". Running Generate again will very likely loop \xE2\x80\x94 ";
    // When both kinds are missing, the advice is the one for the game code; the BIOS advice
    // appears only if the game's dispatch file is there.
    note += marker_missing ? "please report this to the port maintainer: the project's boot-EXE names disagree"
                           : "Generate produced the game code but no BIOS backend, which normally means it had no "
                             "retail BIOS to work from. Select the PlayStation BIOS dump this port requires (named "
                             "in the README; it must be exactly 512 KB) in the launcher, then run Generate again";
    note += ".";
    if (note.size() > 1023)
        note.resize(1023);
    // Kept in the state because the caller gets a bare pointer. It stays valid until the next note
    // is stored or the state is reset.
    st.loop_breaker_note = note;
    std::fprintf(stderr, "kelvanite-codegen: %s\n", note.c_str());
    return st.loop_breaker_note.c_str();
}

void codegen_clear_generate_stamp()
{
    const CodegenHostState& st = codegen_host_state();
    std::error_code ec;
    // An absent stamp is no error, so this may be called repeatedly.
    if (!st.project_root.empty())
        fs::remove(path_from_utf8(codegen_join(st.project_root, kStamp)), ec);
}

int codegen_schedule_rebuild(CodegenProgressFn progress, void* context, std::string* error)
{
    CodegenHostState& st = codegen_host_state();
    // Withdrawn first, so a call that fails does not leave an earlier schedule in force.
    st.rebuild_scheduled = 0;
    if (!st.ready || st.build_dir.empty()) {
        fail(error, "CMake build environment is not available.");
        return 0;
    }
    // a pack is downloaded only when nothing usable is here
    if (!codegen_ensure_toolchain(1, nullptr, progress, context, error))
        return 0;
    report(progress, context, 0.40f, "Scheduling the rebuild after exit\xE2\x80\xA6");
    st.rebuild_scheduled = 1;
    report(progress, context, 1.0f, "Exiting to rebuild\xE2\x80\xA6");
    return 1;
}

int codegen_rebuild_scheduled()
{
    return codegen_host_state().rebuild_scheduled;
}

int codegen_rebuild_and_relaunch(const char* disc, long* pid, std::string* error)
{
    CodegenHostState& st = codegen_host_state();
    if (st.exe_path.empty()) {
        fail(error, "relaunch requested but no path");
        return 0;
    }
    // An empty disc means no new choice, and the recorded one stays.
    if (disc && *disc)
        codegen_persist_setup(disc, nullptr);
    // Passes "" and not null: null would leave bios.cfg untouched, while "" writes the choice to
    // go without, which the new process can then read.
    if (st.wizard_bios_explicit && st.wizard_bios.empty())
        codegen_persist_setup(nullptr, "");
    if (st.rebuild_scheduled) {
        // Cleared before the build starts, so one schedule gives one build attempt even when it
        // fails. The `optimise` flag below is used up in the same way.
        st.rebuild_scheduled = 0;
        // A CMake path already in the state is enough; the toolchain is looked for only when there
        // is none.
        if (st.cmake.empty() && !codegen_toolchain_ready()) {
            fail(error, "No toolchain to rebuild with.");
            return 0;
        }
        std::fprintf(stderr, "kelvanite-codegen: rebuilding %s in %s\n", codegen_cfg_text(st.cfg, CG_CMAKE_TARGET),
                     st.build_dir.c_str());
        long child = 0;
        int code = -1;
        std::string why;
        const std::vector<std::string> args = {"--build", st.build_dir, "--target", codegen_cfg_text(st.cfg, CG_CMAKE_TARGET)};
        if (st.optimise) {
            st.optimise = 0;
            if (!codegen_optimise_build(error))
                return 0;
        } else if (!psx_process_spawn(st.cmake, args, &child, &why) || !psx_process_wait(child, &code) || code != 0) {
            // An empty `why` means the build did start, so its exit code is named; otherwise the
            // text explains why it could not. The code is still -1 if no exit status was obtained.
            fail(error, why.empty() ? "The rebuild failed (exit " + std::to_string(code) + "). Fix the errors above, then rebuild manually."
                                    : "The rebuild could not start: " + why);
            return 0;
        }
        // the build would otherwise reopen setup in a loop
        if (!is_file(codegen_join(st.project_root, codegen_cfg_text(st.cfg, CG_GEN_MARKER)))) {
            fail(error, "Build finished but the generated game code is missing: " +
                            codegen_join(st.project_root, codegen_cfg_text(st.cfg, CG_GEN_MARKER)));
            return 0;
        }
    }
    // Also tested when no rebuild was scheduled, since a plain relaunch needs the program just as
    // much.
    if (!is_file(st.exe_path)) {
        fail(error, "Build finished but the game executable is missing: " + st.exe_path);
        return 0;
    }
    std::fprintf(stderr, "kelvanite-codegen: relaunching %s\n", st.exe_path.c_str());
    std::string why;
    if (!psx_process_spawn(st.exe_path, {"--launcher"}, pid, &why)) {
        fail(error, "The rebuilt program could not start: " + why);
        return 0;
    }
    return 1;
}
