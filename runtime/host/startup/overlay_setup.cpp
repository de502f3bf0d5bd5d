// The overlay set-up worker. It only reads its inputs and calls into the
// overlay units, which nobody else uses before start-up joins it. The
// compile command stays a list of words from here to the child process: a
// path is one word, whatever characters it holds.
#include "host/startup/overlay_setup.h"

#include <stdio.h>
#include <string.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

#include "config/psx_switches.h"
#include "diagnostics/launch_timing.h"
#include "overlay/autocompile.h"
#include "overlay/code_provider.h"
#include "overlay/overlay_backend.h"
#include "overlay/overlay_cache_paths.h"
#include "overlay/overlay_capture.h"
#include "overlay/overlay_loader.h"
#include "psx_dispatch.h"

namespace fs = std::filesystem;

namespace {

// Finds the overlay capture store, prepares the capture module and the loader, chooses a compiler
// tier and its command, and finally starts the code provider. overlay_setup_run does this in a
// fixed order, because later steps use the store, cache folder and toolchain state settled by
// earlier ones. OverlaySetupWorker runs it on a thread of its own and hands an exception over to
// whoever calls join. Folders that cannot be created lead to a message and a fallback, not to a
// stop.
std::string trim(const std::string& s)
{
    const char* blank = " \t\r\n\f\v";
    const size_t a = s.find_first_not_of(blank);
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(blank) - a + 1);
}

bool switch_on(PsxSwitchId id) { return psx_switch(id) != 0; }

std::string switch_text(PsxSwitchId id)
{
    // An unset switch and an empty one look the same to the callers.
    const char* t = psx_switch_text(id);
    return t ? t : "";
}

fs::path absolute_against(const std::string& p, const fs::path& base)
{
    const fs::path path = p;
    return path.is_absolute() ? path : base / path;
}

} // namespace

bool overlay_setup_read_env_file(const fs::path& file, std::string& captures, std::string& root)
{
    std::ifstream in(file);
    if (!in) return false;
    for (std::string raw; std::getline(in, raw);) {
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        // Split at the first equals sign, so a value may contain more of them.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = trim(line.substr(0, eq));
        std::string value = trim(line.substr(eq + 1));
        // One matching pair of quotes is removed. The length check keeps a lone quote from being
        // taken as both ends.
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        // Other keys are ignored, and a repeated key takes its last value.
        if (key == "PSX_OVERLAY_CAPTURES") captures = value;
        else if (key == "PSX_OVERLAY_CAPTURE_ROOT") root = value;
    }
    // True only means the file could be opened; the caller looks at the strings to see whether a
    // key was set.
    return true;
}

std::vector<std::string> overlay_setup_built_command(const std::string& tier, const fs::path& toolchain,
                                                     const fs::path& captures, const fs::path& game_toml,
                                                     const fs::path& cache, const std::string& gcc, bool cps)
{
    const std::string generator = (toolchain / "psx_codegen").string();
    std::vector<std::string> argv = {generator,
                                     "--overlay",
                                     "--captures",
                                     captures.string(),
                                     "--game-toml",
                                     game_toml.empty() ? std::string("game.toml") : game_toml.string(),
                                     "--deduzoiler",
                                     generator,
                                     "--runtime-include",
                                     (toolchain / "include").string(),
                                     "--project-root",
                                     toolchain.string(),
                                     "--out-dir",
                                     cache.string()};
    if (cps) argv.push_back("--cps");
    argv.insert(argv.end(), {"--compiler", tier});
    // The gcc option is left out when no path is known, and the tcc path is given only for its own
    // tier.
    if (tier == "gcc" && !gcc.empty()) argv.insert(argv.end(), {"--gcc", gcc});
    if (tier == "tcc") argv.insert(argv.end(), {"--tcc", (toolchain / "tcc" / "tcc").string()});
    return argv;
}

