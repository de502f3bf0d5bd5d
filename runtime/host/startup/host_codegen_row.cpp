// The BIOS module builder's row for start-up and the launcher; the code
// generator host's launcher jobs, its setup self-check and the relaunch
// after a generate or rebuild.
#include "host/startup/host_codegen_row.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "codegen/codegen_generate.h"
#include "codegen/codegen_host.h"
#include "codegen/codegen_optimise.h"
#include "codegen/codegen_toolchain.h"
#include "codegen/codegen_toolchain_install.h"
#include "codegen/codegen_toolchain_release.h"
#include "codegen/psx_bios_module.h"
#include "psx_dispatch.h"
#include "config/psx_switches.h"
#include "host/startup/bios_resolution.h"
#include "host/startup/host_code_neighbours.h"

namespace {

// Connects the BIOS module builder and the code generator to start-up and the launcher through
// tables of function pointers. host_codegen_row_install hands out both tables; the launcher then
// reaches setup_apply, which fills the game info with the job functions defined here. Preparation,
// jobs and relaunch share codegen_host_state(), where the build folder decides whether a rebuild
// is offered and the jobs leave the disc to use. This first table is filled by position, so its
// order must follow BiosModuleOps.
const BiosModuleOps k_module_ops = {
    psx_bios_module_supported,
    psx_bios_module_is_cached,
    psx_bios_module_acquire,
    psx_bios_module_set_progress,
};

// Passes `ok` through unchanged so that a job can end with this call. The reason is copied only on
// failure, cut to fit the buffer; on success the launcher's message buffer is left as it was.
int job_result(int ok, const std::string& why, char* message, int size)
{
    if (!ok && message && size > 0)
        std::snprintf(message, size_t(size), "%s", why.c_str());
    return ok;
}

int generate_job(const char* disc, char* out, int out_size, char* message, int message_size,
                 DeduzoLauncherCProgressFn progress, void* job)
{
    std::string why;
    const int ok = codegen_generate(disc, progress, job, &why);
    // The output path is the disc that came in, since generating sources does not produce a new
    // image.
    if (ok && out && out_size > 0)
        std::snprintf(out, size_t(out_size), "%s", disc);
    return job_result(ok, why, message, message_size);
}

int rebuild_job(const char* disc, char* out, int out_size, char* message, int message_size,
                DeduzoLauncherCProgressFn progress, void* job)
{
    std::string why;
    const int ok = codegen_schedule_rebuild(progress, job, &why);
    // Here the output is the path of the program, not of a disc as in generate_job.
    if (ok && out && out_size > 0)
        std::snprintf(out, size_t(out_size), "%s", codegen_host_state().exe_path.c_str());
    // A null or empty disc leaves the one already stored in the host state alone.
    if (ok && disc && *disc)
        codegen_host_state().disc = disc;
    return job_result(ok, why, message, message_size);
}

int optimise_job(const char* disc, char* out, int out_size, char* message, int message_size,
                 DeduzoLauncherCProgressFn progress, void* job)
{
    std::string why;
    const int ok = codegen_schedule_optimise(disc, progress, job, &why);
    if (ok && out && out_size > 0)
        std::snprintf(out, size_t(out_size), "%s", codegen_host_state().exe_path.c_str());
    if (ok)
        codegen_host_state().disc = disc;
    return job_result(ok, why, message, message_size);
}

int toolchain_ready()
{
    return codegen_toolchain_is_ready();
}

int ensure_toolchain(int mode, const char* archive, char* message, int message_size,
                     DeduzoLauncherCProgressFn progress, void* job)
{
    std::string why;
    return job_result(codegen_ensure_toolchain(mode, archive, progress, job, &why), why, message, message_size);
}

int update_available(char* current, int current_size, char* latest, int latest_size)
{
    std::string local, remote;
    const int newer = codegen_toolchain_update_available(&local, &remote);
    // Both versions are copied whatever the answer is, and a string that was not filled in gives
    // an empty text. Each buffer is optional on its own.
    if (current && current_size > 0)
        std::snprintf(current, size_t(current_size), "%s", local.c_str());
    if (latest && latest_size > 0)
        std::snprintf(latest, size_t(latest_size), "%s", remote.c_str());
    return newer;
}

const char* repair_note()
{
    return codegen_toolchain_repair_note();
}

// The first parameter is the launcher's context. Nothing here needs one, so setup_apply sets it to
// null.
void persist_setup(void*, const char* disc, const char* bios)
{
    codegen_persist_setup(disc, bios);
}

void persist_setup_discs(void*, const char* const* discs, int count, const char* bios)
{
    codegen_persist_setup_discs(discs, count, bios);
}

// No BIOS backend compiled in: the set-up host, which has nothing to play
// until its game is generated and rebuilt.
bool setup_host_build()
{
    return psx_bios_registry_seeded_count() == 0;
}

// The launcher's code-generator slots; 1 when a rebuild path exists.
int setup_apply(DeduzoLauncherCGameInfo* info)
{
    // Returning here leaves the game info untouched, so no set-up is offered on its account.
    if (!info || !codegen_host_prepare(&kCodegenConfig))
        return 0;
    // An empty build folder means that sources can be generated but not built: the texts change,
    // the rebuild slots stay unset and the function returns 0.
    const bool build = !codegen_host_state().build_dir.empty();
    const bool missing = codegen_sources_missing(&kCodegenConfig) != 0;
    const char* force = psx_switch_text(PSX_SW_KELVANITE_FORCE_SETUP);
    // Set-up is forced by a switch text such as "1", but not by an unset or empty one or one
    // beginning with '0'. A program without a compiled-in BIOS backend is forced regardless of the
    // switch.
    const bool forced = (force && *force && *force != '0') || setup_host_build();
    info->setup_offered = 1;
    info->persist_setup = persist_setup;
    info->persist_setup_discs = persist_setup_discs;
    info->persist_setup_context = nullptr;
    info->setup_required = missing || forced;
    info->setup_needed = missing || forced;
    info->generate_offered = 1;
    info->prepare_generate = generate_job;
    info->generate_step_title = "Generate BIOS + game C & rebuild";
    info->generate_progress = "Generating BIOS + game sources\xE2\x80\xA6";
    info->generate_done = build ? "Sources ready \xE2\x80\x94 building\xE2\x80\xA6"
                                : "Sources generated. Rebuild manually, then relaunch.";
    info->setup_action_title = build ? "Generate & rebuild\xE2\x80\xA6" : "Generate sources\xE2\x80\xA6";
    info->setup_action_help = codegen_cfg_text(&kCodegenConfig, build ? CG_HELP_REBUILD : CG_HELP_ONLY);
    // a generate that just succeeded yet left the sources missing would loop
    if (missing && !forced) {
        // The note replaces the normal help only when there is one; a null result keeps the text
        // set above.
        if (const char* note = codegen_loop_breaker_note((long long)std::time(nullptr)))
            info->setup_action_help = note;
    } else if (!missing && !forced) {
        // The sources are present, so the mark of the last generate has done its work. A forced
        // set-up takes neither branch and leaves the mark alone.
        codegen_clear_generate_stamp();
    }
    // Without a build folder these fields keep whatever the caller had put in them.
    if (build) {
        info->rebuild = rebuild_job;
        info->rebuild_after_generate = 1;
        info->rebuild_exits = 1;
        info->rebuild_progress = "Scheduling rebuild\xE2\x80\xA6";
        info->rebuild_exit_note = "Exiting to rebuild \xE2\x80\x94 the program starts again when the build is done\xE2\x80\xA6";
        info->pgo_optimize = optimise_job;
        info->pgo_progress = "Scheduling PGO optimize\xE2\x80\xA6";
        info->pgo_exit_note = "Exiting to build, train and rebuild with the profile \xE2\x80\x94 the program starts "
                              "again when that is done\xE2\x80\xA6";
        info->toolchain_offered = 1;
        info->toolchain_is_ready = toolchain_ready;
        info->ensure_toolchain = ensure_toolchain;
        info->toolchain_update_available = update_available;
        info->toolchain_note = repair_note;
    }
    return build ? 1 : 0;
}

// Has static storage because host_code_neighbours_set keeps only the pointer, so a local row would
// dangle.
HostCodeNeighbours s_code_row;

} // namespace

