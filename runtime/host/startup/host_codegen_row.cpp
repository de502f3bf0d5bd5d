// The BIOS module builder's row for start-up and the launcher; the code
// generator host's launcher jobs, its setup self-check and the relaunch
// after a generate or rebuild.
#include "host/startup/host_codegen_row.h"

#include <cstdio>
#include <string>

#include "codegen/codegen_generate.h"
#include "codegen/codegen_host.h"
#include "codegen/codegen_toolchain.h"
#include "codegen/psx_bios_module.h"
#include "host/startup/bios_resolution.h"
#include "host/startup/host_code_neighbours.h"

namespace {

const BiosModuleOps k_module_ops = {
    psx_bios_module_supported,
    psx_bios_module_is_cached,
    psx_bios_module_acquire,
    psx_bios_module_set_progress,
};

int job_result(int ok, const std::string& why, char* error, size_t size)
{
    if (!ok && error && size)
        std::snprintf(error, size, "%s", why.c_str());
    return ok;
}

int generate_job(void*, DeduzoLauncherCProgressFn progress, void* ctx, char* error, size_t size)
{
    std::string why;
    const std::string disc = codegen_host_state().disc;
    return job_result(codegen_generate(disc.c_str(), progress, ctx, &why), why, error, size);
}

int rebuild_job(void*, DeduzoLauncherCProgressFn progress, void* ctx, char* error, size_t size)
{
    std::string why;
    return job_result(codegen_schedule_rebuild(progress, ctx, &why), why, error, size);
}

int toolchain_job(void*, DeduzoLauncherCProgressFn, void*, char* error, size_t size)
{
    return job_result(codegen_toolchain_ready(),
                      "No portable toolchain found. Enable automatic download, pick a cmake-clang-v1 zip, or set "
                      "VORLEN_TOOLCHAIN_DIR.",
                      error, size);
}

// The launcher's code-generator jobs; 1 when a rebuild path exists.
int setup_apply(DeduzoLauncherCGameInfo* info)
{
    if (!info || !codegen_host_prepare(&kCodegenConfig))
        return 0;
    info->codegen.user = nullptr;
    info->codegen.generate = generate_job;
    const bool build = !codegen_host_state().build_dir.empty();
    info->codegen.rebuild = build ? rebuild_job : nullptr;
    info->codegen.ensure_toolchain = build ? toolchain_job : nullptr;
    info->codegen.regenerate_bios = nullptr;
    return build ? 1 : 0;
}

HostCodeNeighbours s_code_row;

} // namespace

void host_codegen_row_install()
{
    bios_resolution_set_module_ops(&k_module_ops);
    s_code_row = *host_code_neighbours();
    s_code_row.codegen_setup_apply = setup_apply;
    host_code_neighbours_set(&s_code_row);
}

int host_codegen_selfcheck(int argc, char** argv)
{
    return codegen_selfcheck_if_asked(&kCodegenConfig, argc, argv);
}

int host_codegen_relaunch(const char* disc)
{
    if (!codegen_host_state().ready)
        codegen_host_prepare(&kCodegenConfig);
    std::string why;
    if (codegen_rebuild_and_relaunch(disc, nullptr, &why))
        return 0;
    std::fprintf(stderr, "kelvanite-codegen: %s\n", why.c_str());
    return 1;
}
