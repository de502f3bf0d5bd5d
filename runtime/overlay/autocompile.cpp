// The autocompile runner. The command is an argument vector from start to
// finish: nothing is ever handed to a shell, so a path with spaces or shell
// characters reaches the child as one word and runs nothing. The child's
// environment is built as a list (this process's environment is never
// changed while threads run). One mutex guards the output tail, the line
// buffer, the publication queues and their counters; the condition
// variable is woken on every change of them.
#include "overlay/autocompile.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/diag_sink.h"
#include "overlay/autocompile_protocol.h"
#include "overlay/code_provider.h"
#include "overlay/overlay_cache_paths.h"
#include "overlay/overlay_loader.h"
#include "overlay/overlay_publish.h"
#include "platform/psx_clock.h"
#include "platform/psx_dirs.h"
#include "platform/psx_process.h"
#include "platform/psx_thread.h"

namespace fs = std::filesystem;

namespace {

// Runs one compile command at a time as a child process and feeds the modules it announces to the
// overlay loader. A request starts the child and two threads: the watch thread turns output into
// result counts and queued paths, and the publish thread prepares those paths in order and parks
// each success in a one-item slot, which the per-frame poll commits. The state goes from idle to
// running in the request, to done in the publish thread and back to idle in the poll, which joins
// both threads and judges the run. A failed run sets a time before which new requests are refused.
constexpr size_t kCommandMax = 8191;
constexpr size_t kTailMax = 8192;
constexpr size_t kLineMax = 1023;
constexpr size_t kAnnouncedMax = 767;
constexpr size_t kReasonMax = 599;
constexpr uint16_t kSpanRequest = 9, kSpanDoneJoin = 10, kSpanPrepare = 11, kSpanChild = 12;

enum { STATE_IDLE = 0, STATE_RUNNING = 1, STATE_DONE = 2 };

// Settings of the runner (emulation thread).
struct Config {
    std::vector<std::string> argv;
    std::string cwd, cache_dir, capture_path;
    // Stays set even if a later command is refused, so that shutdown still stops a run started
    // under an earlier one.
    bool ever_configured = false;
};

// Per-run counters, the output and the flags (under the lock); the
// protocol results are written by the watch thread and read by the
// emulation thread after joining it.
struct Run {
    std::string out, line;
    // overflow marks the current line as too long, stop asks the publish thread to leave, and
    // input_done says that the child's output has ended and its exit code is stored.
    bool overflow = false, stop = false, input_done = false;
    // Can only be 0 or 1, because the ready slot holds a single module.
    uint32_t ready_high = 0;
    uint32_t prepared = 0, prepare_failed = 0, prepare_retried = 0, prepare_given_up = 0;
    uint64_t prepare_total_us = 0, prepare_max_us = 0, prepare_last_us = 0;
    uint32_t parse_failures = 0, drops = 0, failed_loads = 0;
    bool result_seen = false;
    uint32_t ok = 0, failed = 0, skipped = 0;
};

// Outcomes across runs (emulation thread).
struct History {
    // consecutive selects the backoff delay and stops rising at 31; a clean run puts it back to 0.
    // fail_total adds up the failed shards the runs reported, not the failed runs.
    uint32_t runs = 0, fails = 0, rescans = 0, consecutive = 0, fail_total = 0;
    // An absolute time on the now_ms clock before which requests are refused; 0 means no wait.
    uint64_t retry_ms = 0;
    bool broken_reported = false;
    std::string degraded;
};

// The runner's one record.
struct Autocompile {
    Config cfg;
    // Atomic because the publish thread stores STATE_DONE while the emulation thread reads the
    // state without the lock.
    std::atomic<int32_t> state{STATE_IDLE};
    std::atomic<int32_t> last_exit{-1};
    std::thread watch, publish;
    uint64_t (*clock)(void) = nullptr;

    std::mutex lock;
    std::condition_variable cv;
    // under lock
    long pid = -1;
    // Announced paths in order of arrival, filled by the watch thread and emptied by the publish
    // thread.
    std::deque<std::string> raw;
    // The one prepared module waiting for the poll. The slot owns it until it is committed or
    // discarded.
    overlay_prepared_dll* ready = nullptr;
    // 1 while the publish thread works on a path outside the lock. That path is in neither queue
    // then, so this count is the only sign of it.
    int32_t preparing = 0;
    // Set while the poll commits a module outside the lock; it keeps the publish thread from
    // starting the next path and the queues from being discarded.
    bool committing = false;
    uint32_t ready_count = 0;
    Run run;