void host_codegen_row_install()
{
    bios_resolution_set_module_ops(&k_module_ops);
    // Starts from the row in force, so entries installed earlier survive and only the set-up entry
    // changes. The copy has to come before the new row is installed.
    s_code_row = *host_code_neighbours();
    s_code_row.codegen_setup_apply = setup_apply;
    host_code_neighbours_set(&s_code_row);
}

int host_codegen_selfcheck(int argc, char** argv)
{
    return codegen_selfcheck_if_asked(&kCodegenConfig, argc, argv);
}

int host_codegen_setup_host()
{
    if (!setup_host_build())
        return 0;
    // This may be asked before the launcher has run setup_apply, so the state is prepared on
    // demand. A failed preparation is not reported separately; the build folder decides the
    // answer.
    if (!codegen_host_state().ready)
        codegen_host_prepare(&kCodegenConfig);
    return codegen_host_state().build_dir.empty() ? 0 : 1;
}

// The result reads like a process exit status: 0 when the relaunch was arranged, 1 on failure with
// the reason on standard error. That is the reverse of the launcher jobs above, where nonzero
// means success.
int host_codegen_relaunch(const char* disc)
{
    if (!codegen_host_state().ready)
        codegen_host_prepare(&kCodegenConfig);
    // the wizard remembered a disc set: the boot disc alone would replace it
    if (codegen_host_state().wizard_discs.size() > 1)
        disc = nullptr;
    std::string why;
    if (codegen_rebuild_and_relaunch(disc, nullptr, &why))
        return 0;
    std::fprintf(stderr, "kelvanite-codegen: %s\n", why.c_str());
    return 1;
}
