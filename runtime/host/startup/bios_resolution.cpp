// BIOS resolution and validation at start-up.
#include "host/startup/bios_resolution.h"

#include "config/host_paths.h"
#include "core/crc32.h"
#include "host/launcher/launcher_warning.h"
#include "host/startup/runtime_paths.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using KelvaniteV4::host_absolute;
using KelvaniteV4::host_path_is_absolute;
using KelvaniteV4::path_from_utf8;
using KelvaniteV4::path_utf8;
using KelvaniteV4::resolve_bios_rom;

namespace {

int no_module_supported(const char*)
{
    return 0;
}
int no_module_cached(const char*, const char*)
{
    return 0;
}
const PsxBiosBackend* no_module_acquire(const char*, const char*, int, char* error, size_t capacity)
{
    // The message buffer is optional; snprintf cuts the text to the capacity and still terminates
    // it.
    if (error && capacity)
        std::snprintf(error, capacity, "%s", "BIOS modules cannot be built by this program");
    return nullptr;
}

const BiosModuleOps k_no_modules = {no_module_supported, no_module_cached, no_module_acquire, nullptr};
// Only the pointer is kept, so an installed table must outlive its use here.
const BiosModuleOps* s_module_ops = &k_no_modules;

// Filled by resolve_bios_for_runtime(). While it is empty the module route counts as closed, so
// validate_bios_for_launch() accepts registered backends only.
std::string s_bios_exe_dir;
const char* const s_bundled_bios_rel = "bios/openbios.bin";
std::string s_picker_game_name = "Kelvanite";
bool s_openbios_allowed = true;

bool module_path_available()
{
    // The empty test comes first, so the builder isn't asked about an empty root.
    return !s_bios_exe_dir.empty() && s_module_ops->supported(s_bios_exe_dir.c_str());
}

const char* known_id(uint32_t crc, uint64_t size)
{
    // Compared at 64 bits before the cast below narrows the size: a file of 4 GiB plus
    // kBiosImageBytes would otherwise pass as a BIOS-sized one. It also turns away the size 0 left
    // by a file that did not open.
    if (size != kBiosImageBytes)
        return nullptr;
    const PsxKnownBiosImage* k = psx_known_bios_image(crc, uint32_t(size));
    return k ? k->id : nullptr;
}

bool regular_file(const fs::path& p)
{
    // The error_code overload reports a missing or unreachable path as false instead of throwing.
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

fs::path absolute_or_same(const fs::path& p)
{
    // Falls back to the path as given, so a failed conversion still leaves the caller something to
    // open or show.
    std::error_code ec;
    fs::path abs = host_absolute(p, ec);
    return ec || abs.empty() ? p : abs;
}

void show_mismatch(uint64_t size, uint32_t crc)
{
    char head[160];
    std::snprintf(head, sizeof head,
                  "That BIOS (%llu bytes, CRC32 %08X) is not an image this build was compiled from.",
                  (unsigned long long)size, crc);
    const std::string text = std::string(head) + "\n\nThis build accepts: " + bios_accepted_images() +
                             "\n\nThe compiled-in code would execute against mismatched data and crash.";
    launcher_warning("BIOS Mismatch", text.c_str());
}

void show_setup_host()
{
    launcher_warning(
        "Setup host \xE2\x80\x94 finish Generate & rebuild",
        "This executable is the first-run setup host (no game/BIOS code linked).\n\n"
        "Use Generate & rebuild in the launcher. After that succeeds, open this same shortcut again "
        "\xE2\x80\x94 it starts the game from build-release/ (where bios/, mods/, and settings live).\n\n"
        "Or run build-release/<game>.exe directly.");
}

// The built-in image beside the executable, activated; empty after telling
// the player that it is missing or wrong.
fs::path boot_openbios(const PsxBiosBackend* bundled, const char* argv0)
{
    // The lookup hands back the name itself when nothing matches, hence the existence test.
    // Activation stands last in the chain, so an image that belongs to another backend is refused
    // before the active backend changes.
    const fs::path p = resolve_bios_path(s_bundled_bios_rel, argv0);
    if (!p.empty() && runtime_path_exists(p) && bios_backend_for_file(p, nullptr, nullptr) == bundled &&
        psx_bios_activate(bundled))
        return p;
    // A null id must not reach the string concatenation, where it would be undefined behaviour.
    const char* id = bundled->image->image_id ? bundled->image->image_id : "";
    const std::string text = std::string("This build ships its own BIOS (") + id +
                             "), but the bundled image is missing or does not match.\n\n"
                             "Expected next to the executable:\n" +
                             s_bundled_bios_rel + "\n\nReinstall or rebuild.";
    launcher_warning("Bundled BIOS Missing", text.c_str());
    return {};
}

// Leaves only with a validated image, whose backend is then active, or empty on cancel. A rejected
// choice has already shown its own message, so the picker simply opens again.
fs::path ask_for_bios(const char* argv0)
{
    const std::string& game = s_picker_game_name;
    const std::string accepted = bios_accepted_images();
    const std::string title = game + " \xE2\x80\x94 PlayStation BIOS needed";
    const std::string text =
        game + " requires a PlayStation BIOS.\n\nStep 1 of 2 \xE2\x80\x94 PlayStation BIOS\n\n"
               "In the next window, select your PlayStation BIOS dump. This build requires the exact "
               "image it was compiled from: " +
        accepted + ". Usually named " + psx_expected_bios_label() +
        " and exactly 512 KB. Dump from your own console or otherwise legally obtain it.\n\n"
        "(This is NOT the game disc \xE2\x80\x94 that is asked for next.)";
    launcher_info(title.c_str(), text.c_str());

    const std::string picker_title =
        game + " \xE2\x80\x94 Step 1 of 2: select PlayStation BIOS (" + accepted + ")";
    // Label and pattern pairs separated by NULs; the literal's own terminator after the last \0
    // gives the double NUL that ends the list.
    static const char filter[] = "PlayStation BIOS (*.bin)\0*.bin\0All Files (*.*)\0*.*\0";
    for (;;) {
        fs::path file;
        if (!pick_runtime_file(picker_title.c_str(), filter, file, "--bios"))
            return {};
        if (validate_bios_for_launch(file)) {
            // Stored only after validation, so a rejected file does not become the choice that
            // resolve_bios_for_runtime() reads back at the next start.
            write_cached_path(argv0, "bios.cfg", file);
            return file;
        }
    }
}

// The retail image is accepted: a translated retail backend, or a known
// image this program can build a module for (or, with no backend at all,
// the first known image).
bool retail_image_accepted(const fs::path& p)
{
    // Unlike validate_bios_for_launch(), this test activates nothing and shows nothing, so
    // discover_retail_bios_near() can run it on one file after another.
    if (psx_bios_registry_seeded_count() > 0) {
        uint32_t crc = 0;
        uint64_t size = 0;
        const PsxBiosBackend* b = bios_backend_for_file(p, &crc, &size);
        // A copy of the bundled image under a retail file name matches a backend too, but is not a
        // retail image.
        if (b)
            return !b->image->bundled;
        return !s_bios_exe_dir.empty() && module_path_available() && known_id(crc, size);
    }
    // With an empty registry the lookup can't return a backend; it is called for the size and CRC
    // it reports. A file of the wrong size leaves crc at 0.
    uint32_t crc = 0;
    uint64_t size = 0;
    bios_backend_for_file(p, &crc, &size);
    return size == kBiosImageBytes && crc == psx_known_bios_images[0].crc32;
}

} // namespace

void bios_resolution_set_module_ops(const BiosModuleOps* ops)
{
    // Null puts the built-in table back, which keeps s_module_ops callable at all times.
    s_module_ops = ops ? ops : &k_no_modules;
}

void bios_resolution_reset_module_ops()
{
    s_module_ops = &k_no_modules;
}

void bios_resolution_set_game_name(const std::string& name)
{
    if (!name.empty())
        s_picker_game_name = name;
}

const std::string& bios_picker_game_name()
{
    return s_picker_game_name;
}

void bios_resolution_set_openbios_allowed(bool allowed)
{
    s_openbios_allowed = allowed;
}

bool bios_resolution_openbios_allowed()
{
    return s_openbios_allowed;
}

const BiosModuleOps* bios_resolution_module_ops()
{
    return s_module_ops;
}

const char* psx_expected_bios_label()
{
    // Filled on the first call and static, so the returned pointer stays valid. Sixteen bytes hold
    // a stem of up to 11 characters plus ".BIN" and the terminator.
    static char label[16];
    if (!label[0])
        std::snprintf(label, sizeof label, "%s.BIN", psx_known_bios_images[0].stem);
    return label;
}

// The outputs are written as each stage succeeds and otherwise left alone, so callers that read
// them after a null result must preset them to 0.
const PsxBiosBackend* bios_backend_for_file(const fs::path& path, uint32_t* crc_out,
                                            uint64_t* size_out)
{
    // a folder opens for reading here, with a meaningless size
    if (!regular_file(path))
        return nullptr;
    // Opened at the end so that tellg() gives the size; the read below has to seek back to the
    // start first.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return nullptr;
    // tellg() gives -1 on failure, which becomes size 0 and is refused below.
    const std::streamoff end = in.tellg();
    const uint64_t size = end > 0 ? uint64_t(end) : 0;
    if (size_out)
        *size_out = size;
    if (size < 1)
        return nullptr;
    // no BIOS image has another size: a disc image chosen by mistake is not read
    if (size != kBiosImageBytes)
        return nullptr;
    std::vector<char> data(size);
    in.seekg(0);
    if (!in.read(data.data(), std::streamsize(size)))
        return nullptr;
    const uint32_t crc = crc32_compute(data.data(), data.size());
    if (crc_out)
        *crc_out = crc;
    const uint32_t n = psx_bios_registry_seeded_count();
    for (uint32_t i = 0; i < n; i++) {
        const PsxBiosBackend* b = psx_bios_registry[i];
        // Size and CRC must both agree, empty registry slots are skipped, and the first match
        // wins.
        if (b && b->image && b->image->size == size && b->image->crc32 == crc)
            return b;
    }
    return nullptr;
}

// Lists the compiled-in images first, then the known ones a module can be built for. The bundled
// image is left out because the player doesn't have to supply it.
std::string bios_accepted_images()
{
    std::string out;
    const uint32_t n = psx_bios_registry_seeded_count();
    for (uint32_t i = 0; i < n; i++) {
        const PsxBiosImage* img = psx_bios_registry[i] ? psx_bios_registry[i]->image : nullptr;
        if (!img || img->bundled)
            continue;
        if (!out.empty())
            out += ", ";
        out += img->image_id ? img->image_id : "";
        // Whole kilobytes: 524288 bytes reads "512 KB".
        out += " (" + std::to_string(img->size / 1024) + " KB)";
    }
    if (n == 0 && s_bios_exe_dir.empty())
        return "(this build ships its own BIOS)";
    if (!s_bios_exe_dir.empty() && module_path_available()) {
        for (size_t i = 0; i < psx_known_bios_image_count; i++) {
            const PsxKnownBiosImage& k = psx_known_bios_images[i];
            // A known image that is also compiled in is already in the text and is not offered a
            // second time as "built on first use".
            if (out.find(k.id) != std::string::npos)
                continue;
            if (!out.empty())
                out += ", ";
            out += std::string(k.id) + " (" + std::to_string(k.size / 1024) +
                   " KB, built on first use)";
        }
    }
    return out.empty() ? std::string("(this build ships its own BIOS)") : out;
}

bool validate_bios_for_launch(const fs::path& path)
{
    uint32_t crc = 0;
    uint64_t size = 0;
    // A registered backend takes precedence over a module, and its activation result is final: no
    // module is tried after it.
    if (const PsxBiosBackend* b = bios_backend_for_file(path, &crc, &size))
        return psx_bios_activate(b) != 0;
    // Null for a file that could not be read or has another size, since crc and size then don't
    // describe a known image. Such files go on to the mismatch message.
    const char* id = known_id(crc, size);
    if (!s_bios_exe_dir.empty() && module_path_available() && id) {
        const std::string bios = path_utf8(path);
        // The notice appears only when a build lies ahead; a cached module is acquired without it.
        if (!s_module_ops->is_cached(bios.c_str(), s_bios_exe_dir.c_str())) {
            const std::string text = std::string(id) +
                                     " is not part of this build, so it will be compiled from your own "
                                     "image now. This happens once and can take a minute; the game "
                                     "starts when it finishes.";
            launcher_info("Preparing your BIOS", text.c_str());
        }
        // Zeroed so the message below stays well formed even if acquire() writes no reason.
        char error[256] = {0};
        const PsxBiosBackend* b =
            s_module_ops->acquire(bios.c_str(), s_bios_exe_dir.c_str(), 1, error, sizeof error);
        if (b)
            return psx_bios_activate(b) != 0;
        const std::string text = std::string("Could not build a backend for this BIOS: ") + error +
                                 "\n\nSee the log beside the executable. Clear the BIOS field to play "
                                 "on the bundled OpenBIOS.";
        launcher_warning("BIOS Not Prepared", text.c_str());
        return false;
    }
    // An unread file is reported by its initial values: one that does not open shows 0 bytes and
    // CRC32 00000000, one of the wrong size shows its real size with CRC32 00000000.
    show_mismatch(size, crc);
    return false;
}

fs::path resolve_bios_for_runtime(const char* cli_bios, const char* argv0, bool cli_bios_explicit, bool decisive)
{
    const PsxBiosBackend* bundled = psx_bios_bundled();
    const bool openbios_usable = bundled && s_openbios_allowed;
    // Must be set before the next statement, because module_path_available() reads it.
    s_bios_exe_dir = path_utf8(exe_dir_from_argv(argv0));

    // False only when OpenBIOS is usable and there is neither a selectable backend nor a module
    // builder. The direct boot below therefore has a non-null bundled backend.
    const bool retail_route = psx_bios_has_selectable() || module_path_available() || !openbios_usable;
    if (psx_bios_registry_seeded_count() == 0) {
        show_setup_host();
        return {};
    }
    // the player's own choice on the command line boots, or nothing does:
    // never the bundled BIOS in its place without a word
    if (decisive && cli_bios_explicit && cli_bios && *cli_bios) {
        const fs::path chosen = resolve_bios_path(cli_bios, argv0);
        return validate_bios_for_launch(chosen) ? chosen : fs::path();
    }
    if (!retail_route)
        return boot_openbios(bundled, argv0);

    fs::path candidate;
    // An explicit path hides the remembered one even if its file does not exist; a path that isn't
    // explicit is ignored in favour of bios.cfg.
    if (cli_bios && *cli_bios && cli_bios_explicit) {
        candidate = resolve_bios_path(cli_bios, argv0);
    } else {
        const fs::path cached = read_cached_path(argv0, "bios.cfg");
        // A remembered file that has since been moved or deleted is dropped without a message.
        if (!cached.empty() && runtime_path_exists(cached))
            candidate = cached;
    }
    if (!candidate.empty() && runtime_path_exists(candidate)) {
        if (validate_bios_for_launch(candidate))
            return candidate;
        // An existing candidate that fails validation falls back to OpenBIOS or ends empty; the
        // picker isn't opened for it.
        return openbios_usable ? boot_openbios(bundled, argv0) : fs::path();
    }
    if (openbios_usable)
        return boot_openbios(bundled, argv0);
    // Reached only when no candidate file exists and OpenBIOS is unavailable or not allowed.
    return ask_for_bios(argv0);
}

// Tries the path as given, then the token search, then the executable's folder and those above it.
// If nothing is found the text comes back as a path, so callers must still test that it exists.
fs::path resolve_bios_path(const char* text, const char* argv0)
{
    if (!text || !*text)
        return {};
    const fs::path path = path_from_utf8(text);
    if (runtime_path_exists(path))
        return absolute_or_same(path);
    const fs::path by_token = resolve_bios_rom(path);
    if (by_token != path)
        return absolute_or_same(by_token);
    // Joining a folder with an absolute path would discard the folder, so the upward searches
    // below can't help here.
    if (host_path_is_absolute(path))
        return path;
    const fs::path exe_dir = exe_dir_from_argv(argv0);
    if (const fs::path f = find_upward(exe_dir, path); !f.empty())
        return f / path;
    std::error_code ec;
    fs::path e = host_absolute(exe_dir, ec);
    if (!ec && !e.empty()) {
        for (;;) {
            const fs::path want = e / path;
            // The token search is repeated in each folder on the way up: from /opt/game/bin it
            // tries /opt/game/bin, /opt/game, /opt and /. An unchanged result means no match.
            const fs::path got = resolve_bios_rom(want);
            if (got != want && runtime_path_exists(got))
                return got;
            const fs::path parent = e.parent_path();
            // The parent of a root is the root itself, so the equality test is what ends the
            // climb.
            if (parent.empty() || parent == e)
                break;
            e = parent;
        }
    }
    if (const fs::path f = find_upward(exe_dir, fs::path("kelvanite-v4") / path); !f.empty())
        return f / "kelvanite-v4" / path;
    return path;
}

// Tests 24 places per level, six subfolders times four names, before moving to the parent. The
// nearest level wins, and within it "bios" comes before the folder itself.
fs::path discover_retail_bios_near(const char* argv0)
{
    static const char* const kSubdirs[] = {"bios", "", "system", "firmware", "kelvanite/bios",
                                           "kelvanite-v4/bios"};
    // SCPH1001.BIN, scph1001.bin, SCPH-1001.BIN, scph-1001.bin
    std::vector<std::string> names;
    for (const char* stem : {"SCPH1001", "SCPH-1001"}) {
        std::string lower = stem;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        names.push_back(std::string(stem) + ".BIN");
        names.push_back(lower + ".bin");
    }
    fs::path e = absolute_or_same(exe_dir_from_argv(argv0));
    for (;;) {
        for (const char* sub : kSubdirs) {
            for (const std::string& name : names) {
                const fs::path file = *sub ? e / sub / name : e / name;
                // The cheap file test runs first because acceptance reads and hashes the whole
                // image. A refused file doesn't end the search.
                if (!regular_file(file) || !retail_image_accepted(file))
                    continue;
                // Resolves links and dot segments for the returned path; on failure the plain
                // absolute path serves.
                std::error_code ec;
                fs::path canon = fs::weakly_canonical(file, ec);
                return ec ? absolute_or_same(file) : canon;
            }
        }
        const fs::path parent = e.parent_path();
        if (parent.empty() || e == e.root_path() || parent == e)
            return {};
        e = parent;
    }
}
