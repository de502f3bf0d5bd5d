// The screenshot handshake and the PNG writer.
#include "host/present/present_shot.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "gpu/png_write.h"
#include "host/present/host_vk_neighbours.h"
#include "host/startup/session_flags.h"
#include "platform/psx_files.h"
#include "platform/psx_paths.h"

namespace fs = std::filesystem;

namespace {

// Hands a screenshot request from one thread to the presenter, and turns RGB pixels into a PNG
// inside one folder. A request stores its path and sets a pending flag under this mutex; the
// presenter takes it once, writes the picture and calls present_shot_done, which stores the
// outcome and then raises the counter the asker watches. A taken request has to end in
// present_shot_done, or the asker waits for a count that does not come. The folder has a mutex of
// its own, so setting it does not hold up the handshake.
std::mutex s_present_shot_mtx;
char s_present_shot_path[PRESENT_SHOT_PATH_MAX];
bool s_present_shot_pending;
std::atomic<int> s_present_shot_ok{0};
std::atomic<uint32_t> s_present_shot_seq{0};

std::mutex s_folder_mtx;
std::string s_folder;

std::string folder()
{
    std::lock_guard<std::mutex> lock(s_folder_mtx);
    return s_folder.empty() ? psx_exe_relative("screenshots") : s_folder;
}

void set_err(char* err, size_t size, const char* text)
{
    if (err && size) snprintf(err, size, "%s", text);
}

int request(const char* path)
{
    // the hidden OpenGL context presents, and so can be shot
    if (!path || !*path || (g_headless && !g_headless_opengl) || host_vk_neighbours()->vk_active()) return 0;
    // The length check in here also keeps the copy below whole: what passes is at most 511
    // characters, which fit the 512-byte buffer with the terminator.
    if (!present_shot_path_allowed(path, nullptr, 0)) return 0;
    std::lock_guard<std::mutex> lock(s_present_shot_mtx);
    snprintf(s_present_shot_path, sizeof s_present_shot_path, "%s", path);
    s_present_shot_pending = true;
    return 1;
}

// Sink for png_write_image: context is the vector that collects the file in memory, so nothing
// reaches the disk unless encoding succeeds.
int append_bytes(void* context, const void* data, size_t size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
    return 1;
}

} // namespace

extern "C" {

int present_shot_request(const char* path) { return request(path); }

int psx_video_telemetry_capture(const char* path) { return request(path); }

int present_shot_take(char* buf, size_t size)
{
    if (!buf || size < 1) return 0;
    bool too_long = false;
    {
        std::lock_guard<std::mutex> lock(s_present_shot_mtx);
        if (!s_present_shot_pending) return 0;
        // Cleared before the size check, so a path too long for buf is reported as failed once and
        // not found again at each later present.
        s_present_shot_pending = false;
        const size_t n = strlen(s_present_shot_path);
        if (n + 1 > size) {
            too_long = true;
        } else {
            memcpy(buf, s_present_shot_path, n + 1);
        }
    }
    if (too_long) {
        // a cut path would name another file
        present_shot_done(0);
        return 0;
    }
    return 1;
}

int present_shot_done(int ok)
{
    // The outcome goes in before the counter moves: a thread that sees the new count and then
    // reads the outcome gets this one or a later one, not the one before.
    s_present_shot_ok.store(ok ? 1 : 0, std::memory_order_relaxed);
    s_present_shot_seq.fetch_add(1, std::memory_order_seq_cst);
    return ok ? 1 : 0;
}

uint32_t present_shot_seq(void) { return s_present_shot_seq.load(std::memory_order_seq_cst); }

int present_shot_ok(void) { return s_present_shot_ok.load(std::memory_order_relaxed); }

void present_shot_set_folder(const char* f)
{
    std::lock_guard<std::mutex> lock(s_folder_mtx);
    s_folder = f ? f : "";
}

int present_shot_path_allowed(const char* path, char* err, size_t err_size)
{
    if (!path || !*path) {
        set_err(err, err_size, "The screenshot path is empty.");
        return 0;
    }
    if (strlen(path) >= PRESENT_SHOT_PATH_MAX) {
        set_err(err, err_size, "The screenshot path is longer than 511 characters.");
        return 0;
    }
    const fs::path p(path);
    // Joining a folder with a rooted path can replace the folder, so such paths are refused; on
    // Windows this covers C:shot.png as well.
    if (p.has_root_path()) {
        set_err(err, err_size, "The screenshot path must be relative to the screenshots folder.");
        return 0;
    }
    for (const fs::path& part : p) {
        // Compares whole components: a/../b.png is refused, while a..b.png passes.
        if (part == "..") {
            set_err(err, err_size, "The screenshot path may not contain \"..\".");
            return 0;
        }
    }
    // shots/ ends in an empty name and shots/. in a dot, so neither names a file.
    if (!p.has_filename() || p.filename() == ".") {
        set_err(err, err_size, "The screenshot path names no file.");
        return 0;
    }
    return 1;
}

int present_shot_write_png(const char* path, int w, int h, const uint8_t* rgb, char* err, size_t err_size)
{
    // Checked here too, because the commands call this without going through a request.
    if (!present_shot_path_allowed(path, err, err_size)) return 0;
    if (!rgb || w < 1 || h < 1) {
        set_err(err, err_size, "There are no pixels to write.");
        return 0;
    }
    std::vector<uint8_t> png;
    try {
        png.reserve((size_t)png_file_size((uint32_t)w, (uint32_t)h, 3));
    } catch (const std::bad_alloc&) {
        set_err(err, err_size, "There is no memory for the picture.");
        return 0;
    }
    if (!png_write_image(append_bytes, &png, rgb, (uint32_t)w, (uint32_t)h, 3)) {
        set_err(err, err_size, "The PNG encoder failed.");
        return 0;
    }
    const fs::path target = fs::path(folder()) / path;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    std::string why;
    if (!psx::atomic_write_file(target, png.data(), png.size(), &why)) {
        set_err(err, err_size, ("Cannot write " + target.string() + ": " + why + ".").c_str());
        return 0;
    }
    return 1;
}

void software_present_capture(PsxSdlRenderer* renderer)
{
    char path[PRESENT_SHOT_PATH_MAX];
    if (!present_shot_take(path, sizeof path)) return;
    PsxRgbPixels px;
    int ok = 0;
    // Stands as the reason when the read fails; a failed write replaces it.
    char err[640] = "The renderer's pixels cannot be read.";
    if (psx_sdl_render_read_rgb24(renderer, &px)) {
        ok = present_shot_write_png(path, px.w, px.h, px.rgb, err, sizeof err);
        psx_sdl_free_rgb(&px);
    }
    if (!ok) fprintf(stderr, "kelvanite: screenshot %s failed: %s\n", path, err);
    present_shot_done(ok);
}

} // extern "C"
