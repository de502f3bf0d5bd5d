// The mod runtime's state record, its initialisation and commit, resource
// preparation and the small queries other parts read.
#include "mods/mod_runtime.h"
#include "mods/mod_netplay.h"

#include <cstdio>
#include <system_error>

#include "config/host_paths.h"
#include "config/psx_switches.h"
#include "diagnostics/diag_neighbours.h"
#include "diagnostics/launch_timing.h"
#include "mods/mod_disc_layout.h"
#include "mods/mod_disc_patch.h"
#include "mods/mod_disc_row.h"
#include "mods/mod_image_digest.h"
#include "mods/mod_hook_tables.h"
#include "mods/mod_options.h"
#include "mods/mod_plugin_context.h"
#include "mods/mod_runtime_state.h"

namespace fs = std::filesystem;

namespace KelvaniteV4 {

namespace {

using Progress = std::function<bool(float, const std::string&)>;
// Set only while mod_runtime_prepare_for_launcher() runs on this thread. A commit on another
// thread sees null and runs without progress reports.
thread_local const Progress* t_progress = nullptr;

// Used while no other row is set: it ignores its inputs and returns an empty plan marked valid, so
// a commit can go on without mods.
bool neutral_resolve(const ModPackageManager&, const std::string&, const std::string&, const std::string&,
                     ModRuntimePlan* plan)
{
    *plan = ModRuntimePlan();
    plan->valid = true;
    return true;
}

bool neutral_prepare(ModPackageManager&, const std::string&, const fs::path&, const fs::path&, std::string*,
                     const Progress&)
{
    return true;
}

const ModRuntimeResolverRow k_neutral_resolver = {neutral_resolve, neutral_prepare};
// Never null, because the setter turns null back into the neutral row; mod_runtime_resolver()
// relies on that. The row is held by pointer and must outlive its use.
const ModRuntimeResolverRow* s_resolver = &k_neutral_resolver;

std::string& session_plan_fp()
{
    static std::string fp;
    return fp;
}

void copy_error(const std::string& text, std::string* error)
{
    if (error)
        *error = text;
}

// Sets the "pack" folder of texture-pack features to a folder of their own
// under texture-packs/ unless the player chose one.
void texture_pack_defaults(RuntimeMods& rt)
{
    std::string word;
    // Turns the game id into a single folder name: "AB.1/2" becomes "AB_1_2", so dots and
    // separators cannot alter the path. Different ids can share a folder, as "a.b" and "a_b" do.
    for (char c : rt.game_id) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_';
        word += keep ? c : '_';
    }
    // An empty name would make texture-packs itself the pack folder.
    if (word.empty())
        word = "game";
    for (const auto& entry : rt.manager.catalog) {
        const std::string& id = entry.first;
        const ModPackage* pkg = rt.manager.selected_package(id);
        if (!pkg)
            continue;
        // Matches on the game id alone, as mod_runtime_initialize() calls this before it has
        // measured the executable.
        bool targeted = false;
        for (const ModTarget& t : pkg->targets)
            targeted = targeted || t.game_id == rt.game_id || t.game_id == "*";
        if (!targeted)
            continue;
        for (const ModPlugin& plugin : pkg->plugins) {
            if (plugin.id != "psx.hd-textures")
                continue;
            // A path that is already set is left alone, and no folders are made for it.
            if (!rt.manager.feature_resource_path(id, plugin.feature, "pack").empty())
                continue;
            bool folder_resource = false;
            for (const ModResource& r : pkg->resources)
                folder_resource = folder_resource || (r.feature == plugin.feature && r.id == "pack" &&
                                                      (r.format == "directory" || r.format == "folder"));
            if (!folder_resource)
                continue;
            std::string message;
            if (!rt.manager.set_generated_feature_resource_default(id, plugin.feature, "pack",
                                                                   fs::path("texture-packs") / word, &message)) {
                std::fprintf(stderr, "kelvanite: texture pack folder: %s\n", message.c_str());
                continue;
            }
            // The path handed in was relative, so the folder to create is read back from the
            // manager.
            const fs::path folder = rt.manager.feature_resource_path(id, plugin.feature, "pack");
            for (const char* sub : {"replacements", "dumps"}) {
                std::error_code ec;
                // The error_code form does not throw, and a folder that already exists is no
                // error, so repeated starts are harmless. A failure is logged and ends this
                // plug-in's folders only; start-up goes on.
                fs::create_directories(folder / sub, ec);
                if (ec) {
                    std::fprintf(stderr, "kelvanite: texture pack folder: %s\n", ec.message().c_str());
                    break;
                }
            }
        }
    }
}

} // namespace

