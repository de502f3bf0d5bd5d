// The launcher's code-generator slots as the host fills them: the toolchain
// step installs a picked ZIP through the record's callback, the update
// check and the repair note answer through theirs, and the optimise job
// refuses without a disc, on a scratch project; sources that are there
// end the last generate's stamp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codegen/codegen_host.h"
#include "deduzo_launcher_c.h"
#include "host/startup/host_code_neighbours.h"
#include "host/startup/host_codegen_row.h"
#include "mods/zip_writer.h"
#include "psx_dispatch.h"
#include "support/switches.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A compiled-in backend, so this is not the set-up host (which always
// forces the set-up).
void no_dispatch(CPUState*, uint32_t) {}
void no_dispatch_call(CPUState*, uint32_t, uint32_t) {}
const PsxBiosImage kImage = {0, 0, 0, 0, 0, 524288, 0x12345678u, 0, "", "BUILTIN", 1};
// The dispatch functions do nothing because no BIOS code runs here; being registered is what
// counts. It lives at namespace scope, so the registered pointer stays valid after the test body
// ends.
const PsxBiosBackend kBuiltin = {&kImage, no_dispatch, no_dispatch_call, nullptr, 0, nullptr, 0};

// Builds a scratch project, has the host fill the launcher's info record, then calls the slots as
// a launcher would. The steps depend on each other: the toolchain installed from the ZIP is the
// one that the ready check, the repair note and the update check report on afterwards.
TEST(HostCodegenRow, LauncherSlotsReachTheToolchainStepAndTheOptimiseJob)
{
    ASSERT_EQ(psx_bios_register_builtin(&kBuiltin), 1);
    psxtest::TempDir dir{"host_codegen_row"};
    const fs::path root = dir.path() / "project";
    write(root / "bin/game.toml", "[game]\n");
    write(root / "tools/psx_codegen", "");
    write(root / "CMakeCache.txt", "");
    write(root / "generated/demo_game/demo_dispatch.cpp", "");
    write(root / "generated/openbios/OpenBIOS_full.cpp", "");
    write(root / "generated/openbios/OpenBIOS_dispatch.cpp",
          "x\nextern const PsxBiosBackend OpenBIOS_psx_bios_backend = {\n");
    // Copied into a string, because the pointer from getenv may stop being valid once the
    // environment changes.
    const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    codegen_host_reset();
    psxtest::set_switch("KELVANITE_PROJECT_ROOT", root.c_str());
    psxtest::set_switch("KELVANITE_TOOLCHAIN_DIR", nullptr);
    // With HOME unset and XDG_DATA_HOME in the scratch folder, the toolchain is installed below
    // data/ there and not in the user's own files.
    psxtest::set_switch("HOME", nullptr);
    psxtest::set_switch("XDG_DATA_HOME", (dir.path() / "data").c_str());
    psxtest::set_switch("KELVANITE_TOOLCHAIN_REPO", "o/r");
    psxtest::set_switch("KELVANITE_TOOLCHAIN_API", ("file://" + (dir.path() / "api").string()).c_str());
    write(dir.path() / "api/repos/o/r/releases/latest", "{\"tag_name\": \"v1.0.30\"}");

    // a generate's stamp goes once its sources are found
    write(root / ".kelvanite_last_generate", "1800000000\n");
    host_codegen_row_install();
    DeduzoLauncherCGameInfo info{};
    ASSERT_EQ(host_code_neighbours()->codegen_setup_apply(&info), 1);
    EXPECT_EQ(info.setup_required, 0);
    EXPECT_FALSE(fs::exists(root / ".kelvanite_last_generate"));
    // Ends the test if a slot is empty, since each of them is called through its pointer further
    // down.
    ASSERT_TRUE(info.ensure_toolchain && info.toolchain_is_ready && info.toolchain_update_available &&
                info.toolchain_note && info.pgo_optimize);

    const std::string ok = "#!/bin/sh\nexit 0\n";
    const std::string cc = "#!/bin/sh\nwhile [ $# -gt 0 ]; do [ \"$1\" = -o ] && : > \"$2\"; shift; done\n";
    // Mode 0100755 is a regular file with execute permission, which the scripts need in order to
    // run. The outer pack/ folder is dropped on install, and the version in the JSON file names
    // the target folder, 1.0.20.
    const std::string zip = ziptest::zip({{"pack/bin/cmake", ok, true, false, 0, 0100755},
                                          {"pack/bin/clang", cc, true, false, 0, 0100755},
                                          {"pack/bin/ld.lld", ok, true, false, 0, 0100755},
                                          {"pack/vorlen-toolchain.json", "{\"version\": \"1.0.20\"}"}});
    write(dir.path() / "pack.zip", zip);
    std::vector<std::string> steps;
    // Captures nothing, so that it converts to a plain function pointer; the vector reaches it
    // through the job argument.
    auto progress = [](void* job, float, const char* text) { static_cast<std::vector<std::string>*>(job)->push_back(text); };
    char message[256] = "";
    // an update: the picked ZIP even though the system's toolchain is usable
    ASSERT_EQ(info.ensure_toolchain(2, (dir.path() / "pack.zip").c_str(), message, sizeof message, progress, &steps), 1)
        << message;
    EXPECT_EQ(steps.front(), "Preparing toolchain update\xE2\x80\xA6");
    EXPECT_TRUE(fs::exists(dir.path() / "data/vorlen/toolchains/cmake-clang-v1/1.0.20/bin/cmake"));
    EXPECT_EQ(info.toolchain_is_ready(), 1);
    EXPECT_EQ(info.toolchain_note(), nullptr);
    char current[64], latest[64];
    // The installed 1.0.20 is older than the released v1.0.30. The leading v does not disturb the
    // comparison and is kept in the returned text.
    EXPECT_EQ(info.toolchain_update_available(current, sizeof current, latest, sizeof latest), 1);
    EXPECT_STREQ(current, "1.0.20");
    EXPECT_STREQ(latest, "v1.0.30");

    char out[512] = "";
    EXPECT_EQ(info.pgo_optimize("", out, sizeof out, message, sizeof message, nullptr, nullptr), 0);
    EXPECT_STREQ(message, "Select a playable disc image before optimizing FMV.");

    codegen_host_reset();
    for (const char* s : {"KELVANITE_PROJECT_ROOT", "XDG_DATA_HOME", "KELVANITE_TOOLCHAIN_REPO", "KELVANITE_TOOLCHAIN_API"})
        psxtest::set_switch(s, nullptr);
    // The environment belongs to the whole process, so PATH and the toolchain variables are put
    // back or removed for the tests that follow.
    setenv("PATH", saved_path.c_str(), 1);
    for (const char* n : {"CMAKE_PREFIX_PATH", "VORLEN_TOOLCHAIN_DIR", "KELVANITE_TOOLCHAIN_DIR", "ZLIB_ROOT"})
        unsetenv(n);
}

} // namespace