    History hist;
    int32_t have_toolchain = -1;  // probed once per process
};

Autocompile g_ac;

uint64_t now_ms() { return g_ac.clock ? g_ac.clock() : psx_host_mono_ms(); }

// Keeps the first reason only. A later and more general report, such as the one about repeated
// failures, does not replace an earlier specific one.
void degrade(const std::string& reason)
{
    if (g_ac.hist.degraded.empty()) g_ac.hist.degraded = reason.substr(0, kReasonMax);
}

std::string joined(const std::vector<std::string>& words)
{
    std::string s;
    for (const std::string& w : words) {
        if (!s.empty()) s += ' ';
        s += w;
    }
    return s;
}

// Accepts a leading slash or backslash, or a drive with a separator: "C:/x" is absolute, while
// "C:x" is not and gets joined to the working directory.
bool is_absolute(const std::string& p)
{
    return !p.empty() && (p[0] == '/' || p[0] == '\\' ||
                          (p.size() > 2 && p[1] == ':' && (p[2] == '\\' || p[2] == '/')));
}

std::string resolve_against(const std::string& value, const std::string& cwd)
{
    return is_absolute(value) || cwd.empty() ? value : cwd + "/" + value;
}

// Reports a bad interpreter ahead of the first run but does not disable the runner. It reads word
// 0, so the command must not be empty.
void check_interpreter()
{
    const std::string first = g_ac.cfg.argv[0].substr(0, 259);
    std::string found;
    // A word with a slash is a path and is tested against the configured working directory; a bare
    // name is looked up on PATH.
    if (first.find('/') != std::string::npos) {
        const std::string p = resolve_against(first, g_ac.cfg.cwd);
        if (psx_path_is_file(p.c_str())) found = p;
    } else {
        found = psx_find_program(first);
    }
    if (found.empty()) {
        degrade("overlay autocompile interpreter \"" + first +
                "\" does not resolve on PATH; every compile run will fail and overlay execution will stay in the "
                "interpreter.");
        printf("kelvanite: overlay autocompile interpreter '%s' does not resolve on PATH \xE2\x80\x94 every compile "
               "run will fail.\n",
               first.c_str());
        fflush(stdout);
        return;
    }
    printf("kelvanite: overlay autocompile interpreter: %s\n", found.c_str());
    const std::string folder = fs::path(found).parent_path().string();
    // The build is recognised by its runtime DLL lying in the same folder as the program. The
    // first match is enough, so the warning appears once.
    for (const char* dll : {"msys-2.0.dll", "cygwin1.dll"}) {
        if (!psx_path_is_file((folder + "/" + dll).c_str())) continue;
        degrade("overlay autocompile interpreter \"" + first + "\" is an MSYS2/Cygwin build (" + dll +
                " beside it); it crashes under the job spawn before producing output, so every compile fails with "
                "no diagnostics. Use \"py -3 ...\" in [runtime] overlay_autocompile_cmd.");
        printf("kelvanite: WARNING: that interpreter is an MSYS2/Cygwin build (%s beside it).\n"
               "  Cygwin-runtime processes crash under the autocompile job spawn before producing output,\n"
               "  so every overlay compile will fail with no diagnostics. Use the Windows Python launcher\n"
               "  instead: overlay_autocompile_cmd = \"py -3 ...\" in game.toml.\n",
               dll);
        break;
    }
    fflush(stdout);
}

// Checks the values of two path options and, like the interpreter check, only reports what it
// finds.
void check_paths()
{
    for (size_t i = 1; i < g_ac.cfg.argv.size(); ++i) {
        for (const char* option : {"--deduzoiler", "--runtime-include"}) {
            const std::string& w = g_ac.cfg.argv[i];
            const size_t n = strlen(option);
            std::string value;
            // Both spellings are understood: "--deduzoiler tools/x" takes the next word, and
            // "--deduzoiler=tools/x" takes the text after the equals sign. An option that is the
            // last word and has no value is passed over.
            if (w == option && i + 1 < g_ac.cfg.argv.size()) value = g_ac.cfg.argv[i + 1];
            else if (w.compare(0, n, option) == 0 && w.size() > n && w[n] == '=') value = w.substr(n + 1);
            else continue;
            value = value.substr(0, 259);
            const std::string resolved = resolve_against(value, g_ac.cfg.cwd);
            if (psx_path_is_file(resolved.c_str()) || psx_path_is_dir(resolved.c_str())) continue;
            degrade(std::string("overlay autocompile cannot start: ") + option + " \"" + value +
                    "\" does not exist (resolved to \"" + resolved +
                    "\"). Every compile will fail and overlay execution will stay in the interpreter. Fix the path "
                    "in [runtime] overlay_autocompile_cmd, or build the deduzoiler where it points.");
            printf("kelvanite: WARNING: overlay autocompile %s \"%s\" does not exist (resolved to \"%s\").\n"
                   "  Every overlay compile will fail and execution will stay in the interpreter.\n"
                   "  Query the debug server's autocompile_status (\"degraded_reason\") to see this without a "
                   "console.\n",
                   option, value.c_str(), resolved.c_str());
            fflush(stdout);
        }
    }
}

// ---- output (watch thread, under the lock) ----

void take_result(const AutocompileResult& r)
{
    g_ac.run.result_seen = true;
    g_ac.run.ok = r.ok;
    g_ac.run.failed = r.failed;
    g_ac.run.skipped = r.skipped;
}

// Handles one complete line and readies the buffer for the next. Lines that are neither a result
// nor an announcement are ignored here and survive only in the output tail.
void end_line()
{
    // A line that outgrew the buffer is incomplete, so it is counted and not parsed. One such
    // count is enough to keep the run from being judged clean.
    if (g_ac.run.overflow) {
        ++g_ac.run.parse_failures;
    } else {
        AutocompileResult r;
        if (autocompile_parse_result_line(g_ac.run.line.data(), g_ac.run.line.size(), &r)) {
            // The prefix is 20 characters long including its blank, so the path starts at index
            // 20; a prefix with nothing after it is ignored.
            take_result(r);
        } else if (g_ac.run.line.compare(0, 20, "PSX_SHARD_PUBLISHED ") == 0 && g_ac.run.line.size() > 20) {
            const std::string path = g_ac.run.line.substr(20);
            // An overlong path is refused whole, since a cut one would name a different file.
            if (path.size() > kAnnouncedMax) {
                ++g_ac.run.parse_failures;
            } else {
                try {
                    g_ac.raw.push_back(path);
                    g_ac.cv.notify_all();
                } catch (const std::bad_alloc&) {
                    ++g_ac.run.drops;
                }
            }
        }
    }
    g_ac.run.line.clear();
    g_ac.run.overflow = false;
}

// Keeps the raw text and the line apart. The tail drops its oldest bytes beyond 8192, while the
// line is carried over between calls, so an announcement split across two reads is still put
// together.
void take_output(const char* p, size_t n)
{
    g_ac.run.out.append(p, n);
    if (g_ac.run.out.size() > kTailMax) g_ac.run.out.erase(0, g_ac.run.out.size() - kTailMax);
    for (size_t i = 0; i < n; ++i) {
        const char c = p[i];
        // Dropping carriage returns lets lines ending in CR LF parse the same as lines ending in
        // LF.
        if (c == '\r') continue;
        if (c == '\n') end_line();
        else if (g_ac.run.line.size() < kLineMax) g_ac.run.line += c;
        else g_ac.run.overflow = true;
    }
}

void watch_main(PsxChild child)
{
    psx_thread_set_name("overlay-ac-watch");
    char buf[1024];
    for (;;) {
        // The read happens without the lock, so a silent child does not hold up the other threads.
        // A result of zero or less ends the loop.
        const long n = psx_child_read(&child, buf, sizeof buf);
        if (n <= 0) break;
        std::lock_guard<std::mutex> lock(g_ac.lock);
        take_output(buf, (size_t)n);
    }
    psx_child_close_output(&child);
    int code = -1;
    {
        // the id stays known (and killable) until it is reaped
        const uint64_t span = g_psx_diag->host_span_begin();
        if (!psx_child_wait(&child, &code)) code = -1;
        g_psx_diag->host_span_end(kSpanChild, span, (uint32_t)code);
    }
    std::lock_guard<std::mutex> lock(g_ac.lock);
    // a last line without its line feed still counts as a line
    if (!g_ac.run.line.empty() || g_ac.run.overflow) end_line();
    // Cleared once the wait is over, so that stop_threads no longer picks up the id of a child
    // that has ended.
    g_ac.pid = -1;
    // Stored before input_done is set: the publish thread may declare the run done as soon as it
    // sees that flag, and the poll then judges the run by this code.
    g_ac.last_exit.store(code);
    g_ac.run.input_done = true;
    g_ac.cv.notify_all();
}

// ---- publication (publish thread) ----

void publish_main()
{
    psx_thread_set_name("overlay-ac-publish");
    std::unique_lock<std::mutex> lock(g_ac.lock);
    for (;;) {
        g_ac.cv.wait(lock, [] { return !g_ac.raw.empty() || g_ac.run.input_done || g_ac.run.stop; });
        // Tested before the queue, so a stop leaves the remaining paths unprepared.
        if (g_ac.run.stop) return;
        if (g_ac.raw.empty()) {
            // the child's output ended and every announcement was handled
            g_ac.state.store(STATE_DONE);
            return;
        }
        // The next path is not started until the last module has been taken and committed. The
        // lock is held from the stop test to this wait, so a wakeup cannot slip in between, and a
        // spurious one just runs the loop again.
        if (g_ac.ready || g_ac.committing) {
            g_ac.cv.wait(lock);
            continue;
        }
        const std::string path = g_ac.raw.front();
        g_ac.raw.pop_front();
        // Raised before the lock is released, so that publish_discard_all and the poll can see
        // that a path is in hand.
        ++g_ac.preparing;
        lock.unlock();
        overlay_prepared_dll* prepared = nullptr;
        uint64_t last_us = 0;
        // Up to three attempts with a pause of 100 ms before the second and the third. The pause
        // waits on the condition variable, so a stop ends it at once.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt) {
                std::unique_lock<std::mutex> pause(g_ac.lock);
                ++g_ac.run.prepare_retried;
                if (g_ac.cv.wait_for(pause, std::chrono::milliseconds(100), [] { return g_ac.run.stop; })) break;
            }
            const uint64_t span = g_psx_diag->host_span_begin();
            const uint64_t t0 = psx_perf_counter();
            prepared = overlay_loader_prepare_published(path.c_str());
            const uint64_t freq = psx_perf_frequency();
            // Overwritten by each attempt, so the timing counters cover the last attempt only,
            // without the pauses.
            last_us = freq ? (psx_perf_counter() - t0) * 1000000u / freq : 0;
            g_psx_diag->host_span_end(kSpanPrepare, span, prepared ? 1u : 0u);
            if (prepared) break;
        }
        lock.lock();
        --g_ac.preparing;
        // Counts paths handled, failures included: two modules prepared and one given up make
        // prepared 3 and prepare_failed 1.
        ++g_ac.run.prepared;
        g_ac.run.prepare_total_us += last_us;
        if (last_us > g_ac.run.prepare_max_us) g_ac.run.prepare_max_us = last_us;
        g_ac.run.prepare_last_us = last_us;
        if (!prepared) {
            ++g_ac.run.prepare_failed;
            ++g_ac.run.prepare_given_up;
            ++g_ac.run.failed_loads;
            g_ac.cv.notify_all();
            continue;
        }
        g_ac.cv.wait(lock, [] { return !g_ac.ready || g_ac.run.stop; });
        if (g_ac.run.stop) {
            // No queue holds this module yet, so this thread has to release it before leaving.
            overlay_loader_discard_prepared(prepared);
            return;
        }
        // Ownership passes to the slot here; the next poll takes it from there.
        g_ac.ready = prepared;
        g_ac.ready_count = 1;
        if (g_ac.run.ready_high < 1) g_ac.run.ready_high = 1;
        g_ac.cv.notify_all();
    }
}