RuntimeMods& mod_runtime_state()
{
    static RuntimeMods s;
    return s;
}

const ModRuntimeResolverRow& mod_runtime_resolver() { return *s_resolver; }

void mod_runtime_set_resolver_row(const ModRuntimeResolverRow* row) { s_resolver = row ? row : &k_neutral_resolver; }

// Clears the state of any earlier session before loading, so a repeated call carries nothing over.
// After a failed scan or state load, initialised stays false, and later commits and preparations
// return true without doing anything.
bool mod_runtime_initialize(const fs::path& root, const std::string& game_id, uint32_t boot_entry,
                            const fs::path& boot_exe, std::string* error)
{
    RuntimeMods& rt = mod_runtime_state();
    mod_runtime_set_mounted_disc_resolver(nullptr, nullptr);
    session_plan_fp().clear();
    rt.manager.set_root({});
    mod_disc_layout_reset();
    rt.plan = ModRuntimePlan();
    rt.committed = false;
    rt.preview = ModRuntimePlan();
    mod_disc_patch_reset();
    mod_disc_row_update();
    diag_nb_set_mod_on_dispatch(nullptr);
    rt.game_id.clear();
    rt.last_error.clear();
    rt.exe_sha256.clear();
    rt.disc_sha256.clear();
    rt.image_path.clear();
    rt.derived_disc_path.clear();
    rt.boot_entry = 0;
    rt.initialised = rt.applied = rt.writes_refused = false;
    mod_plugin_context().netplay_own_view = false;
    mod_netplay_on_initialize();
    clear_function_entry_hooks();
    reset_live_option_overrides();

    rt.manager.set_root(root);
    rt.game_id = game_id;
    // Drops the top three address bits, so the mirrored PSX segments compare equal: 0x80010000 and
    // 0xA0010000 both become 0x00010000.
    rt.boot_entry = boot_entry & 0x1FFFFFFFu;
    // The saved state is loaded only after a successful scan; if the scan fails, load_state() is
    // not called.
    if (!rt.manager.scan(&rt.last_error) || !rt.manager.load_state(&rt.last_error)) {
        copy_error(rt.last_error, error);
        return false;
    }
    for (const std::string& w : rt.manager.warnings)
        std::fprintf(stderr, "kelvanite: mod manifest ignored: %s\n", w.c_str());
    for (const std::string& id : rt.manager.dormant_selections())
        std::printf("kelvanite: mod selection kept but inactive: %s is not in this build's mod catalog\n",
                    id.c_str());
    texture_pack_defaults(rt);
    // An executable that cannot be measured does not stop start-up. The digest stays empty and the
    // error is wiped so that it does not show up later as the last error.
    if (!mod_image_sha256(boot_exe, &rt.exe_sha256, &rt.last_error)) {
        rt.exe_sha256.clear();
        rt.last_error.clear();
    }
    rt.initialised = true;
    return true;
}

// Measures the disc, prepares resources, resolves a plan and hands it to install_plan(). Before
// initialisation it reports success and does nothing. Early returns leave the timing scope
// unmarked, so only a completed commit counts as ok.
bool mod_runtime_commit(const fs::path& image, std::string* error, bool offline)
{
    HostLaunchTimingScope scope(HOST_LAUNCH_COMMIT);
    RuntimeMods& rt = mod_runtime_state();
    if (!rt.initialised)
        return true;
    mod_plugin_context().netplay_own_view = false;
    // Also a point to cancel, before the disc is measured.
    if (!preparation_continues(-1.0f, "Checking selected content", error))
        return false;
    // Only an offline commit for the same path reuses the recorded digest; others measure again,
    // so a file changed in place is noticed. A failure here is not reported yet: the empty digest
    // makes mod_runtime_prepare_resources() measure a non-empty path again and return that error.
    if (!(offline && !rt.image_path.empty() && image == rt.image_path)) {
        std::string digest, dropped;
        if (!mod_measured_disc_digest(image, &digest, &dropped))
            digest.clear();
        rt.image_path = image;
        rt.disc_sha256 = digest;
    }
    if (!mod_runtime_prepare_resources(image, error))
        return false;
    // Built apart from rt.plan, which this function leaves alone until install_plan() takes over.
    ModRuntimePlan candidate;
    {
        HostLaunchTimingScope resolve(HOST_LAUNCH_RESOLVE);
        // A failed resolve does not return here. The candidate is marked invalid, given at least
        // one error and still passed to install_plan().
        if (!mod_runtime_resolver().resolve(rt.manager, rt.game_id, rt.exe_sha256, rt.disc_sha256, &candidate)) {
            candidate.valid = false;
            if (candidate.errors.empty())
                candidate.errors.push_back("mod plan cannot be resolved");
        }
        if (candidate.valid)
            resolve.mark_ok();
    }
    const bool ok = install_plan(rt, std::move(candidate), offline, !offline, error);
    if (ok)
        scope.mark_ok();
    return ok;
}