void overlay_setup_run(const OverlaySetupInputs& in)
{
    KelvaniteV4::HostLaunchTimingScope scope(KelvaniteV4::HOST_LAUNCH_OVERLAY_WORKER);
    const fs::path default_store = in.exe_dir / "overlay_captures.json";

    // 1-2: where the capture store lives
    std::string captures = switch_text(PSX_SW_OVERLAY_CAPTURES), root = switch_text(PSX_SW_OVERLAY_CAPTURE_ROOT);
    // What relative paths are measured from: the project root for values from the switches, the
    // file's own folder for values from an env file.
    fs::path base = in.project_root;
    // One set switch is enough to skip the files altogether, so the two sources do not mix.
    if (captures.empty() && root.empty()) {
        std::vector<fs::path> files = {in.project_root / ".kelvanite.env", in.project_root / ".env"};
        fs::path dir = in.exe_dir;
        // Looks in the program's folder and up to seven above it, stopping at the file system's
        // root. The project's files come first in the list, then the nearest folder.
        for (int i = 0; i < 8; ++i) {
            files.push_back(dir / ".kelvanite.env");
            if (!dir.has_parent_path() || dir.parent_path() == dir) break;
            dir = dir.parent_path();
        }
        for (const fs::path& f : files) {
            std::string c, r;
            if (!overlay_setup_read_env_file(f, c, r)) continue;
            // The first file that sets either key wins and supplies both; a file without them does
            // not end the search.
            if (!c.empty() || !r.empty()) {
                captures = c;
                root = r;
                base = f.parent_path();
                break;
            }
        }
    }
    fs::path store = default_store;
    // The captures value names the file itself and beats the root, which names a folder shared by
    // games: root caps, base /p and game G1 give /p/caps/G1/overlay_captures.json.
    if (!captures.empty()) store = absolute_against(captures, base);
    else if (!root.empty()) store = absolute_against(root, base) / in.game_id / "overlay_captures.json";

    // 3-4: its folder, then the capture module
    std::error_code ec;
    fs::create_directories(store.parent_path(), ec);
    if (ec) {
        fprintf(stderr, "kelvanite: cannot create overlay capture store %s: %s\n", store.parent_path().c_str(),
                ec.message().c_str());
        store = default_store;
    } else {
        store = store.lexically_normal();
    }
    // A refused path gets a second try with the default beside the program. If that is refused
    // too, the exception ends the set-up and surfaces in join.
    if (!overlay_capture_set_path(store.c_str())) {
        store = default_store;
        if (!overlay_capture_set_path(store.c_str())) throw std::runtime_error("overlay capture path exceeds runtime limit");
    }
    overlay_capture_set_enabled(1);
    printf("kelvanite: additive overlay capture store = %s (+ .d history)\n", store.c_str());

    // 5: capture history
    std::string history;
    // The string stays empty when history is off, has no folder or cannot be created, and null is
    // then passed on.
    if (in.capture_history && !in.persist_dir.empty()) {
        const fs::path dir = in.project_root / in.persist_dir;
        fs::create_directories(dir, ec);
        if (ec)
            fprintf(stderr, "kelvanite: cannot create overlay capture history %s: %s\n", dir.c_str(),
                    ec.message().c_str());
        else
            history = dir.string();
    }
    overlay_capture_configure_history(in.capture_history, history.empty() ? nullptr : history.c_str(),
                                      in.game_id.c_str());

    // 6-7: the loader on the cache beside the program, the blocklist
    const fs::path cache = in.exe_dir / "cache";
    fs::create_directories(cache, ec); // the loader resolves the folder it trusts now
    overlay_loader_init(cache.c_str(), in.game_id.c_str(), in.config_hash);
    for (uint32_t address : in.native_block) overlay_loader_native_block_add(address);
    if (!in.native_block.empty())
        printf("kelvanite: overlay native blocklist seeded with %zu entr%s\n", in.native_block.size(),
               in.native_block.size() == 1 ? "y" : "ies");
    // Off until a compile command has been configured further down; without one it stays off.
    overlay_autocapture_set_enabled(0);

    // 8-10: the toolchain beside the program, the compiler, the tier
    const fs::path toolchain = in.exe_dir / "overlay_toolchain";
    bool usable = false;
    // The toolchain counts only if the generator is there and its headers match the loader's code
    // hash, unless the switch waives the comparison.
    if (fs::is_regular_file(toolchain / "psx_codegen", ec))
        usable = switch_on(PSX_SW_OVERLAY_ALLOW_STALE_TOOLCHAIN) ||
                 autocompile_check_toolchain_hash((toolchain / "include").c_str(), overlay_loader_codegen_hash());
    std::string gcc;
    // The first line holds the compiler's path. Trailing blanks and a carriage return would spoil
    // the file check, and a path that names no regular file is dropped.
    if (std::ifstream f{toolchain / "compiler.txt"}) {
        std::getline(f, gcc);
        while (!gcc.empty() && (gcc.back() == '\n' || gcc.back() == '\r' || gcc.back() == ' ')) gcc.pop_back();
        if (!fs::is_regular_file(gcc, ec)) gcc.clear();
    }
    // Native code needs both halves: something to generate the source and a compiler to build it.
    const int32_t native = (in.has_command || usable) && (autocompile_toolchain_available() || !gcc.empty());
    const int32_t backend = overlay_backend_resolve(in.backend.empty() ? nullptr : in.backend.c_str(), native);

    // 11: the command
    std::vector<std::string> command;
    if (backend == OVERLAY_BACKEND_TCC) {
        // This tier does not borrow the plain command. With neither its own command nor a usable
        // toolchain the list stays empty, and no compiling is set up unless the environment names
        // a command.
        if (in.has_command_tcc) {
            command = autocompile_split_command(in.command_tcc);
        } else if (usable) {
            command = overlay_setup_built_command("tcc", toolchain, store, in.game_toml, cache, gcc, g_psx_cps_mode);
            printf("kelvanite: tcc tier using bundled toolchain (%s)\n", toolchain.c_str());
        } else {
            printf("kelvanite: tcc tier active but no bundled toolchain at %s (overlay gaps -> interpreter)\n",
                   toolchain.c_str());
        }
    } else if (in.has_command) {
        command = autocompile_split_command(in.command);
    } else if (usable) {
        command = overlay_setup_built_command("gcc", toolchain, store, in.game_toml, cache, gcc, g_psx_cps_mode);
        printf("kelvanite: gcc tier using bundled toolchain (%s) with %s\n", toolchain.c_str(),
               gcc.empty() ? "gcc from PATH" : gcc.c_str());
    }

    // 12-13: the environment's word, then the runner
    const std::string override_cmd = switch_text(PSX_SW_OVERLAY_AUTOCOMPILE_CMD);
    // Replaces whatever was chosen above, even nothing. The off switch is tested after it and wins
    // over both.
    if (!override_cmd.empty()) {
        command = autocompile_split_command(override_cmd);
        printf("kelvanite: overlay autocompile command overridden by environment\n");
    }
    if (switch_on(PSX_SW_OVERLAY_AUTOCOMPILE_OFF)) {
        printf("kelvanite: overlay autocompile disabled by environment\n");
    } else if (!command.empty()) {
        autocompile_set_cache_paths(cache.c_str(), store.c_str());
        const std::string cwd_override = switch_text(PSX_SW_OVERLAY_AUTOCOMPILE_CWD);
        const std::string cwd = cwd_override.empty() ? in.project_root.string() : cwd_override;
        autocompile_configure_argv(command, cwd.c_str());
        overlay_autocapture_set_enabled(1);
        printf("kelvanite: overlay autocompile enabled (%s); cache=%s; captures=%s\n", overlay_backend_name(backend),
               cache.c_str(), store.c_str());
    }
    fflush(stdout);

    // 14
    code_provider_init(in.backend.empty() ? nullptr : in.backend.c_str(), native);
    // Reached only when nothing threw, so a failed run is not marked ok.
    scope.mark_ok();
}

void OverlaySetupWorker::start(OverlaySetupInputs in)
{
    // The inputs are moved into the thread and do not depend on the caller's copy. The thread does
    // hold this, so the worker must stay in place until it is joined.
    thread_ = std::thread([this, in = std::move(in)] {
        try {
            overlay_setup_run(in);
        } catch (...) {
            // An exception leaving a thread's function would terminate the program, so it is
            // stored for join.
            error_ = std::current_exception();
        }
    });
}

void OverlaySetupWorker::join()
{
    if (thread_.joinable()) {
        KelvaniteV4::HostLaunchTimingScope scope(KelvaniteV4::HOST_LAUNCH_OVERLAY_JOIN);
        thread_.join();
        scope.mark_ok();
    }
    // Read only after the thread has ended, so no lock is needed. It is cleared before the
    // rethrow, and a second join then returns quietly.
    if (error_) {
        std::exception_ptr e = error_;
        error_ = nullptr;
        std::rethrow_exception(e);
    }
}

OverlaySetupWorker::~OverlaySetupWorker()
{
    // Destroying a thread that is still joinable terminates the program, so this waits when join
    // was never called; a stored error is then dropped.
    if (thread_.joinable()) thread_.join();
}
