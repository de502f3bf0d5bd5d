// Creating, replacing and ending the session. A new session is built
// completely (readers open, preload done, tracking carried over) before it
// replaces the old one, so a failure leaves the old one as it was.
#include "textures/hd_texture_session.h"

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "textures/hd_texture_gl.h"
#include "textures/duck_texture_pack.h"
#include "textures/duck_texture_preload.h"
#include "textures/duck_texture_tracking.h"
#include "textures/duck_texture_worker.h"
#include "textures/hd_texture_pack.h"
#include "textures/hd_texture_preload.h"
#include "textures/hd_texture_session_state.h"
#include "textures/hd_texture_state.h"
#include "textures/pack_files.h"

namespace fs = std::filesystem;

HdTextureSessionGlobals g_hd_session;

namespace {

// 512 MiB shared by both readers; the progress message in preload prints the same figure as a
// literal, so the two must change together.
constexpr uint64_t kPreloadBudget = 0x20000000;
constexpr int kPreloadThreads = 4;

// Cuts text to fit and terminates it. It goes through "%s" so that a percent sign in a path or
// message is not read as a format.
void put(char* buf, size_t size, const std::string& text)
{
    if (buf && size > 0)
        snprintf(buf, size, "%s", text.c_str());
}

bool entry_exists(const fs::path& p)
{
    // With the error_code overload a path that cannot be queried counts as absent instead of
    // throwing.
    std::error_code ec;
    const fs::file_status st = fs::status(p, ec);
    return !ec && st.type() != fs::file_type::not_found;
}

// Last component as written: "a/b/" has an empty one.
std::string last_component(const std::string& folder)
{
    const size_t cut = folder.find_last_of("/\\");
    return cut == std::string::npos ? folder : folder.substr(cut + 1);
}

// Recognises the layout by the folder's suffix, or by a Hashes.ini in the folder or its parent.
// The answer decides in configure whether failing to open the CRC-named reader is an error or
// simply means another format.
bool is_crc_named_pack(const std::string& folder, const fs::path& dir)
{
    const std::string tail = "-texture-replacements";
    const std::string last = last_component(folder);
    // The length test comes first because the subtraction would wrap for a shorter name.
    if (last.size() >= tail.size() && last.compare(last.size() - tail.size(), tail.size(), tail) == 0)
        return true;
    return entry_exists(dir / "Hashes.ini") || entry_exists(dir.parent_path() / "Hashes.ini");
}

void preload(HdTextureSession& s)
{
    const auto start = std::chrono::steady_clock::now();
    DuckTexturePreloadStats duck{};
    const int r = duck_texture_pack_preload(s.duck, kPreloadBudget, kPreloadThreads, &duck);
    // The CRC-named reader gets what the hash-named one left of the budget.
    HdTexturePreloadReport beetle{};
    // Stays 1 without a CRC-named reader, so the suffix printed below then depends on the other
    // reader alone.
    int crc = 1;
    // If the hash-named reader used 300 MiB, 212 MiB remain for this one. The comparison stops the
    // subtraction from wrapping when more than the budget was used.
    if (s.beetle)
        crc = hd_texture_pack_preload(s.beetle, duck.bytes > kPreloadBudget ? 0 : kPreloadBudget - duck.bytes,
                                      kPreloadThreads, &beetle);
    const auto ms =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count() /
        1000000;
    // With no candidates and no error there is nothing to report; an error is printed even when
    // both counts are zero.
    if (duck.candidates + beetle.entries == 0 && r >= 0 && crc >= 0)
        return;
    const char* suffix = (r < 0 || crc < 0) ? " (preload error)" : (r == 1 && crc == 1) ? " (complete)" : " (partial)";
    printf("kelvanite: texture pack: preloaded %d/%d images (%.1f MiB) in %lld ms%s; %d over the %u MiB preload "
           "cap, %d failed (%d worker errors); the rest decode on demand\n",
           (int)(duck.preloaded + beetle.preloaded), (int)(duck.candidates + beetle.entries),
           (double)(duck.bytes + beetle.bytes) / 1048576.0, (long long)ms, suffix,
           (int)(duck.over_cap + beetle.over_cap), 512u, (int)(duck.failed + beetle.on_demand),
           (int)(duck.worker_errors + beetle.worker_errors));
    fflush(stdout);
}

// 0 with the message in error when the old session's state cannot be kept.
int hand_over(HdTextureSession& old_session, HdTextureSession& next, char* error, size_t error_size)
{
    hd_gl_cache_clear();
    char message[256] = "";
    // Runs while the old session is still installed. A negative result stops the switch, and the
    // message goes both to the caller and to the session that stays.
    if (duck_texture_pack_flush_dumps(old_session.duck, message, sizeof message) < 0) {
        old_session.last_error = message;
        put(error, error_size, message);
        return 0;
    }
    // Tracking is carried over only for the same folder and only if the old session had a switch
    // on. Paths are compared as text, so "a/b" and "a/b/" count as different folders.
    if ((old_session.replacements || old_session.dump) && old_session.path == next.path) {
        if (duck_texture_pack_copy_tracking(next.duck, old_session.duck) != 1) {
            put(error, error_size, "Could not preserve texture-upload tracking during reload.");
            return 0;
        }
        // The CRC-named tracking goes over in its saved form. One that cannot
        // be saved leaves the new session with empty tracking: textures
        // uploaded again are found again, so the reload still goes ahead.
        if (old_session.beetle && next.beetle) {
            uint8_t* blob = nullptr;
            size_t size = 0;
            if (hd_texture_pack_tracking_state_save(old_session.beetle, &blob, &size) == 1) {
                const int loaded = hd_texture_pack_tracking_state_load(next.beetle, blob, size);
                // Freed before the result is tested, so the error return does not leak it.
                free(blob);
                if (loaded != 1) {
                    put(error, error_size, "Could not restore Beetle texture-upload tracking during reload.");
                    return 0;
                }
            }
            next.restage = old_session.restage;
        }
    }
    return 1;
}

// Builds the next session in a local unique_ptr. Any return or exception before the swap destroys
// it with whatever readers it has opened, and the global session pointer is not changed.
int configure(const char* folder, int replacements, int dump, char* error, size_t error_size)
{
    auto next = std::make_unique<HdTextureSession>();
    next->path = folder;
    next->replacements = replacements != 0;
    next->dump = dump != 0;
    const fs::path dir = texture_pack::path_of(folder);

    const bool crc_named = is_crc_named_pack(next->path, dir);
    if (crc_named) {
        if (!hd_texture_pack_create(folder, &next->beetle, error, error_size))
            return 0;
    } else {
        // For other folders the CRC-named reader is only tried. Its message goes to a scratch
        // buffer, so an expected refusal does not show up in the caller's error.
        char ignored[256];
        if (!hd_texture_pack_create(folder, &next->beetle, ignored, sizeof ignored))
            next->beetle = nullptr;
    }
    if (!next->beetle) {
        // Choosing "pack/replacements" itself makes "pack" the root, so "dumps" is created beside
        // it rather than inside it. Existing directories are left alone, and a failure throws to
        // gpu_hd_textures_configure.
        const fs::path root = last_component(next->path) == "replacements" ? dir.parent_path() : dir;
        fs::create_directories(root / "replacements");
        fs::create_directories(root / "dumps");
    }
    // Opened for both layouts and required in both: the session's code uses duck without a null
    // test.
    if (!duck_texture_pack_create(folder, &next->duck, error, error_size))
        return 0;
    // Returns no status, so images that could not be preloaded do not stop the session from being
    // installed.
    if (next->replacements)
        preload(*next);

    HdTextureSession* old_session = g_hd_session.session.get();
    if (old_session && !hand_over(*old_session, *next, error, error_size))
        return 0;

    // The renderer's mode switch arrives with the GL render thread; until
    // then the GL path asks for images whenever the row is installed.
    hd_gl_cache_clear();
    // The old session is held here until the new one is in place and the hooks are installed, so
    // its readers are destroyed only once the global no longer points to it.
    std::unique_ptr<HdTextureSession> retired = std::move(g_hd_session.session);
    g_hd_session.session = std::move(next);
    hd_session_install_hooks(true);
    retired.reset();
    // The generation is part of every image key, so the new session's images cannot share a key
    // with the old one's.
    g_hd_session.generation++;

    HdTextureSession& s = *g_hd_session.session;
    DuckTexturePackInfo info;
    duck_texture_pack_get_info(s.duck, &info);
    // The message shows the hash-named reader's counts unless a CRC-named reader is open, whose
    // counts then take their place. The ignored count comes from the hash-named reader either way.
    size_t count = info.replacements, ambiguous = info.ambiguous;
    if (s.beetle) {
        count = hd_session_crc_usable(s.beetle);
        ambiguous = s.beetle->duplicate_count;
    }
    printf("kelvanite: texture pack '%s': %zu replacements, %zu ambiguous, %zu ignored\n", s.path.c_str(), count,
           ambiguous, (size_t)info.ignored);
    fflush(stdout);
    if (info.notes && *info.notes)
        fprintf(stderr, "kelvanite: texture pack: %s\n", info.notes);
    return 1;
}

} // namespace