// Every per-run counter, the output and the flags back to a fresh run's
// (under the lock).
void reset_run() { g_ac.run = Run{}; }

// Empties both queues unless a preparation or a commit is in progress.
bool publish_discard_all()
{
    std::lock_guard<std::mutex> lock(g_ac.lock);
    if (g_ac.preparing || g_ac.committing) return false;
    g_ac.raw.clear();
    overlay_loader_discard_prepared(g_ac.ready);
    g_ac.ready = nullptr;
    g_ac.ready_count = 0;
    g_ac.cv.notify_all();
    return true;
}

// ---- runs ----

void backoff()
{
    const uint32_t c = g_ac.hist.consecutive;
    ++g_ac.hist.fails;
    uint64_t delay = 300000;
    // Past 30 the count is no longer raised, so it rests at 31 and cannot wrap round to the short
    // delays.
    if (c <= 30) {
        g_ac.hist.consecutive = c + 1;
        // The shift is limited to counts up to 18, far below the width of the 64-bit value; larger
        // counts keep the 300000 preset above.
        if (c == 0) delay = 1000;
        else if (c <= 18) delay = 1000ull << c < 300000 ? 1000ull << c : 300000;
    }
    g_ac.hist.retry_ms = now_ms() + delay;
}

// Speaks up at the third failure in a row, so backoff must have raised the count first. A clean
// run does not clear the flag, so the long message is printed once, until a test reset.
void broken_report()
{
    if (g_ac.hist.broken_reported || g_ac.hist.consecutive <= 2) return;
    g_ac.hist.broken_reported = true;
    const int32_t exit_code = g_ac.last_exit.load();
    char reason[512];
    snprintf(reason, sizeof reason,
             "overlay autocompile failed %u consecutive runs (last exit %d); nothing is being compiled to native "
             "code, so overlay execution stays in the interpreter. Check [runtime] overlay_autocompile_cmd in "
             "game.toml: every path in it must resolve from the process working directory.",
             g_ac.hist.consecutive, exit_code);
    degrade(reason);
    std::string tail;
    {
        // The tail is copied under the lock and printed after its release, so console output does
        // not hold up the other threads. The caller must not hold the lock, which is not
        // recursive.
        std::lock_guard<std::mutex> lock(g_ac.lock);
        tail = g_ac.run.out.size() > 8191 ? g_ac.run.out.substr(g_ac.run.out.size() - 8191) : g_ac.run.out;
    }
    printf("kelvanite: WARNING: overlay autocompile has failed %u consecutive runs (last exit %d).\n"
           "  Nothing is being compiled to native code, so overlay execution stays in the interpreter and\n"
           "  frame times will be far worse than this build is capable of.\n"
           "  Check [runtime] overlay_autocompile_cmd in game.toml: every path in it must resolve from the\n"
           "  process working directory, and the deduzoiler and tools/compile_overlays.py it names must exist.\n"
           "  Last compiler output:\n%s%s",
           g_ac.hist.consecutive, exit_code, tail.empty() ? "    (no output captured)\n" : tail.c_str(),
           !tail.empty() && tail.back() != '\n' ? "\n" : "");
    fflush(stdout);
}

