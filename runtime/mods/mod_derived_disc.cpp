// Building, checking and publishing derived disc images.
#include "mods/mod_derived_disc.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "config/host_paths.h"
#include "config/psx_switches.h"
#include "mods/mod_derived_sidecar.h"
#include "mods/mod_image_digest.h"
#include "mods/psx_sha256_file.h"
#include "platform/psx_process.h"

namespace fs = std::filesystem;

namespace KelvaniteV4 {

namespace {

// A decoder still running after this long is stopped: a hung decoder must
// not hold the start-up forever.
constexpr std::chrono::minutes kDecoderLimit{20};

// Goes up only after a successful start; a start that fails returns before the increment.
uint64_t s_decoder_runs = 0;

#ifdef _WIN32
const char* const kDecoderName = "xdelta3.exe";
#else
const char* const kDecoderName = "xdelta3";
#endif

void set(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

// Reads the whole file, so it is the slow check; on failure *hex keeps its old value.
bool file_digest(const fs::path& p, std::string* hex)
{
    uint8_t d[32];
    if (psx_sha256_file(p, d) != PSX_FILE_HASH_OK)
        return false;
    *hex = mod_hex_digest(d);
    return true;
}

// The error is dropped on purpose: the file may not exist, and callers on a failure path report
// their own error instead.
void remove_quietly(const fs::path& p)
{
    std::error_code ec;
    fs::remove(p, ec);
}

fs::path sidecar_path(const fs::path& image) { return fs::path(image).concat(".check"); }

// Failure is told through *ok, because 0 is also a possible time.
int64_t mtime_of(const fs::path& p, bool* ok)
{
    std::error_code ec;
    const fs::file_time_type t = fs::last_write_time(p, ec);
    *ok = !ec;
    return ec ? 0 : int64_t(t.time_since_epoch().count());
}

// Written beside the image under a temporary name, then moved over.
void write_sidecar(const fs::path& image, const std::string& sha256)
{
    std::error_code ec;
    bool ok = false;
    ModDerivedSidecar sc;
    sc.sha256 = sha256;
    sc.size = fs::file_size(image, ec);
    sc.mtime = mtime_of(image, &ok);
    if (ec || !ok)
        return;
    const fs::path target = sidecar_path(image);
    // The process id keeps two processes from writing the same temporary file.
    const fs::path tmp = fs::path(target).concat(".tmp." + std::to_string(psx_process_id()));
    {
        // The inner block ends the stream's life, and so closes the file, before the rename below.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << mod_derived_sidecar_text(sc);
        // Flushing here brings out a write error while the temporary file can still be dropped;
        // the stream is closed before the file is removed.
        if (!out.flush()) {
            out.close();
            remove_quietly(tmp);
            return;
        }
    }
    fs::rename(tmp, target, ec);
    if (ec)
        remove_quietly(tmp);
}

// True when the check file vouches for the image as it is now.
bool sidecar_vouches(const fs::path& image, const std::string& sha256, uint64_t size)
{
    std::ifstream in(sidecar_path(image), std::ios::binary);
    if (!in)
        return false;
    // Larger than the 256 bytes the parser accepts, so an overlong file is refused for its size
    // and not cut down to something that looks valid.
    char buf[512];
    in.read(buf, sizeof buf);
    ModDerivedSidecar sc;
    if (!mod_derived_sidecar_parse(buf, size_t(in.gcount()), &sc))
        return false;
    bool ok = false;
    const int64_t mtime = mtime_of(image, &ok);
    // The size compared here is the expected one; cache_hit has already matched it against the
    // file itself.
    return ok && sc.sha256 == sha256 && sc.size == size && sc.mtime == mtime;
}

// A cached image of the right size that is either vouched for by its check
// file or hashes to the expected digest (the check file is then renewed).
bool cache_hit(const fs::path& cache, const ModDerivedDiscSpec& spec)
{
    std::error_code ec;
    // The last test of ec catches a file_size call that failed.
    if (!fs::is_regular_file(cache, ec) || fs::file_size(cache, ec) != spec.output_size || ec)
        return false;
    if (sidecar_vouches(cache, spec.output_sha256, spec.output_size))
        return true;
    // Reached when the check file is absent, malformed or out of date, for instance after the
    // image was copied and got a new modification time. The full hash then decides.
    std::string hex;
    if (!file_digest(cache, &hex) || hex != spec.output_sha256)
        return false;
    write_sidecar(cache, hex);
    return true;
}

std::vector<std::string> decoder_environment()
{
    std::vector<std::string> env;
    for (const std::string& e : psx_environment_copy()) {
        // The equals sign is part of each prefix, so PATH= does not also let PATHEXT= through.
        for (const char* keep : {"PATH=", "SYSTEMROOT=", "SystemRoot=", "TMPDIR=", "TEMP=", "TMP="})
            if (e.rfind(keep, 0) == 0)
                env.push_back(e);
    }
    psx_env_list_set(env, "LC_ALL", "C");
    return env;
}

// Runs the decoder to its end or the time limit; the exit code, or -1 with
// *error when it could not be started.
int run_decoder(const std::vector<std::string>& argv, std::string* error)
{
    PsxChildSpec spec;
    spec.argv = argv;
    spec.env = decoder_environment();
    spec.lower_priority = false;
    PsxChild child;
    std::string why;
    if (!psx_child_start(spec, &child, &why)) {
        set(error, "cannot start trusted xdelta3 decoder (" + why + ")");
        return -1;
    }
    ++s_decoder_runs;
    // The mutex, the condition variable and the flag are shared with the watcher thread by
    // reference, so they must outlive it; the join below sees to that.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    const long pid = child.pid;
    std::thread watch([&] {
        std::unique_lock<std::mutex> lock(m);
        // False only when the limit has passed and done is still unset; an early wake-up tests the
        // flag again and goes on waiting.
        if (!cv.wait_for(lock, kDecoderLimit, [&] { return done; }))
            psx_child_kill(pid);
    });
    char buf[4096];
    // The output is thrown away but must be read, or a decoder that fills the pipe would block and
    // never exit.
    while (psx_child_read(&child, buf, sizeof buf) > 0) {
    }
    psx_child_close_output(&child);
    // A failed wait counts as exit code 1, which keeps it apart from the -1 of a decoder that did
    // not start.
    int code = 1;
    if (!psx_child_wait(&child, &code))
        code = 1;
    {
        // Set under the mutex so that the notification cannot fall between the watcher's test of
        // the flag and its sleep.
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_all();
    // Destroying a thread that has not been joined ends the program.
    watch.join();
    return code;
}

} // namespace

uint64_t mod_derived_disc_decoder_runs() { return s_decoder_runs; }

fs::path mod_derived_disc_decoder(const fs::path& mods_root, bool* found)
{
    std::error_code ec;
    const char* chosen = psx_switch_text(PSX_SW_KELVANITE_XDELTA3);
    // An explicit choice is final: if it is not a file, *found is false and the other places are
    // not tried.
    if (chosen && *chosen) {
        const fs::path p = path_from_utf8(chosen);
        *found = fs::is_regular_file(p, ec);
        return p;
    }
    const fs::path beside = mods_root.lexically_normal().parent_path() / kDecoderName;
    if (fs::is_regular_file(beside, ec)) {
        *found = true;
        return beside;
    }
    const std::string on_path = psx_find_program("xdelta3");
    *found = !on_path.empty();
    return on_path.empty() ? beside : path_from_utf8(on_path);
}

bool mod_materialize_derived_disc(const fs::path& mods_root, const std::string& fingerprint,
                                  const fs::path& stock_image, const ModDerivedDiscSpec* spec, fs::path* out,
                                  std::string* error)
{
    // Cleared first, so a failure at any later step leaves the caller with an empty path.
    out->clear();
    if (!spec)
        return true;
    std::string hex;
    // The patch is hashed before the cache is looked at, so a changed patch fails even when a
    // finished image exists.
    if (!file_digest(spec->patch, &hex) || hex != spec->patch_sha256) {
        set(error, spec->label + ": derived-disc patch checksum failed");
        return false;
    }
    const fs::path folder = mods_root / "cache";
    const fs::path cache = folder / (fingerprint + ".bin");
    if (cache_hit(cache, *spec)) {
        *out = cache;
        return true;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        set(error, "cannot create derived-disc cache: " + ec.message());
        return false;
    }
    bool found = false;
    const fs::path decoder = mod_derived_disc_decoder(mods_root, &found);
    if (!found) {
        set(error, "this mod needs the trusted xdelta3 decoder, but it is missing: " + path_utf8(decoder));
        return false;
    }
    // This call receives error itself, so the return below adds no message.
    const fs::path source = mod_raw_image_path(stock_image, error);
    if (source.empty())
        return false;
    // In the same folder as the final file, so publishing is a rename within one directory and not
    // a copy.
    const fs::path tmp = folder / (fingerprint + ".tmp." + std::to_string(psx_process_id()));
    // An earlier process with the same id may have left a file of this name.
    remove_quietly(tmp);
    std::printf("kelvanite: building derived disc for %s...\n", spec->label.c_str());
    std::fflush(stdout);
    // -d decodes against the source given with -s, -f allows overwriting, and -n turns off
    // xdelta3's own checksum; the size and SHA-256 tests below check the result.
    const int code = run_decoder(
        {path_utf8(decoder), "-f", "-n", "-d", "-s", path_utf8(source), path_utf8(spec->patch), path_utf8(tmp)},
        error);
    if (code != 0) {
        remove_quietly(tmp);
        // When the start failed, run_decoder has already filled in the message.
        if (code > 0)
            set(error, "trusted xdelta3 decoder failed with exit code " + std::to_string(unsigned(code)));
        return false;
    }
    // The size goes first because it is far cheaper to test than the hash.
    if (!fs::is_regular_file(tmp, ec) || fs::file_size(tmp, ec) != spec->output_size || ec) {
        remove_quietly(tmp);
        set(error, spec->label + ": derived disc has the wrong output size");
        return false;
    }
    // From here on hex holds the digest of the new image, which the check file records below.
    if (!file_digest(tmp, &hex) || hex != spec->output_sha256) {
        remove_quietly(tmp);
        set(error, spec->label + ": derived disc checksum failed");
        return false;
    }
    fs::rename(tmp, cache, ec);
    // Second try for when the rename could not replace an existing file; cache_hit had already
    // turned down what it found under that name.
    if (ec) {
        remove_quietly(cache);
        ec.clear();
        fs::rename(tmp, cache, ec);
    }
    if (ec) {
        remove_quietly(tmp);
        set(error, "cannot publish derived-disc cache: " + ec.message());
        return false;
    }
    // Must follow the rename, since it records the size and time of the file at its final path. If
    // writing it fails, the next start only has to hash the image again.
    write_sidecar(cache, hex);
    std::printf("kelvanite: cached derived disc %s\n", path_utf8(cache).c_str());
    std::fflush(stdout);
    *out = cache;
    return true;
}

} // namespace KelvaniteV4
