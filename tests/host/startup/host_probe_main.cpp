// Test helper: the start-up services run from a copy of this program placed
// in a scratch package folder, so that "beside the executable" is a folder
// the test owns. Like the game host it runs the regional front end first;
// then the first word picks what to run. Results are printed as "key=value"
// lines on standard output, the services' own messages go to standard error
// as in the game host.
#include "core/crc32.h"
#include "host/startup/bios_resolution.h"
#include "host/startup/bundled_bios.h"
#include "host/startup/disc_resolution.h"
#include "host/startup/regional_front_end.h"
#include "host/startup/runtime_paths.h"
#include "host/startup/session_flags.h"
#include "config/host_paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using KelvaniteV4::path_utf8;

std::string str(const std::filesystem::path& p)
{
    return path_utf8(p);
}

// A file that cannot be opened is not an error here: it reads as no bytes and gives the CRC of
// empty input.
uint32_t file_crc(const char* path)
{
    std::ifstream f(path, std::ios::binary);
    const std::string all(std::istreambuf_iterator<char>(f), {});
    return crc32_compute(all.data(), all.size());
}

// Fake retail backends (images only: they are activated, never run).
PsxBiosImage s_images[4];
// Static storage, because registered backends are kept by pointer. Slots are handed out once and
// not reused, so one run has room for four fakes.
PsxBiosBackend s_backends[4];
int s_fakes;

// Image and backend share an index, and the backend points at its image. The size is set to a full
// BIOS whatever the source file's length. The caller does the registering.
const PsxBiosBackend* fake_backend(uint32_t crc, const char* id)
{
    PsxBiosImage& img = s_images[s_fakes];
    img = PsxBiosImage{};
    img.size = kBiosImageBytes;
    img.crc32 = crc;
    img.image_id = id;
    img.bundled = 0;
    s_backends[s_fakes] = PsxBiosBackend{&img, nullptr, nullptr, nullptr, 0, nullptr, 0};
    return &s_backends[s_fakes++];
}

// The module builder as tests want it: "ok" builds, "fail" cannot.
bool s_module_builds;
int fake_supported(const char* root)
{
    return root && *root;
}
// Reports that no module is cached, so a backend has to come through fake_acquire.
int fake_cached(const char*, const char*)
{
    return 0;
}
// Prints its line before deciding the outcome, so a test sees the request and its build flag even
// when the build fails. Failure fills err and returns null; success registers the backend as well
// as returning it.
const PsxBiosBackend* fake_acquire(const char* bios, const char* root, int build, char* err, size_t cap)
{
    std::printf("acquire=%s build=%d\n", bios, build);
    if (!s_module_builds) {
        std::snprintf(err, cap, "builder exploded");
        return nullptr;
    }
    const uint32_t crc = file_crc(bios);
    // The length given is the constant, so the file's CRC decides the match. An image not in the
    // table gets the ID "?".
    const PsxKnownBiosImage* k = psx_known_bios_image(crc, kBiosImageBytes);
    const PsxBiosBackend* b = fake_backend(crc, k ? k->id : "?");
    psx_bios_register(b);
    return b;
}
const BiosModuleOps k_fake_modules = {fake_supported, fake_cached, fake_acquire, nullptr};

