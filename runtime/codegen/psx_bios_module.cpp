// BIOS module builder and loader.
#include "codegen/psx_bios_module.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "codegen/bios_known_images.h"
#include "codegen/bios_module_pin.h"
#include "core/crc32.h"
#include "overlay/overlay_cache_paths.h"
#include "overlay/overlay_callbacks.h"
#include "platform/psx_dirs.h"
#include "platform/psx_files.h"
#include "platform/psx_modules.h"
#include "platform/psx_process.h"
#include "psx_bios_module_abi.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
const char kBuilderName[] = "psx_codegen.exe";
#else
const char kBuilderName[] = "psx_codegen";
#endif
// Bound on the builder's words joined together, one byte of separator counted for each;
// psx_bios_module_acquire tests it before it starts the child.
constexpr size_t kCommandMax = 6143;
// 8 MiB, a ceiling on what read_bios accepts; the exact image size is a separate test in known_of.
constexpr uint32_t kMaxBiosFile = 8u << 20;

// The member defaults are also the state after psx_bios_module_reset, which assigns a fresh
// object. No lock guards it.
struct ModuleState {
    PsxBiosModuleProgressFn progress = nullptr;
    void* progress_ctx = nullptr;
    char last_msg[512] = {0};
};
ModuleState s;

// Formats into the one message buffer, cut to 511 bytes, and echoes that same cut text. An
// argument must not point into s.last_msg, since vsnprintf may not read from the buffer it writes.
void note(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(s.last_msg, sizeof s.last_msg, fmt, ap);
    va_end(ap);
    std::printf("psx_bios_module: %s\n", s.last_msg);
    std::fflush(stdout);
}

// Returns null so that a caller can report and leave in one statement. The text goes through "%s",
// so a percent sign in a path is not taken as a format. The last message is left as it was.
const PsxBiosBackend* fail(char* error, size_t capacity, const std::string& text)
{
    if (error && capacity)
        std::snprintf(error, capacity, "%s", text.c_str());
    return nullptr;
}

bool regular(const std::string& p)
{
    return psx_path_is_file(p.c_str()) == 1;
}

// False for an empty file or one above kMaxBiosFile; out may already hold the bytes then, so
// callers use it only after true.
bool read_bios(const char* path, std::vector<uint8_t>& out)
{
    if (!path || !regular(path))
        return false;
    std::ifstream f(fs::u8path(path), std::ios::binary);
    if (!f)
        return false;
    out.assign(std::istreambuf_iterator<char>(f), {});
    return !f.bad() && !out.empty() && out.size() <= kMaxBiosFile;
}

// *crc is set whatever the result. The size is tested before the lookup, so a file of another
// length is unknown even if its CRC happens to match.
const PsxKnownBiosImage* known_of(const std::vector<uint8_t>& data, uint32_t* crc)
{
    *crc = crc32_compute(data.data(), data.size());
    if (data.size() != kBiosImageBytes)
        return nullptr;
    return psx_known_bios_image(*crc, kBiosImageBytes);
}

// Null registry slots and backends without an image are skipped; CRC and size must both agree, and
// the first match wins.
const PsxBiosBackend* registered(uint32_t crc)
{
    for (uint32_t i = 0; i < psx_bios_registry_count; i++) {
        const PsxBiosBackend* b = psx_bios_registry[i];
        if (b && b->image && b->image->crc32 == crc && b->image->size == kBiosImageBytes)
            return b;
    }
    return nullptr;
}