void run_failed()
{
    backoff();
    broken_report();
}

// Builds on a copy of this process's variables. ok turns false when the temporary folder cannot be
// provided, and the caller then starts no child.
std::vector<std::string> child_environment(bool& ok)
{
    ok = true;
    std::vector<std::string> env = psx_environment_copy();
    if (!g_ac.cfg.cache_dir.empty()) psx_env_list_set(env, "PSX_OVERLAY_CACHE_DIR", g_ac.cfg.cache_dir);
    if (!g_ac.cfg.capture_path.empty()) psx_env_list_set(env, "PSX_OVERLAY_CAPTURES", g_ac.cfg.capture_path);
    psx_env_list_set(env, "PSX_OVERLAY_LIVE_AUTOCOMPILE", "1");
    psx_env_list_set(env, "PSX_OVERLAY_FLAVOR", "0");
    psx_env_list_set(env, "PSX_OVERLAY_ARCH_ABI", OVERLAY_ARCH_ABI);
    if (!g_ac.cfg.cache_dir.empty()) {
        const std::string tmp = g_ac.cfg.cache_dir + "/tmp";
        std::error_code ec;
        fs::create_directories(tmp, ec);
        // The folder itself is tested instead of the error code, so one left by an earlier run is
        // accepted.
        if (!psx_path_is_dir(tmp.c_str())) {
            ok = false;
            return env;
        }
        // All three names are set because programs differ in which one they read.
        for (const char* name : {"TMPDIR", "TEMP", "TMP"}) psx_env_list_set(env, name, tmp);
    }
    return env;
}

