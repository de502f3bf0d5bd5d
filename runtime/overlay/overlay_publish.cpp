// Publication of announced modules. The publish thread judges the announced
// path by its resolved form (so ".." and links cannot lead out of the
// cache), opens the file and maps it from the path its open handle names;
// the emulation thread registers it. Nothing is ever deleted here: a
// refused module waits for the end-of-run rescan.
#include "overlay/overlay_publish.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <mutex>
#include <new>

#include "core/diag_sink.h"
#include "overlay/overlay_cache_paths.h"
#include "overlay/overlay_loader.h"
#include "overlay/overlay_loader_internal.h"
#include "overlay/overlay_loader_log.h"
#include "overlay/overlay_posix.h"
#include "platform/psx_dirs.h"

namespace {

constexpr uint16_t kSpanPublishCommit = 3;
constexpr uint16_t kSpanDllRegister = 5;

std::mutex s_root_mutex; // the publish and emulation threads both compute it
char s_root[OVERLAY_PUBLISH_PATH_MAX];
bool s_root_valid = false;

bool is_sep(char c) { return c == '/' || c == '\\'; }

bool canonical_root(char* out, size_t size)
{
    std::lock_guard<std::mutex> lock(s_root_mutex);
    if (!s_root_valid) {
        if (!overlay_path_canonicalize(g_overlay_id.cache_dir, s_root, sizeof s_root)) {
            loader_log("publication rejected: cache root %s does not canonicalize", g_overlay_id.cache_dir);
            return false;
        }
        s_root_valid = true;
    }
    snprintf(out, size, "%s", s_root);
    return true;
}

// The canonical path lies under the root and ends in a module file name.
bool acceptable(const char* root, const char* canonical)
{
    if (!overlay_path_under_root(root, canonical)) return false;
    const char* name = canonical;
    for (const char* p = canonical; *p; ++p)
        if (is_sep(*p)) name = p + 1;
    uint32_t base = 0, identity = 0;
    return psx_overlay_cache_name_parse(name, &base, &identity) != 0;
}

} // namespace

extern "C" {

int overlay_path_canonicalize(const char* path, char* out, size_t out_size)
{
    if (!path || !*path || !out || out_size < 2) return 0;
    return psx_path_resolve(path, out, out_size);
}

int overlay_path_under_root(const char* root, const char* path)
{
    if (!root || !path) return 0;
    size_t n = strlen(root);
    while (n > 0 && is_sep(root[n - 1])) --n;
    if (n == 0) return is_sep(path[0]);
    for (size_t i = 0; i < n; ++i) {
        const char a = root[i], b = path[i];
        if (!b) return 0;
        if (is_sep(a) && is_sep(b)) continue;
        if (tolower((unsigned char)a) != tolower((unsigned char)b)) return 0;
    }
    return is_sep(path[n]);
}

void overlay_publish_forget_root(void)
{
    std::lock_guard<std::mutex> lock(s_root_mutex);
    s_root_valid = false;
    s_root[0] = '\0';
}

overlay_prepared_dll* overlay_loader_prepare_published(const char* announced)
{
    if (!g_overlay_id.active || !announced || !*announced) return nullptr;
    char root[OVERLAY_PUBLISH_PATH_MAX], canonical[OVERLAY_PUBLISH_PATH_MAX], final_path[OVERLAY_PUBLISH_PATH_MAX];
    if (!canonical_root(root, sizeof root)) return nullptr;
    if (!overlay_path_canonicalize(announced, canonical, sizeof canonical) || !acceptable(root, canonical))
        return nullptr;
    const int fd = psx_file_open_read(canonical);
    if (fd < 0) return nullptr;
    overlay_prepared_dll* prepared = nullptr;
    // map what the open handle holds, so a swap of the name after the check
    // cannot bring in another file
    if (psx_file_handle_resolve(fd, final_path, sizeof final_path) && acceptable(root, final_path) &&
        overlay_cache_trusted(final_path, 1)) {
        char why[200];
        void* handle = psx_overlay_posix_library_open(final_path, why, sizeof why);
        if (!handle) {
            loader_log("dlopen(%s) failed: %s", final_path, why);
        } else if ((prepared = new (std::nothrow) overlay_prepared_dll) != nullptr) {
            prepared->handle = handle;
            snprintf(prepared->path, sizeof prepared->path, "%s", final_path);
        } else {
            psx_overlay_posix_library_close(handle);
        }
    }
    psx_file_handle_close(fd);
    return prepared;
}

void overlay_loader_discard_prepared(overlay_prepared_dll* prepared)
{
    if (!prepared) return;
    if (prepared->handle) psx_overlay_posix_library_close(prepared->handle);
    delete prepared;
}

int32_t overlay_loader_commit_published(overlay_prepared_dll* prepared)
{
    if (!prepared) return 0;
    const uint64_t span = g_psx_diag->host_span_begin();
    int32_t result = 0;
    void* handle = prepared->handle;
    prepared->handle = nullptr;
    char root[OVERLAY_PUBLISH_PATH_MAX], canonical[OVERLAY_PUBLISH_PATH_MAX];
    // netplay has no transport in this build, so nothing re-simulates
    if (!overlay_loader_load_frozen() && g_overlay_id.active && prepared->path[0] &&
        canonical_root(root, sizeof root) &&
        overlay_path_canonicalize(prepared->path, canonical, sizeof canonical) && acceptable(root, canonical) &&
        !overlay_path_loaded(canonical)) {
        const uint64_t reg = g_psx_diag->host_span_begin();
        result = load_one_dll_impl(canonical, handle); // takes the handle in every case
        g_psx_diag->host_span_end(kSpanDllRegister, reg, result > 0 ? (uint32_t)result : 0);
        handle = nullptr;
        if (result > 0) overlay_loader_generation_advance();
    }
    if (handle) psx_overlay_posix_library_close(handle);
    delete prepared;
    g_psx_diag->host_span_end(kSpanPublishCommit, span, result > 0 ? (uint32_t)result : 0);
    return result > 0 ? result : 0;
}

} // extern "C"