// The cache folders under root, each made private to this user as it is
// created.
void make_cache_dirs(const std::string& root, const std::string& module_path)
{
    const fs::path base = fs::u8path(root) / "cache";
    std::error_code ec;
    fs::path at = base;
    // A comparison of text alone, so module_path must start with the same spelling of root, as
    // psx_bios_module_cache_path builds it. For "R/cache/bios/A/B/m.so" the parts are "bios", "A"
    // and "B".
    const fs::path rel = fs::u8path(module_path).parent_path().lexically_relative(base);
    fs::create_directory(at, ec);
    for (const fs::path& part : rel) {
        at /= part;
        // create_directory gives false for a folder that is already there, so existing folders on
        // the way keep their permissions.
        if (fs::create_directory(at, ec))
            fs::permissions(at, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    // The last folder is set even when it existed before, because psx_bios_module_load refuses a
    // module whose own folder is not private. Errors here are dropped; that later test is what
    // reports them.
    if (fs::is_directory(at, ec))
        fs::permissions(at, fs::perms::owner_all, fs::perm_options::replace, ec);
}

void report(float fraction, const char* text)
{
    if (s.progress)
        s.progress(s.progress_ctx, fraction, text);
}

void report_line(const std::string& line)
{
    float fraction = -1.0f;
    std::string text;
    if (psx_bios_module_progress_of_line(line.c_str(), &fraction, &text))
        report(fraction, text.c_str());
}

// Runs the builder with its output echoed and read as progress; its exit
// code, or -1 when it could not be started.
int run_builder(const std::vector<std::string>& argv)
{
    PsxChildSpec spec;
    spec.argv = argv;
    spec.env = psx_environment_copy();
    PsxChild child;
    std::string why;
    if (!psx_child_start(spec, &child, &why)) {
        note("cannot start the builder: %s", why.c_str());
        return -1;
    }
    // Reads end at arbitrary bytes, not at line ends, so the unfinished line is carried from one
    // read to the next.
    std::string line;
    char buf[511];
    long n;
    while ((n = psx_child_read(&child, buf, sizeof buf)) > 0) {
        std::fwrite(buf, 1, size_t(n), stdout);
        for (long i = 0; i < n; i++) {
            if (buf[i] == '\n') {
                report_line(line);
                line.clear();
            } else if (line.size() == 1023) {
                // A line is handed on in pieces of at most 1023 bytes, and the byte that did not
                // fit starts the next piece, so none is lost: 2000 bytes come out as 1023 and 977.
                report_line(line);
                line.assign(1, buf[i]);
            } else {
                line += buf[i];
            }
        }
    }
    // Output that ends without a line end still counts as a line.
    if (!line.empty())
        report_line(line);
    std::fflush(stdout);
    // The loop also stops on a negative read, so the child may still be running here; its output
    // is closed before the wait.
    psx_child_close_output(&child);
    int code = -1;
    if (!psx_child_wait(&child, &code))
        return -1;
    return code;
}

// The pin lies beside the module, so the privacy test of the module's folder covers both files.
// Writing, reading and removing the pin all take its name from here.
std::string pin_path(const std::string& module_path)
{
    return module_path + ".sha256";
}

bool module_folder_private(const std::string& module_path)
{
#ifdef _WIN32
    (void)module_path;
    return true; // the folder inherits the user's profile ACL
#else
    return psx_path_private(fs::u8path(module_path).parent_path().string().c_str()) == 1;
#endif
}

} // namespace

// On false neither output is touched. Only leading spaces are skipped before the prefixes are
// compared.
bool psx_bios_module_progress_of_line(const char* line, float* fraction, std::string* text)
{
    if (!line)
        return false;
    while (*line == ' ')
        ++line;
    if (!*line || std::strstr(line, "opcode 0x2F"))
        return false;
    struct Step {
        const char* start;
        float fraction;
        const char* shown; // null: the line itself
    };
    // Matched by prefix, first hit wins. "compile: x" gives 0.30 and the fixed text, "dump: x"
    // gives 0.05 and the line itself, and a line with no known prefix gives -1 and itself.
    static const Step steps[] = {
        {"dump:", 0.05f, nullptr},
        {"emit:", 0.15f, "Deduzoiling your BIOS image\xE2\x80\xA6"},
        {"compile:", 0.30f, "Compiling the BIOS backend (this is the long step)\xE2\x80\xA6"},
        {"self-check:", 0.90f, "Checking the built backend\xE2\x80\xA6"},
        {"PSX_BIOS_MODULE_PUBLISHED", 1.0f, "BIOS backend ready."},
    };
    std::string own(line);
    while (!own.empty() && (own.back() == '\n' || own.back() == '\r'))
        own.pop_back();
    // Only the shown text is cut to 199 bytes; the prefixes are compared with the line as it came.
    if (own.size() > 199)
        own.resize(199);
    *fraction = -1.0f;
    *text = own;
    for (const Step& st : steps) {
        if (std::strncmp(line, st.start, std::strlen(st.start)) == 0) {
            *fraction = st.fraction;
            if (st.shown)
                *text = st.shown;
            break;
        }
    }
    return true;
}

int psx_bios_module_cache_path(const char* root, const char* stem, uint32_t crc, char* buf, size_t size)
{
    if (!root || !stem || !buf || !size)
        return 0;
    // The ABI tag and generator hash are part of the folder name, so a program with other values
    // looks in another folder instead of meeting modules it would reject. ABI 3 with hash 1a2b,
    // for example, gives "bm3_00001a2b_f0".
    const int n = std::snprintf(buf, size, "%s/cache/bios/%s/bm%u_%08x_f%d/%s_%08X%s", root,
                                overlay_loader_arch_abi(), PSX_BIOS_MODULE_ABI, overlay_loader_codegen_hash(), 0,
                                stem, crc, OVERLAY_MODULE_SUFFIX);
    // snprintf returns the length without the terminator, so n equal to size already means the
    // path was cut.
    return n > 0 && size_t(n) < size;
}

const char* psx_bios_module_known_id(uint32_t crc, uint32_t size)
{
    const PsxKnownBiosImage* k = size == kBiosImageBytes ? psx_known_bios_image(crc, size) : nullptr;
    return k ? k->id : nullptr;
}

bool psx_bios_module_probe(const char* root, PsxBiosModuleToolchain* out)
{
    if (!root || !*root)
        return false;
    PsxBiosModuleToolchain tc;
    tc.dir = std::string(root) + "/overlay_toolchain";
    tc.builder = tc.dir + "/" + kBuilderName;
    tc.include = tc.dir + "/include";
    if (!regular(tc.builder) || !regular(tc.include + "/overlay_codegen_hash.h"))
        return false;
    // compiler.txt is optional: its first line counts only when it names an existing file.
    // Otherwise the compiler stays empty and a c++ on PATH is required.
    std::ifstream named(fs::u8path(tc.dir + "/compiler.txt"));
    std::string first;
    if (named && std::getline(named, first)) {
        while (!first.empty() && (first.back() == '\r' || first.back() == '\n' || first.back() == ' '))
            first.pop_back();
        if (!first.empty() && regular(first))
            tc.compiler = first;
    }
    if (tc.compiler.empty() && psx_find_program("c++").empty())
        return false;
    // Written on success alone; psx_bios_module_supported passes null because it wants just the
    // answer.
    if (out)
        *out = tc;
    return true;
}

std::vector<std::string> psx_bios_module_command(const PsxBiosModuleToolchain& tc, const char* bios_path,
                                                 const char* stem, const char* module_path)
{
    // One element per argument, so a path with spaces stays one word. The flavor "0" and the arch
    // must agree with those psx_bios_module_cache_path puts into the path.
    std::vector<std::string> argv = {tc.builder, "--bios-module", "--dump", bios_path, "--toolchain", tc.dir,
                                     "--stem", stem, "--out", module_path, "--flavor", "0", "--arch-abi",
                                     overlay_loader_arch_abi(), "--compiler", "gcc"};
    if (!tc.compiler.empty()) {
        argv.push_back("--gcc");
        argv.push_back(tc.compiler);
    }
    return argv;
}

int psx_bios_module_supported(const char* root)
{
    return psx_bios_bundled() && root && *root && psx_bios_module_probe(root, nullptr) ? 1 : 0;
}

// Looks only for the file: neither pin nor ABI is tested, so psx_bios_module_load may still reject
// a module reported here.
int psx_bios_module_is_cached(const char* bios_path, const char* root)
{
    std::vector<uint8_t> data;
    if (!root || !bios_path || std::strlen(bios_path) >= 1400 || !read_bios(bios_path, data))
        return 0;
    uint32_t crc = 0;
    const PsxKnownBiosImage* k = known_of(data, &crc);
    char path[1400];
    return k && psx_bios_module_cache_path(root, k->stem, crc, path, sizeof path) && regular(path) ? 1 : 0;
}

void psx_bios_module_set_progress(PsxBiosModuleProgressFn fn, void* context)
{
    // The context is passed back as given and not owned, so it must stay valid until another
    // callback is set or the state is reset.
    s.progress = fn;
    s.progress_ctx = fn ? context : nullptr;
}

void psx_bios_module_reset(void)
{
    // Clears the callback and message only; backends already registered stay registered.
    s = ModuleState();
}

const char* psx_bios_module_last_message(void)
{
    // Points into the static buffer, so the text changes with the next note or reset; copy it to
    // keep it.
    return s.last_msg;
}

const PsxBiosBackend* psx_bios_module_load(const char* module_path, char* error, size_t capacity)
{
    if (!module_path || !regular(module_path))
        return fail(error, capacity, "module file missing");
    // nothing is mapped before the file is the one this program built
    if (!module_folder_private(module_path))
        return fail(error, capacity, "module folder is open to other users");
    std::ifstream pf(fs::u8path(pin_path(module_path)), std::ios::binary);
    const std::string pin_text((std::istreambuf_iterator<char>(pf)), {});
    std::string pinned;
    if (!pf || !bios_module_pin_parse(pin_text.data(), pin_text.size(), &pinned))
        return fail(error, capacity, "no pin recorded for the module");
    // The digest is compared before psx_module_open because opening a shared library can already
    // run its initialisers.
    if (bios_module_file_sha256(module_path) != pinned)
        return fail(error, capacity, "module SHA-256 differs from the one recorded when it was built");
    char reason[256] = {0};
    void* m = psx_module_open(module_path, reason, sizeof reason);
    if (!m)
        return fail(error, capacity, std::string("cannot map the module (") + reason + ")");
    auto abi = reinterpret_cast<uint32_t (*)(void)>(psx_module_symbol(m, "psx_bios_module_abi"));
    auto hash = reinterpret_cast<uint32_t (*)(void)>(psx_module_symbol(m, "psx_bios_module_codegen_hash"));
    auto init = reinterpret_cast<int (*)(const void*, const PsxBiosModuleCallbacks*)>(
        psx_module_symbol(m, "psx_bios_module_init"));
    auto backend = reinterpret_cast<const PsxBiosBackend* (*)(void)>(psx_module_symbol(m, "psx_bios_module_backend"));
    char why[160] = {0};
    const PsxBiosBackend* b = nullptr;
    // The order matters: exports are looked at before they are called, and ABI and hash must match
    // before init receives the callback tables. Registration comes last, so a module that fails an
    // earlier test never enters the registry.
    if (!abi || !hash || !init || !backend) {
        std::snprintf(why, sizeof why, "not a BIOS module (exports missing)");
    } else if (abi() != PSX_BIOS_MODULE_ABI) {
        std::snprintf(why, sizeof why, "ABI tag %08x != host %08x", abi(), PSX_BIOS_MODULE_ABI);
    } else if (hash() != overlay_loader_codegen_hash()) {
        std::snprintf(why, sizeof why, "codegen hash %08x != host %08x", hash(), overlay_loader_codegen_hash());
    } else {
        // A local that ends with this block, so the module cannot rely on its address after init
        // returns.
        const PsxBiosModuleCallbacks table = {sizeof(PsxBiosModuleCallbacks), PSX_BIOS_MODULE_ABI};
        if (!init(overlay_loader_callbacks(), &table)) {
            std::snprintf(why, sizeof why, "module init refused the callback tables");
        } else if (!(b = backend()) || !b->image || !b->dispatch || !b->dispatch_call) {
            std::snprintf(why, sizeof why, "module descriptor incomplete");
        } else if (!psx_bios_register(b)) {
            std::snprintf(why, sizeof why, "backend registry full");
        } else {
            note("loaded %s (%s, CRC %08X)", module_path, b->image->image_id ? b->image->image_id : "?",
                 b->image->crc32);
            return b; // stays mapped for the rest of the process
        }
    }
    // Every failure after the mapping comes through here. The reason is in a local buffer, so it
    // outlives the unmapping.
    psx_module_close(m);
    return fail(error, capacity, why);
}

const PsxBiosBackend* psx_bios_module_acquire(const char* bios_path, const char* root, int allow_build,
                                              char* error, size_t capacity)
{
    if (!psx_bios_bundled())
        return fail(error, capacity, "no bundled backend (setup host)");
    std::vector<uint8_t> data;
    if (!read_bios(bios_path, data))
        return fail(error, capacity, "cannot read the BIOS file");
    uint32_t crc = 0;
    const PsxKnownBiosImage* k = known_of(data, &crc);
    if (!k)
        return fail(error, capacity, "no shipped profile matches this image (size/CRC)");
    // Asked before the cache, so a backend that is compiled in or was loaded earlier is returned
    // without opening or registering a module again.
    if (const PsxBiosBackend* b = registered(crc))
        return b;
    char path[1400];
    if (!root || !psx_bios_module_cache_path(root, k->stem, crc, path, sizeof path))
        return fail(error, capacity, "cache path too long");
    if (regular(path)) {
        char reason[256] = {0};
        if (const PsxBiosBackend* b = psx_bios_module_load(path, reason, sizeof reason))
            return b;
        note("cached module %s rejected: %s (rebuilding)", path, reason);
        std::error_code ec;
        // Module and pin go together, so no stale pin is left for the next build. This happens
        // even when allow_build is 0; the caller then gets "not built yet" and the reason is only
        // in the note.
        fs::remove(fs::u8path(path), ec);
        fs::remove(fs::u8path(pin_path(path)), ec);
    }
    if (!allow_build)
        return fail(error, capacity, "not built yet");
    PsxBiosModuleToolchain tc;
    if (!*root || !psx_bios_module_probe(root, &tc))
        return fail(error, capacity, "no overlay toolchain beside the executable (or no compiler)");
    make_cache_dirs(root, path);
    const std::vector<std::string> argv = psx_bios_module_command(tc, bios_path, k->stem, path);
    size_t length = 0;
    std::string shown;
    for (const std::string& w : argv) {
        // Words of 3 and 5 bytes count as 10. The joined text is only for the log; the child gets
        // argv itself.
        length += w.size() + 1;
        shown += (shown.empty() ? "" : " ") + w;
    }
    if (length > kCommandMax)
        return fail(error, capacity, "build command too long");
    note("building %s backend from %s with %s (one-time; this can take a while)", k->stem, bios_path, "gcc");
    report(0.02f, "Starting the BIOS build\xE2\x80\xA6");
    std::printf("psx_bios_module: %s\n", shown.c_str());
    std::fflush(stdout);
    const int code = run_builder(argv);
    // -1 from run_builder, for a builder that could not be started or waited for, ends here too.
    if (code != 0) {
        char text[96];
        std::snprintf(text, sizeof text, "bios module builder exited %d (see log above)", code);
        return fail(error, capacity, text);
    }
    if (!regular(path))
        return fail(error, capacity, "builder reported success but wrote no module");
    const std::string digest = bios_module_file_sha256(path);
    // Recorded before the load, which refuses a module without a pin. If the program stops between
    // build and pin, the next acquire rejects the module and removes it.
    if (digest.empty() || !psx::atomic_write_file(fs::u8path(pin_path(path)), bios_module_pin_text(digest)))
        return fail(error, capacity, "cannot record the module's SHA-256");
    char reason[256] = {0};
    // A fresh module passes the same tests as a cached one. If it is rejected its files stay, and
    // the next acquire removes them when it rejects them again.
    if (const PsxBiosBackend* b = psx_bios_module_load(path, reason, sizeof reason))
        return b;
    char text[320];
    std::snprintf(text, sizeof text, "freshly built module rejected: %s", reason);
    return fail(error, capacity, text);
}
