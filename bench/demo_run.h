// One headless, unpaced run of the program on the demo disc for the
// benchmarks: its wall-clock seconds; a failed run ends the benchmark with
// its error output. KELVANITE_PROGRAM names the program.
#pragma once
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/run_program.h"

using DemoEnv = std::map<std::string, std::optional<std::string>>;

// The demo's game.toml (beside the program) with lines added at the top of
// its [video] table, written into dir under name.
inline std::filesystem::path demo_game_toml(const std::filesystem::path& dir, const std::string& name,
                                            const std::string& video_lines)
{
    const std::filesystem::path src = std::filesystem::path(KELVANITE_PROGRAM).parent_path() / "game.toml";
    std::ifstream in(src, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find("[video]\n");
    if (at == std::string::npos) text += "\n[video]\n" + video_lines;
    else text.insert(at + 8, video_lines);
    const std::filesystem::path out = dir / name;
    std::ofstream(out, std::ios::binary) << text;
    return out;
}

// args replace "--headless" (another front end, a game.toml of the bench's own).
inline double demo_run_seconds(const char* bench, const std::filesystem::path& dir, long frames, bool interp,
                               DemoEnv env = {}, std::vector<std::string> args = {"--headless"})
{
    env["PSX_FRAME_LIMIT"] = std::to_string(frames);
    env["PSX_FORCE_INTERP"] = interp ? std::optional<std::string>("1") : std::nullopt;
    args.push_back("--memcard-dir");
    args.push_back(dir.string());
    const auto t0 = std::chrono::steady_clock::now();
    const psxtest::ProgramRun r = psxtest::run_program(KELVANITE_PROGRAM, args, env, dir, std::nullopt, 600);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (r.exit_code != 0) {
        std::fprintf(stderr, "%s: the run ended with %d\n%s", bench, r.exit_code, r.err.c_str());
        std::exit(1);
    }
    return s;
}
