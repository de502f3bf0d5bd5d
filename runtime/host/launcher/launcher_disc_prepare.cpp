// The launcher's disc preparation: converts a 2448-byte-per-sector dump
// with tools/prepare_disc.py found near the executable. The script runs
// from an argument vector, never through a command processor, so no path
// the player picked can be read as a command.
#include <stdio.h>

#include <system_error>

#include "config/host_paths.h"
#include "host/startup/disc_resolution.h"
#include "host/launcher/launcher_bridge.h"
#include "host/startup/runtime_paths.h"
#include "platform/psx_process.h"

namespace {

namespace fs = std::filesystem;

// Runs the conversion script on the picked dump, waits for it to end and hands back the path of
// the image found in the output folder. Each step that can fail ends in fail(), which puts a
// message in the caller's error buffer and gives the 0 that ae_prepare_disc returns. The stem
// below has to match the name the script gives its output, or a successful run is reported as
// having written nothing.
const char* const kPreparedStem = "Iron Lantern - Duelists of Korveth (USA)";

// Returns 0 so that a caller can report and leave in one statement. Text longer than the buffer is
// cut and still terminated.
int fail(char* error, int size, const std::string& text)
{
    if (error && size > 0) snprintf(error, size_t(size), "%s", text.c_str());
    return 0;
}

// "python" as the script expects, else Debian's "python3".
std::string find_python()
{
    std::string p = psx_find_program("python");
    if (p.empty()) p = psx_find_program("python3");
    return p;
}

} // namespace

int ae_prepare_disc(const char* source, char* result, int result_size, char* error, int error_size)
{
    // Both buffers are emptied before any work, so an early return leaves no stale text in them.
    if (error && error_size > 0) error[0] = 0;
    if (result && result_size > 0) result[0] = 0;
    try {
        const fs::path src = KelvaniteV4::path_from_utf8(source ? source : "");
        if (src.empty() || !runtime_path_exists(src)) return fail(error, error_size, "Source dump not found.");
        // The folder found is the one that holds tools/, since the script's path is built from it
        // again below.
        const fs::path root = find_upward(exe_dir_from_argv(g_lnch_argv0.c_str()), fs::path("tools") / "prepare_disc.py");
        if (root.empty()) return fail(error, error_size, "tools/prepare_disc.py not found near the executable.");
        const fs::path out_dir = root / "idkv";
        std::error_code ec;
        fs::create_directories(out_dir, ec);
        if (ec) return fail(error, error_size, "Cannot create " + KelvaniteV4::path_utf8(out_dir) + ": " + ec.message() + ".");

        const std::string python = find_python();
        if (python.empty()) return fail(error, error_size, "Python was not found; prepare_disc.py needs it.");
        const std::vector<std::string> args = {KelvaniteV4::path_utf8(root / "tools" / "prepare_disc.py"),
                                               KelvaniteV4::path_utf8(src), "--out-dir",
                                               KelvaniteV4::path_utf8(out_dir)};
        long pid = 0;
        std::string why;
        if (!psx_process_spawn(python, args, &pid, &why)) return fail(error, error_size, why);
        // Stays -1 if the wait fails without setting it, and the message then shows -1.
        int code = -1;
        if (!psx_process_wait(pid, &code) || code != 0) {
            char text[160];
            snprintf(text, sizeof text, "prepare_disc.py failed (exit %d). Check the dump is 2448 bytes/sector.", code);
            return fail(error, error_size, text);
        }
        // The .cue is preferred and the .bin is the fallback. An exit code of 0 is not enough: one
        // of the two must exist.
        fs::path chosen = out_dir / (std::string(kPreparedStem) + ".cue");
        if (!runtime_path_exists(chosen)) chosen = out_dir / (std::string(kPreparedStem) + ".bin");
        if (!runtime_path_exists(chosen))
            return fail(error, error_size, "prepare_disc finished but no .cue/.bin was written.");
        const std::string text = KelvaniteV4::path_utf8(normalize_disc_path_for_launch(chosen));
        if (result && result_size > 0) snprintf(result, size_t(result_size), "%s", text.c_str());
        return 1;
    } catch (const std::exception& e) {
        // The launcher calls this through a function pointer, so exceptions from path or string
        // work are turned into an error text here.
        return fail(error, error_size, std::string("Disc preparation failed: ") + e.what());
    } catch (...) {
        return fail(error, error_size, "Disc preparation failed.");
    }
}