uint64_t hd_session_crc_usable(const HdTexturePack* pack)
{
    uint64_t n = 0;
    for (const auto& kv : pack->entries)
        n += !kv.second.duplicate;
    return n;
}

// Also runs for a session that configure gave up on, when one or both readers may still be null.
HdTextureSession::~HdTextureSession()
{
    hd_texture_pack_destroy(beetle);
    duck_texture_pack_destroy(duck);
}

// Keeps C++ exceptions from reaching C callers by turning them into a message and 0. A folder with
// both switches off still creates a session; only a missing folder ends one.
extern "C" int gpu_hd_textures_configure(const char* folder, int replacements, int dump, char* error,
                                         size_t error_size)
{
    if (error && error_size > 0)
        error[0] = '\0';
    if (!folder || !*folder) {
        // Asking for a switch without a folder is an error, and the current session stays as it
        // is.
        if (replacements || dump) {
            put(error, error_size, "Select an external texture-pack directory.");
            return 0;
        }
        gpu_hd_textures_shutdown();
        return 1;
    }
    try {
        return configure(folder, replacements, dump, error, error_size);
    } catch (const std::exception& e) {
        put(error, error_size, e.what());
    } catch (...) {
        put(error, error_size, "texture pack session: allocation failed");
    }
    return 0;
}

