// Bare-name, never-overwrite file creation in the commands' output folder.
#include "diagnostics/debug_out.h"

#include <string.h>

#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/psx_files.h"
#include "platform/psx_paths.h"

namespace {

// Every file goes out through debug_out_write, which checks the names, makes the folders and
// creates the file exclusively. debug_out_write_via first collects a path-based writer's output in
// a scratch folder, then hands the bytes to it. The override kept here moves the root for both,
// because each asks debug_out_dir at the time of the call.
struct DebugOutState {
    std::filesystem::path dir_override;
};
DebugOutState s_out;

}  // namespace

bool debug_out_name_ok(const char *name)
{
    if (!name) return false;
    const size_t n = strlen(name);
    if (n == 0 || n > 255 || strstr(name, "..")) return false;
    for (size_t i = 0; i < n; i++) {
        // As a signed char, a UTF-8 byte from 0x80 up would be negative and fail the
        // control-character test.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
    }
    return true;
}

std::filesystem::path debug_out_dir()
{
    if (!s_out.dir_override.empty()) return s_out.dir_override;
    return std::filesystem::path(psx_exe_dir()) / "debug_out";
}

void debug_out_set_dir(const std::filesystem::path &dir) { s_out.dir_override = dir; }

DebugOutResult debug_out_write(const char *sub, const char *name, const void *data, size_t size,
                               std::string *error)
{
    const bool has_sub = sub && *sub;
    if (!debug_out_name_ok(name) || (has_sub && !debug_out_name_ok(sub))) {
        if (error) *error = "not a bare file name";
        return DebugOutResult::bad_name;
    }
    std::filesystem::path dir = debug_out_dir();
    if (has_sub) dir /= sub;
    std::error_code ec;
    // The error_code form reports failure without throwing, and a folder that is already there is
    // no error.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        if (error) *error = "cannot create " + dir.string() + ": " + ec.message();
        return DebugOutResult::failed;
    }
    std::string why;
    if (psx::create_file_exclusive(dir / name, data, size, &why)) return DebugOutResult::written;
    if (error) *error = why;
    // Tests whether the reason starts with "already exists". The result depends on that wording in
    // create_file_exclusive; change both together.
    return why.rfind("already exists", 0) == 0 ? DebugOutResult::exists : DebugOutResult::failed;
}

DebugOutResult debug_out_write_via(const char *sub, const char *name, bool (*write)(const char *path, void *ctx),
                                   void *ctx, std::string *error)
{
    // Checked before the writer runs, so a bad name costs no work and leaves no scratch folder.
    if (!debug_out_name_ok(name) || (sub && *sub && !debug_out_name_ok(sub))) {
        if (error) *error = "not a bare file name";
        return DebugOutResult::bad_name;
    }
    std::error_code ec;
    const std::filesystem::path dir = debug_out_dir();
    std::filesystem::create_directories(dir, ec);
    std::filesystem::path scratch;
    std::string why;
    // ec is tested first: without the output folder no scratch folder is tried.
    if (ec || !psx::create_private_dir(dir, ".scratch-", scratch, &why)) {
        if (error) *error = ec ? ec.message() : why;
        return DebugOutResult::failed;
    }
    const std::filesystem::path tmp = scratch / "out";
    DebugOutResult result = DebugOutResult::failed;
    if (write(tmp.string().c_str(), ctx)) {
        // The whole output is held in memory. The stream closes at the end of this block, before
        // remove_all, since Windows does not normally delete an open file.
        std::ifstream in(tmp, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.good() || in.eof()) result = debug_out_write(sub, name, bytes.data(), bytes.size(), error);
    } else if (error) {
        *error = "the writer failed";
    }
    // A failed clean-up does not change the result.
    std::filesystem::remove_all(scratch, ec);
    return result;
}

const char *debug_out_result_text(DebugOutResult result)
{
    switch (result) {
    case DebugOutResult::written: return "";
    case DebugOutResult::bad_name: return "bad file name";
    case DebugOutResult::exists: return "file exists";
    // Leaves the switch for the shared return below, which also covers values outside the enum.
    case DebugOutResult::failed: break;
    }
    return "write failed";
}