// Options take effect in the order given and before the BIOS is resolved. An option missing its
// value is ignored, as is an unknown word.
int bios_command(int argc, char** argv, int i)
{
    const char* cli = nullptr;
    bool explicit_cli = false;
    bool decisive = false;
    for (; i < argc; i++) {
        if (!std::strcmp(argv[i], "--cli") && i + 1 < argc) {
            cli = argv[++i];
        } else if (!std::strcmp(argv[i], "--explicit")) {
            explicit_cli = true;
        } else if (!std::strcmp(argv[i], "--decisive")) {
            // A decisive choice is also an explicit one, so this sets both.
            explicit_cli = decisive = true;
        } else if (!std::strcmp(argv[i], "--no-openbios")) {
            bios_resolution_set_openbios_allowed(false);
        } else if (!std::strcmp(argv[i], "--retail") && i + 1 < argc) {
            // The fake takes its CRC from the file itself, so that same file is what the backend
            // is registered for.
            psx_bios_register(fake_backend(file_crc(argv[i + 1]), "SCPH-1001"));
            i++;
        } else if (!std::strcmp(argv[i], "--module") && i + 1 < argc) {
            s_module_builds = !std::strcmp(argv[++i], "ok");
            bios_resolution_set_module_ops(&k_fake_modules);
        } else if (!std::strcmp(argv[i], "--game-name") && i + 1 < argc) {
            bios_resolution_set_game_name(argv[++i]);
        }
    }
    const std::filesystem::path p = resolve_bios_for_runtime(cli, argv[0], explicit_cli, decisive);
    // Either the active backend or its ID may be null; both print as an empty value, as %s must
    // not be given null.
    const char* active = psx_bios_active && psx_bios_active->image->image_id
                             ? psx_bios_active->image->image_id
                             : "";
    std::printf("bios=%s\nactive=%s\naccepted=%s\n", str(p).c_str(), active,
                bios_accepted_images().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Line buffering sends each result out as its line ends, even when stdout is a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    psx_register_bundled_bios(); // the setup-host variant has none
    // -1 means start-up goes on; any other value is the exit code. The bundled BIOS is registered
    // beforehand, and the commands below run only after this has let them through.
    const int regional = KelvaniteV4::regional::startup(argc, argv);
    if (regional != -1)
        return regional;
    // A command with too few words fails its test below and falls through to the "continue"
    // output, as an unknown one does.
    const std::string cmd = argc > 1 ? argv[1] : "";
    g_headless = 1; // never wait for a player
    if (cmd == "exe-dir") {
        std::printf("exe_dir=%s\n", str(exe_dir_from_argv(argv[0])).c_str());
        return 0;
    }
    if (cmd == "runtime-path" && argc > 2) {
        std::printf("path=%s\n", str(resolve_existing_runtime_path(argv[2], argv[0])).c_str());
        return 0;
    }
    if (cmd == "read-cached" && argc > 2) {
        std::printf("path=%s\n", str(read_cached_path(argv[0], argv[2])).c_str());
        return 0;
    }
    // Prints nothing on success; the effect is seen in the file or through read-cached.
    if (cmd == "write-cached" && argc > 3) {
        write_cached_path(argv[0], argv[2], KelvaniteV4::path_from_utf8(argv[3]));
        return 0;
    }
    if (cmd == "bios-path" && argc > 2) {
        std::printf("path=%s\n", str(resolve_bios_path(argv[2], argv[0])).c_str());
        return 0;
    }
    if (cmd == "bios")
        return bios_command(argc, argv, 2);
    if (cmd == "discover-bios") {
        // Registration comes before the search, so discovery already knows the fake's CRC.
        if (argc > 3 && !std::strcmp(argv[2], "--retail"))
            psx_bios_register(fake_backend(file_crc(argv[3]), "SCPH-1001"));
        std::printf("found=%s\n", str(discover_retail_bios_near(argv[0])).c_str());
        return 0;
    }
    if (cmd == "disc") {
        std::string configured, serial;
        const char* cli = nullptr;
        // Words are read in pairs: an unknown option is skipped with its value, and a last word
        // without a partner is ignored.
        for (int i = 2; i + 1 < argc; i += 2) {
            if (!std::strcmp(argv[i], "--cli"))
                cli = argv[i + 1];
            else if (!std::strcmp(argv[i], "--configured"))
                configured = argv[i + 1];
            else if (!std::strcmp(argv[i], "--serial"))
                serial = argv[i + 1];
        }
        const std::filesystem::path p = resolve_disc_for_runtime(KelvaniteV4::path_from_utf8(configured), cli,
                                                                 serial, argv[0]);
        // A refusal shows as an empty value, not in the exit status, which stays 0.
        std::printf("disc=%s\n", str(p).c_str());
        return 0;
    }
    if (cmd == "pick" && argc > 2) {
        // The pick comes first, so a handoff asked for in the same run follows that choice.
        std::printf("picked=%d\n", KelvaniteV4::regional::picked(argv[2]));
        if (argc > 3 && !std::strcmp(argv[3], "handoff"))
            std::printf("handoff=%d\n", KelvaniteV4::regional::handoff());
        return 0;
    }
    // start-up goes on in this build
    std::printf("continue selected=%s\n", KelvaniteV4::regional::selected_disc.c_str());
    // Shows the arguments as they stand after the regional front end has run, without the program
    // name.
    for (int i = 1; i < argc; i++)
        std::printf("arg=%s\n", argv[i]);
    return 0;
}
