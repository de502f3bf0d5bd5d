// The profile-guided rebuild.
#include "codegen/codegen_optimise.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "codegen/codegen_host.h"
#include "codegen/codegen_job_support.h"
#include "codegen/codegen_toolchain_install.h"
#include "config/host_paths.h"
#include "platform/psx_dirs.h"
#include "platform/psx_files.h"
#include "platform/psx_process.h"

namespace fs = std::filesystem;
using KelvaniteV4::path_from_utf8;
using KelvaniteV4::path_utf8;

// Runs a profile-guided rebuild in two halves that meet only in the host's state record. The first
// half checks that a build is possible, then leaves the disc path and two flags there; the second
// reads that path back along with the cmake, build folder and executable. The second half builds
// instrumented, plays the disc, counts the profile files left behind and builds again with them.
// Its builds and the training run are child processes run one after another, and a failed build or
// a run without profiles ends the job with a sentence for the caller.
const int kCodegenTrainFrames = 1800;

namespace {

bool is_file(const std::string& p)
{
    return !p.empty() && psx_path_is_file(p.c_str()) == 1;
}

// Runs argv with its output passed on to standard error; the exit code,
// -1 when it did not start.
int run_shown(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& env_extra)
{
    PsxChildSpec spec;
    spec.argv = argv;
    spec.cwd = cwd;
    spec.lower_priority = false;
    spec.env = psx_environment_copy();
    // Each entry is "NAME=value", cut at its first '=' so that the value may hold more of them:
    // "PSX_FRAME_LIMIT=1800" sets PSX_FRAME_LIMIT to "1800".
    for (const std::string& e : env_extra) {
        const size_t eq = e.find('=');
        psx_env_list_set(spec.env, e.substr(0, eq), e.substr(eq + 1));
    }
    PsxChild child;
    if (!psx_child_start(spec, &child, nullptr))
        return -1;
    char buf[4096];
    long n;
    // The output is drained to its end before the wait; a child whose output nobody reads could
    // block on it and not exit.
    while ((n = psx_child_read(&child, buf, sizeof buf)) > 0)
        std::fwrite(buf, 1, size_t(n), stderr);
    psx_child_close_output(&child);
    int code = -1;
    return psx_child_wait(&child, &code) ? code : -1;
}

int count_profiles(const fs::path& dir)
{
    int n = 0;
    std::error_code ec;
    // With the error_code forms a folder that does not exist gives 0 instead of an exception,
    // which the caller treats as no profile at all.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".gcda")
            n++;
    return n;
}

} // namespace

int codegen_schedule_optimise(const char* disc, CodegenProgressFn progress, void* context, std::string* error)
{
    CodegenHostState& st = codegen_host_state();
    // Cleared before the checks, so a refused request also withdraws a rebuild scheduled earlier.
    st.rebuild_scheduled = 0;
    st.optimise = 0;
    if (!st.ready || st.build_dir.empty())
        return codegen_fail(error, "CMake build environment is not available.");
    if (st.cfg && !st.project_root.empty() && codegen_sources_missing(st.cfg))
        return codegen_fail(error, "Generated game C is missing \xE2\x80\x94 finish Generate & rebuild in the setup wizard first.");
    if (!disc || !*disc || !is_file(disc))
        return codegen_fail(error, "Select a playable disc image before optimizing FMV.");
    if (st.project_root.empty())
        return codegen_fail(error, "Project root is not available.");
    if (!codegen_ensure_toolchain(1, nullptr, progress, context, error))
        return 0;
    codegen_report(progress, context, 0.40f, "Scheduling PGO optimize after exit\xE2\x80\xA6");
    std::error_code ec;
    // The training run starts in a scratch folder, where a relative disc path would lead
    // elsewhere. If the path cannot be made absolute, the caller's text is kept.
    const fs::path abs = fs::absolute(path_from_utf8(disc), ec);
    st.train_disc = ec ? std::string(disc) : path_utf8(abs.lexically_normal());
    st.rebuild_scheduled = 1;
    st.optimise = 1;
    codegen_report(progress, context, 1.0f, "Exiting so the program can run PGO train + rebuild\xE2\x80\xA6");
    return 1;
}

int codegen_optimise_build(std::string* error)
{
    CodegenHostState& st = codegen_host_state();
    const std::string target = codegen_cfg_text(st.cfg, CG_CMAKE_TARGET);
    const std::string profile = codegen_join(st.build_dir, "pgo");
    // counts of an older program would not match this one's code
    std::error_code ec;
    fs::remove_all(path_from_utf8(profile), ec);
    // Used for both builds: only the PSX_PGO value configured before each one differs.
    const std::vector<std::string> build = {st.cmake, "--build", st.build_dir, "--target", target};
    std::fprintf(stderr, "kelvanite-codegen: PGO optimize: instrumented build of %s\n", target.c_str());
    // Handing cmake the build folder configures that existing tree again, keeping its other cached
    // settings, so it must have been configured before.
    int code = run_shown({st.cmake, "-DPSX_PGO=generate", "-DPSX_PGO_DIR=" + profile, st.build_dir}, "", {});
    if (code == 0)
        code = run_shown(build, "", {});
    if (code != 0)
        return codegen_fail(error, "The instrumented build failed (exit " + std::to_string(code) +
                               "). Fix the errors above, then rebuild manually.");
    if (!is_file(st.exe_path))
        return codegen_fail(error, "Build finished but the game executable is missing: " + st.exe_path);

    // only the training run's counts: the build's own tools (instrumented
    // too) leave theirs while they run. Its cards, settings and reports
    // stay in a folder of its own.
    fs::remove_all(path_from_utf8(profile), ec);
    std::fprintf(stderr, "kelvanite-codegen: PGO optimize: training on %s (%d frames)\n", st.train_disc.c_str(),
                 kCodegenTrainFrames);
    // Lives until the function returns, so its destructor removes the folder on the failure paths
    // too.
    CodegenScratchDir scratch;
    if (!scratch.make("kelvanite-train-"))
        return codegen_fail(error, "Cannot create a private folder for the training run.");
    code = run_shown({st.exe_path, "--headless", "--no-launcher", "--disc", st.train_disc, "--memcard-dir",
                      path_utf8(scratch.path)},
                     path_utf8(scratch.path), {"PSX_FRAME_LIMIT=" + std::to_string(kCodegenTrainFrames)});
    // The files decide, not the exit code: a run that ends with code 1 but leaves profiles is
    // accepted, while one that ends with 0 and leaves none is a failure.
    const int profiles = count_profiles(path_from_utf8(profile));
    if (profiles == 0)
        return codegen_fail(error, "The training run left no profile (exit " + std::to_string(code) + ").");
    std::fprintf(stderr, "kelvanite-codegen: PGO optimize: %d profiles; building with them\n", profiles);

    // Reads the folder the training run has just filled, so nothing may clear it between the count
    // and this build.
    code = run_shown({st.cmake, "-DPSX_PGO=use", "-DPSX_PGO_DIR=" + profile, st.build_dir}, "", {});
    if (code == 0)
        code = run_shown(build, "", {});
    if (code != 0)
        return codegen_fail(error, "The optimised build failed (exit " + std::to_string(code) +
                               "). Fix the errors above, then rebuild manually.");
    return 1;
}