extern "C" int gpu_hd_textures_reload(char* error, size_t error_size)
{
    if (error && error_size > 0)
        error[0] = '\0';
    const HdTextureSession* s = g_hd_session.session.get();
    if (!s) {
        put(error, error_size, "No texture-pack session is active.");
        return 0;
    }
    // Copied because a successful configure destroys the session that owns this string.
    const std::string path = s->path;
    return gpu_hd_textures_configure(path.c_str(), s->replacements, s->dump, error, error_size);
}

extern "C" void gpu_hd_textures_shutdown(void)
{
    hd_gl_cache_clear();
    // Taken out of the global and unhooked before its readers are destroyed. Without a session
    // this still runs, and the generation still rises.
    std::unique_ptr<HdTextureSession> ended = std::move(g_hd_session.session);
    hd_session_install_hooks(false);
    ended.reset();
    g_hd_session.generation++;
}

extern "C" int gpu_hd_textures_replacements_enabled(void)
{
    return g_hd_session.session && g_hd_session.session->replacements;
}

extern "C" int gpu_hd_textures_dump_enabled(void)
{
    return g_hd_session.session && g_hd_session.session->dump;
}

extern "C" int gpu_hd_textures_active(void)
{
    const HdTextureSession* s = g_hd_session.session.get();
    return s && (s->replacements || s->dump);
}

extern "C" uint64_t gpu_hd_textures_generation(void)
{
    return g_hd_session.generation;
}