// Ends a run early and returns with both threads joined. The lock is released before joining,
// since both threads need it to finish.
void stop_threads()
{
    long pid;
    {
        std::lock_guard<std::mutex> lock(g_ac.lock);
        g_ac.run.stop = true;
        pid = g_ac.pid;
        g_ac.cv.notify_all();
    }
    // The watch thread does not look at the stop flag and leaves its loop only when reading ends,
    // so the child is killed before that thread is joined.
    psx_child_kill(pid);
    if (g_ac.watch.joinable()) g_ac.watch.join();
    if (g_ac.publish.joinable()) g_ac.publish.join();
}

int32_t c_configured(void) { return autocompile_configured(); }
int32_t c_request(void) { return autocompile_request(); }
int32_t c_busy(void) { return autocompile_busy(); }
void c_poll(void) { autocompile_poll_main(); }
// Has static storage, so the pointer given to code_provider_set_runner stays valid for the life of
// the process.
const code_provider_runner kRunner = {c_configured, c_request, c_busy, c_poll};

// Appends text as a quoted JSON string whose escaped content stays below limit bytes. Escapes are
// added whole or not at all, so the cut cannot split one.
void json_text(std::string& out, const std::string& text, size_t limit)
{
    std::string e;
    char u[8];
    for (unsigned char c : text) {
        std::string piece;
        if (c == '"' || c == '\\') piece = std::string("\\") + (char)c;
        else if (c == '\n') piece = "\\n";
        else if (c == '\t') piece = "\\t";
        else if (c == '\r') continue;
        else if (c < 0x20 || c >= 0x80) {
            snprintf(u, sizeof u, "\\u%04x", c);
            piece = u;
        } else piece = std::string(1, (char)c);
        if (e.size() + piece.size() >= limit) break;
        e += piece;
    }
    out += '"' + e + '"';
}

} // namespace

