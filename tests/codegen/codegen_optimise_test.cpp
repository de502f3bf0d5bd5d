// The optimise job end to end on a small CMake project built with the
// system's cmake and gcc: scheduled like a rebuild, then at the relaunch
// an instrumented build, a training run on the disc that writes the
// profile, a build with it, and the program started with "--launcher".
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "codegen/codegen_generate.h"
#include "codegen/codegen_host.h"
#include "codegen/codegen_optimise.h"
#include "platform/psx_process.h"
#include "support/switches.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program logs its arguments and PSX_FRAME_LIMIT; with
// PGO_PROBE_QUICK_EXIT it leaves without writing a profile.
const char kMain[] = R"(#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
static int work(int n) { int s = 0; for (int i = 0; i < n; i++) s += i % 7 ? i : -i; return s; }
int main(int argc, char** argv)
{
    FILE* f = fopen(LOG, "a");
    for (int i = 1; i < argc; i++) fprintf(f, "%s ", argv[i]);
    const char* frames = getenv("PSX_FRAME_LIMIT");
    fprintf(f, "frames=%s\n", frames ? frames : "");
    fclose(f);
    if (getenv("PGO_PROBE_QUICK_EXIT")) _exit(0);
    return work(frames ? atoi(frames) : 0) == 12345;
}
)";

struct Optimise : ::testing::Test {
    void SetUp() override
    {
        here = fs::current_path();
        fs::current_path(dir.path());
        psxtest::set_switch("XDG_DATA_HOME", (dir.path() / "data").c_str());
        psxtest::set_switch("HOME", nullptr);
        psxtest::set_switch("KELVANITE_TOOLCHAIN_DIR", nullptr);
        const fs::path proj = dir.path() / "proj";
        write(proj / "main.c", kMain);
        // a build tool, instrumented too, runs during the build as our
        // generator does
        write(proj / "tool.c", "#include <stdio.h>\nint main(void) { puts(\"int gen(void) { return 1; }\"); return 0; }\n");
        write(proj / "CMakeLists.txt",
              "cmake_minimum_required(VERSION 3.16)\nproject(pgo_probe C CXX)\ninclude(" PSX_SOURCE_DIR
              "/cmake/PsxProfileGuided.cmake)\nadd_executable(tool tool.c)\n"
              "add_custom_command(OUTPUT gen.c COMMAND tool > gen.c DEPENDS tool)\n"
              "add_executable(kelvanite main.c ${CMAKE_BINARY_DIR}/gen.c)\n"
              "set_target_properties(kelvanite PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)\n"
              "target_compile_definitions(kelvanite PRIVATE LOG=\"" +
                  log().string() + "\")\n");
        // what the host takes for generated sources
        write(proj / "generated/demo_game/demo_dispatch.cpp", "");
        write(proj / "generated/openbios/OpenBIOS_full.cpp", "");
        write(proj / "generated/openbios/OpenBIOS_dispatch.cpp",
              "x\nextern const PsxBiosBackend OpenBIOS_psx_bios_backend = {\n");
        write(disc(), "disc");
        const std::string cmake = psx_find_program("cmake");
        ASSERT_FALSE(cmake.empty());
        long pid = 0;
        int code = -1;
        ASSERT_EQ(psx_process_spawn(cmake, {"-S", proj.string(), "-B", build().string(), "-G", "Ninja"}, &pid, nullptr), 1);
        ASSERT_EQ(psx_process_wait(pid, &code), 1);
        ASSERT_EQ(code, 0);

        codegen_host_reset();
        CodegenHostState& st = codegen_host_state();
        st.cfg = &kCodegenConfig;
        st.ready = 1;
        st.project_root = proj.string();
        st.build_dir = build().string();
        st.exe_path = (build() / "bin/kelvanite").string();
    }
    void TearDown() override
    {
        codegen_host_reset();
        unsetenv("PGO_PROBE_QUICK_EXIT");
        fs::current_path(here);
    }
    fs::path build() const { return dir.path() / "build"; }
    fs::path log() const { return dir.path() / "runs.log"; }
    fs::path disc() const { return dir.path() / "game.cue"; }
    fs::path here;
    psxtest::TempDir dir{"codegen_pgo"};
};