// Runs an offline commit with the caller's callback visible to the steps below it. Only the
// address is kept, so the callback must live until this returns.
bool mod_runtime_prepare_for_launcher(const fs::path& image, std::string* error, const Progress& progress)
{
    const Progress* saved = t_progress;
    t_progress = &progress;
    // Restores the previous callback on every way out, exceptions included, so a nested call gives
    // the outer one its callback back.
    struct Restore {
        const Progress* saved;
        ~Restore() { t_progress = saved; }
    } restore{saved};
    return mod_runtime_commit(image, error, true);
}

fs::path mod_runtime_imports_folder()
{
    const char* data = psx_switch_text(PSX_SW_XDG_DATA_HOME);
    fs::path base;
    if (data && *data) {
        base = path_from_utf8(data);
    } else {
        // Falls back to the temporary folder when the switch is unset or empty. If that lookup
        // fails too, base is empty and the result is the relative path kelvanite/imports.
        std::error_code ec;
        base = fs::temp_directory_path(ec);
    }
    return base / "kelvanite" / "imports";
}

// Can be called alone or from mod_runtime_commit(). A failed measurement is an error here and
// leaves the recorded path and digest as they were.
bool mod_runtime_prepare_resources(const fs::path& image, std::string* error)
{
    HostLaunchTimingScope scope(HOST_LAUNCH_PREPARE_RESOURCES);
    RuntimeMods& rt = mod_runtime_state();
    if (!rt.initialised) {
        scope.mark_ok();
        return true;
    }
    // Measures only for a new path or a missing digest, so right after a commit's own measurement
    // the work is not repeated. An empty path skips it.
    if (!image.empty() && (image != rt.image_path || rt.disc_sha256.empty())) {
        std::string digest;
        if (!mod_measured_disc_digest(image, &digest, &rt.last_error)) {
            copy_error(rt.last_error, error);
            return false;
        }
        rt.image_path = image;
        rt.disc_sha256 = digest;
    }
    // Without a callback the resolver row gets an empty function, so it must test it before
    // calling.
    const Progress progress = t_progress ? *t_progress : Progress();
    if (!mod_runtime_resolver().prepare_resources(rt.manager, rt.game_id, image, mod_runtime_imports_folder(),
                                                  &rt.last_error, progress)) {
        copy_error(rt.last_error, error);
        return false;
    }
    scope.mark_ok();
    return true;
}

// No callback, or an empty one, means carry on; only a callback that returns false cancels. The
// text goes to the caller's error, not to last_error.
bool preparation_continues(float fraction, const char* message, std::string* error)
{
    if (!t_progress || !*t_progress || (*t_progress)(fraction, message))
        return true;
    copy_error("Preparation canceled.", error);
    return false;
}

// Counts installed versions, not ids: one package present in two versions adds 2.
size_t mod_runtime_package_count()
{
    size_t n = 0;
    for (const auto& versions : mod_runtime_state().manager.catalog)
        n += versions.second.size();
    return n;
}

const std::string& mod_runtime_fingerprint() { return mod_runtime_state().plan.fingerprint; }
const fs::path& mod_runtime_root() { return mod_runtime_state().manager.root; }
const fs::path& mod_runtime_effective_disc_path() { return mod_runtime_state().derived_disc_path; }
bool mod_runtime_try_prepare_cached(const fs::path&) { return false; }
// Held apart from plan.fingerprint and set by the caller; mod_runtime_initialize() clears it.
void mod_runtime_set_session_plan_fp(const std::string& fp) { session_plan_fp() = fp; }
const std::string& mod_runtime_session_plan_fp() { return session_plan_fp(); }
const std::string& mod_runtime_last_error() { return mod_runtime_state().last_error; }

ModRuntimeStatus mod_runtime_status()
{
    const RuntimeMods& rt = mod_runtime_state();
    // Filled by position, so this list must follow the field order of ModRuntimeStatus.
    return {rt.initialised, rt.committed, rt.applied, rt.boot_entry, rt.exe_sha256, rt.disc_sha256, rt.image_path};
}

// A reference into the shared record: the next mod_runtime_initialize() resets what it shows, so
// copy what must last.
const ModRuntimePlan& mod_runtime_plan() { return mod_runtime_state().plan; }
const ModRuntimePlan& mod_runtime_preview() { return mod_runtime_state().preview; }

} // namespace KelvaniteV4