// Quotes may open in the middle of a word: a"b c"d gives the single word ab cd. A quote left open
// runs to the end of the text.
std::vector<std::string> autocompile_split_command(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    char quote = 0;
    for (char c : text) {
        if (quote) {
            if (c == quote) quote = 0;
            else word += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            // Marks a word as begun even if the quotes hold nothing, so "" yields an empty
            // argument instead of vanishing.
            in_word = true;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

std::vector<std::string> autocompile_command_words() { return g_ac.cfg.argv; }

// A command over the limit is refused whole (never cut), with a message.
static bool command_fits(size_t length)
{
    // A command of exactly 8191 characters passes and one of 8192 is refused.
    if (length <= kCommandMax) return true;
    fprintf(stderr,
            "kelvanite: overlay autocompile command is %zu chars, over the %zu-char limit; autocompile "
            "DISABLED. Shorten the command (an @file for long --force-interior lists) instead of relying on "
            "truncation.\n",
            length, kCommandMax);
    return false;
}

// Stores the command and registers the runner. A refused command clears the words, which alone
// makes the runner unconfigured; the working directory and the registration stay as they were.
void autocompile_configure_argv(const std::vector<std::string>& argv, const char* cwd)
{
    if (!command_fits(joined(argv).size())) {
        g_ac.cfg.argv.clear();
        return;
    }
    g_ac.cfg.argv = argv;
    g_ac.cfg.cwd = cwd ? cwd : "";
    if (g_ac.cfg.cwd.size() > 511) g_ac.cfg.cwd.resize(511);
    g_ac.cfg.ever_configured = true;
    code_provider_set_runner(&kRunner);
    // An empty command is a valid way to switch the runner off, and check_interpreter would have
    // no word 0 to read.
    if (!g_ac.cfg.argv.empty()) {
        check_interpreter();
        check_paths();
    }
}

extern "C" {

void autocompile_configure(const char* command, const char* cwd)
{
    const std::string text = command ? command : "";
    // Measures the text as written, quotes and extra blanks included; the split words are measured
    // again in autocompile_configure_argv.
    if (!command_fits(text.size())) {
        g_ac.cfg.argv.clear();
        return;
    }
    autocompile_configure_argv(autocompile_split_command(text), cwd);
}

void autocompile_set_cache_paths(const char* cache_dir, const char* capture_path)
{
    g_ac.cfg.cache_dir = cache_dir ? std::string(cache_dir).substr(0, 511) : "";
    g_ac.cfg.capture_path = capture_path ? std::string(capture_path).substr(0, 511) : "";
}

int32_t autocompile_configured(void) { return g_ac.cfg.argv.empty() ? 0 : 1; }
// Counts a finished run as busy until the poll has closed it, because its threads are not joined
// before that.
int32_t autocompile_busy(void) { return g_ac.state.load() != STATE_IDLE ? 1 : 0; }

// Starts a run if a command is set, the runner is idle, the backoff time has passed and no module
// is in hand. A refusal for one of these reasons returns 0 without counting as a failure.
int32_t autocompile_request(void)
{
    if (g_ac.cfg.argv.empty() || g_ac.state.load() != STATE_IDLE) return 0;
    if (g_ac.hist.retry_ms && now_ms() < g_ac.hist.retry_ms) return 0;
    if (!publish_discard_all()) return 0;
    const uint64_t span = g_psx_diag->host_span_begin();
    {
        std::lock_guard<std::mutex> lock(g_ac.lock);
        // Also clears the stop flag of an earlier shutdown, without which the new publish thread
        // would leave at once.
        reset_run();
    }
    g_ac.last_exit.store(-1);
    bool env_ok = true;
    PsxChildSpec spec;
    spec.argv = g_ac.cfg.argv;
    spec.env = child_environment(env_ok);
    spec.cwd = g_ac.cfg.cwd;
    spec.lower_priority = true;
    PsxChild child;
    std::string why;
    // A failed start raises fails but not runs. Its reason becomes the output text, so the
    // repeated-failure report can show it.
    if (!env_ok || !psx_child_start(spec, &child, &why)) {
        if (!why.empty()) {
            std::lock_guard<std::mutex> lock(g_ac.lock);
            g_ac.run.out = why + "\n";
        }
        run_failed();
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(g_ac.lock);
        // Published before the threads exist, so a stop can reach the child from the beginning.
        g_ac.pid = child.pid;
    }
    // Must come before the threads start: a very short run could store STATE_DONE first, and
    // storing STATE_RUNNING over it would leave the run open for good.
    g_ac.state.store(STATE_RUNNING);
    ++g_ac.hist.runs;
    try {
        g_ac.publish = std::thread(publish_main);
        g_ac.watch = std::thread(watch_main, child);
    } catch (const std::system_error&) {
        // Without a watch thread nobody else would reap the child, so it is killed, its output
        // closed and its exit awaited here.
        if (!g_ac.watch.joinable()) {
            psx_child_kill(child.pid);
            psx_child_close_output(&child);
            int code = 0;
            psx_child_wait(&child, &code);
            g_ac.last_exit.store(8);
            std::lock_guard<std::mutex> lock(g_ac.lock);
            g_ac.pid = -1;
        }
        // If the publish thread did start, the stop flag set in here wakes it and it is joined. A
        // thread object still joinable at the next assignment would end the process.
        stop_threads();
        g_ac.state.store(STATE_IDLE);
        run_failed();
        return 0;
    }
    g_psx_diag->host_span_end(kSpanRequest, span, (uint32_t)g_ac.hist.runs);
    return 1;
}

void autocompile_poll_main(void)
{
    overlay_prepared_dll* item = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_ac.lock);
        if (g_ac.ready) {
            item = g_ac.ready;
            g_ac.ready = nullptr;
            g_ac.ready_count = 0;
            // Set in the same locked step that empties the slot, so the publish thread cannot see
            // the slot free and start the next path before the commit is over.
            g_ac.committing = true;
        }
    }
    if (item) {
        // Runs without the lock, so the watch thread can go on taking output during the commit.
        const int32_t r = overlay_loader_commit_published(item);
        std::lock_guard<std::mutex> lock(g_ac.lock);
        if (r < 1) ++g_ac.run.failed_loads;
        g_ac.committing = false;
        ++g_ac.hist.rescans;
        g_ac.cv.notify_all();
    }
    if (g_ac.state.load() != STATE_DONE) return;
    {
        std::lock_guard<std::mutex> lock(g_ac.lock);
        // The run can be done while its last module still sits in the slot. Closing then waits for
        // a later call, after that module has been committed.
        if (!g_ac.raw.empty() || g_ac.ready || g_ac.preparing || g_ac.committing) return;
    }
    const uint64_t span = g_psx_diag->host_span_begin();
    // Both threads are at their end by now, so joining is short, and afterwards the run's results
    // can be read without the lock.
    if (g_ac.publish.joinable()) g_ac.publish.join();
    if (g_ac.watch.joinable()) g_ac.watch.join();
    g_psx_diag->host_span_end(kSpanDoneJoin, span, 0);
    // Only if no complete line gave a result is the kept output searched for one.
    if (!g_ac.run.result_seen) {
        std::lock_guard<std::mutex> lock(g_ac.lock);
        AutocompileResult r;
        if (autocompile_find_result_in_tail(g_ac.run.out.data(), g_ac.run.out.size(), &r)) take_result(r);
    }
    if (g_ac.run.result_seen) g_ac.hist.fail_total += g_ac.run.failed;
    g_ac.state.store(STATE_IDLE);
    overlay_loader_rescan();
    // Counts commits as well as this closing rescan: a run with three committed modules adds 4.
    ++g_ac.hist.rescans;
    bool clean;
    {
        std::lock_guard<std::mutex> lock(g_ac.lock);
        // An exit code of 0 is not enough. A missing result line, a failed shard, a dropped or
        // overlong announcement or a module that did not load also makes the run a failure;
        // skipped shards do not.
        clean = g_ac.run.result_seen && g_ac.run.failed == 0 && !g_ac.run.drops && !g_ac.run.failed_loads && !g_ac.run.parse_failures &&
                g_ac.last_exit.load() == 0;
    }
    if (clean) {
        g_ac.hist.consecutive = 0;
        g_ac.hist.retry_ms = 0;
    } else {
        // Called after the lock's scope has closed, because broken_report locks the same mutex.
        run_failed();
    }
}

void autocompile_shutdown(void)
{
    if (!g_ac.cfg.ever_configured) return;
    stop_threads();
    // With both threads joined no preparation can be in progress, so the slot can be emptied.
    publish_discard_all();
    std::lock_guard<std::mutex> lock(g_ac.lock);
    g_ac.raw.clear();
    g_ac.state.store(STATE_IDLE);
}

int32_t autocompile_toolchain_available(void)
{
    // -1 means not probed yet. A negative answer is kept as well, so a compiler installed later is
    // not noticed by this process.
    if (g_ac.have_toolchain < 0) {
        g_ac.have_toolchain = 0;
        for (const char* name : {"gcc", "cc", "clang"})
            if (!psx_find_program(name).empty()) {
                g_ac.have_toolchain = 1;
                break;
            }
    }
    return g_ac.have_toolchain;
}

// Returns 0 only for a proven mismatch. A missing folder or file, a missing name, and a number
// that is absent or zero all count as a match.
int32_t autocompile_check_toolchain_hash(const char* include_dir, uint32_t runtime_hash)
{
    if (!include_dir || !*include_dir) return 1;
    const std::string file = std::string(include_dir) + "/overlay_codegen_hash.h";
    std::ifstream in(file, std::ios::binary);
    if (!in) return 1;
    char text[1024] = {};
    // Reads at most 1023 bytes into a zeroed buffer, so the text is always terminated for strstr;
    // a name further into the file is not found.
    in.read(text, sizeof text - 1);
    const char* name = strstr(text, "PSX_OVERLAY_CODEGEN_HASH");
    if (!name) return 1;
    const char* p = name + strlen("PSX_OVERLAY_CODEGEN_HASH");
    char* end = nullptr;
    // Base 0 accepts decimal and 0x notation, and parsing stops at the first other character, so
    // 0x1234u gives 0x1234.
    const unsigned long value = strtoul(p, &end, 0);
    if (end == p || value == 0 || value == runtime_hash) return 1;
    char reason[700];
    snprintf(reason, sizeof reason,
             "stale overlay toolchain: %s names codegen hash 0x%08lx but this runtime was built with 0x%08x, so "
             "compiled shards would land in a cache directory the runtime never reads and every overlay would stay "
             "interpreted. Restage overlay_toolchain/ from the framework this runtime was built against "
             "(kelvanite_cli.py rebuild, or tools/release_stage.py).",
             file.c_str(), value, runtime_hash);
    degrade(reason);
    return 0;
}

// The pointer refers to the stored string, which does not change once set until
// autocompile_test_reset clears it.
const char* autocompile_degraded_reason(void) { return g_ac.hist.degraded.empty() ? nullptr : g_ac.hist.degraded.c_str(); }

const char* autocompile_state_name(void)
{
    switch (g_ac.state.load()) {
    case STATE_RUNNING: return "running";
    case STATE_DONE: return "done";
    default: return "idle";
    }
}

// The return value is the full length even if the buffer was too small, as with snprintf, so a
// result of size or more means the copy was cut. A null buffer gives just the length.
int autocompile_status_json(char* buffer, size_t size)
{
    const uint64_t t = now_ms();
    std::string j = "{\"degraded\":";
    j += g_ac.hist.degraded.empty() ? "0" : "1";
    j += ",\"degraded_reason\":";
    json_text(j, g_ac.hist.degraded, 712);
    char num[600];
    {
        // Held while the counters are formatted so that they belong together; the two functions
        // called in the argument list take no lock.
        std::lock_guard<std::mutex> lock(g_ac.lock);
        snprintf(num, sizeof num,
                 ",\"configured\":%d,\"state\":\"%s\",\"runs\":%u,\"fails\":%u,\"rescans\":%u,\"last_exit\":%d,"
                 "\"consecutive_fails\":%u,\"retry_ms\":%llu,\"shard_ok\":%u,\"shard_fail\":%u,\"shard_skipped\":%u,"
                 "\"shard_fail_total\":%u,\"shard_result_seen\":%d,\"publish_ready\":%u,"
                 "\"publish_ready_highwater\":%u,\"publish_preparing\":%d,\"publish_prepare_count\":%u,"
                 "\"publish_prepare_fail\":%u,\"publish_prepare_retry\":%u,\"publish_prepare_giveup\":%u,"
                 "\"publish_prepare_total_us\":%llu,\"publish_prepare_max_us\":%llu,"
                 "\"publish_prepare_last_us\":%llu,\"output_tail\":",
                 autocompile_configured(), autocompile_state_name(), g_ac.hist.runs, g_ac.hist.fails, g_ac.hist.rescans, g_ac.last_exit.load(),
                 g_ac.hist.consecutive, (unsigned long long)(g_ac.hist.retry_ms > t ? g_ac.hist.retry_ms - t : 0), g_ac.run.ok, g_ac.run.failed,
                 g_ac.run.skipped, g_ac.hist.fail_total, g_ac.run.result_seen ? 1 : 0, g_ac.ready_count, g_ac.run.ready_high, g_ac.preparing,
                 g_ac.run.prepared, g_ac.run.prepare_failed, g_ac.run.prepare_retried, g_ac.run.prepare_given_up,
                 (unsigned long long)g_ac.run.prepare_total_us, (unsigned long long)g_ac.run.prepare_max_us,
                 (unsigned long long)g_ac.run.prepare_last_us);
        j += num;
        json_text(j, g_ac.run.out.size() > 900 ? g_ac.run.out.substr(g_ac.run.out.size() - 900) : g_ac.run.out, 2040);
    }
    j += "}";
    if (buffer && size) snprintf(buffer, size, "%s", j.c_str());
    return (int)j.size();
}

void autocompile_set_clock(uint64_t (*ms)(void)) { g_ac.clock = ms; }

// The structure is filled by position, so the order of the values must follow the field order in
// the header.
void autocompile_get_stats(autocompile_stats* out)
{
    if (!out) return;
    std::lock_guard<std::mutex> lock(g_ac.lock);
    *out = {g_ac.hist.runs, g_ac.hist.fails, g_ac.hist.rescans, g_ac.hist.consecutive, g_ac.last_exit.load(), g_ac.run.result_seen ? 1 : 0, g_ac.run.ok, g_ac.run.failed,
            g_ac.run.skipped, g_ac.hist.fail_total, g_ac.run.parse_failures, g_ac.run.drops, g_ac.run.failed_loads, g_ac.run.prepared, g_ac.run.prepare_failed,
            g_ac.run.prepare_retried, g_ac.run.prepare_given_up, g_ac.hist.retry_ms};
}

void autocompile_test_reset(void)
{
    // Has to come first: it returns early when ever_configured is false, so clearing the settings
    // before it would leave a run and its threads going. The cached toolchain answer survives the
    // reset.
    autocompile_shutdown();
    g_ac.cfg = Config{};
    g_ac.hist = History{};
    g_ac.last_exit.store(-1);
    g_ac.clock = nullptr;
    std::lock_guard<std::mutex> lock(g_ac.lock);
    reset_run();
}

} // extern "C"