TEST_F(Optimise, TrainsOnTheDiscAndBuildsWithTheProfile)
{
    std::string error;
    ASSERT_EQ(codegen_schedule_optimise(disc().c_str(), nullptr, nullptr, &error), 1) << error;
    EXPECT_EQ(codegen_rebuild_scheduled(), 1);
    long pid = 0;
    ASSERT_EQ(codegen_rebuild_and_relaunch(disc().c_str(), &pid, &error), 1) << error;
    int code = -1;
    ASSERT_EQ(psx_process_wait(pid, &code), 1);
    EXPECT_EQ(code, 0);

    // one training run, headless on the disc for the fixed frame count with
    // cards in a folder of its own, then the relaunch
    const std::string runs = read(log());
    const size_t cut = runs.find('\n');
    ASSERT_NE(cut, std::string::npos) << runs;
    const std::string train = runs.substr(0, cut);
    EXPECT_EQ(train.rfind("--headless --no-launcher --disc " + disc().string() + " --memcard-dir ", 0), 0u) << train;
    EXPECT_NE(train.find(" frames=" + std::to_string(kCodegenTrainFrames)), std::string::npos) << train;
    EXPECT_EQ(runs.substr(cut + 1), "--launcher frames=\n");

    int profiles = 0;
    for (const auto& e : fs::recursive_directory_iterator(build() / "pgo"))
        profiles += e.path().extension() == ".gcda";
    EXPECT_GT(profiles, 0);
    EXPECT_NE(read(build() / "CMakeCache.txt").find("PSX_PGO:STRING=use"), std::string::npos);
    EXPECT_NE(read(build() / "build.ninja").find("-fprofile-use=" + (build() / "pgo").string()), std::string::npos);
    EXPECT_EQ(read(build() / "build.ninja").find("-fprofile-generate"), std::string::npos);

    // a later plain rebuild of changed code still builds on the old profile
    std::string text = read(dir.path() / "proj/main.c");
    text.replace(text.find("s += i % 7 ? i : -i;"), 20, "{ if (i > 9) s ^= i; s += i % 7 ? i : -i; while (s > 99) s /= 3; }");
    write(dir.path() / "proj/main.c", text);
    ASSERT_EQ(psx_process_spawn(psx_find_program("cmake"), {"--build", build().string()}, &pid, nullptr), 1);
    ASSERT_EQ(psx_process_wait(pid, &code), 1);
    EXPECT_EQ(code, 0);
}

TEST_F(Optimise, ATrainingRunWithoutAProfileFails)
{
    setenv("PGO_PROBE_QUICK_EXIT", "1", 1);
    std::string error;
    ASSERT_EQ(codegen_schedule_optimise(disc().c_str(), nullptr, nullptr, &error), 1) << error;
    long pid = 0;
    const int started = codegen_rebuild_and_relaunch(disc().c_str(), &pid, &error);
    int code = -1;
    // a program started by mistake ends before the scratch folder goes
    if (started)
        psx_process_wait(pid, &code);
    EXPECT_EQ(started, 0);
    EXPECT_EQ(error, "The training run left no profile (exit 0).");
    // nothing was started after the failed training
    EXPECT_EQ(read(log()).find("--launcher"), std::string::npos);
}

TEST_F(Optimise, SchedulingRefusals)
{
    std::string error;
    EXPECT_EQ(codegen_schedule_optimise(nullptr, nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, "Select a playable disc image before optimizing FMV.");
    EXPECT_EQ(codegen_schedule_optimise((dir.path() / "gone.cue").c_str(), nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, "Select a playable disc image before optimizing FMV.");
    fs::remove(dir.path() / "proj/generated/demo_game/demo_dispatch.cpp");
    EXPECT_EQ(codegen_schedule_optimise(disc().c_str(), nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, "Generated game C is missing \xE2\x80\x94 finish Generate & rebuild in the setup wizard first.");
    codegen_host_state().build_dir.clear();
    EXPECT_EQ(codegen_schedule_optimise(disc().c_str(), nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, "CMake build environment is not available.");
    EXPECT_EQ(codegen_rebuild_scheduled(), 0);
}

} // namespace
