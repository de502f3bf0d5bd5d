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

constexpr size_t kCommandMax = 8191;
constexpr size_t kTailMax = 8192;
constexpr size_t kLineMax = 1023;
constexpr size_t kAnnouncedMax = 767;
constexpr size_t kReasonMax = 599;
constexpr uint16_t kSpanRequest = 9, kSpanDoneJoin = 10, kSpanPrepare = 11, kSpanChild = 12;

enum { STATE_IDLE = 0, STATE_RUNNING = 1, STATE_DONE = 2 };

// configuration (emulation thread)
std::vector<std::string> s_argv;
std::string s_cwd, s_cache_dir, s_capture_path;
bool s_ever_configured = false;

std::atomic<int32_t> s_state{STATE_IDLE};
std::atomic<int32_t> s_last_exit{-1};
std::thread s_watch, s_publish;
uint64_t (*s_clock)(void) = nullptr;

std::mutex s_lock;
std::condition_variable s_cv;
// under s_lock
long s_pid = -1;
std::string s_out, s_line;
bool s_overflow = false, s_stop = false, s_input_done = false;
std::deque<std::string> s_raw;
overlay_prepared_dll* s_ready = nullptr;
int32_t s_preparing = 0;
bool s_committing = false;
uint32_t s_ready_count = 0, s_ready_high = 0;
uint32_t s_prepared = 0, s_prepare_failed = 0, s_prepare_retried = 0, s_prepare_given_up = 0;
uint64_t s_prepare_total_us = 0, s_prepare_max_us = 0, s_prepare_last_us = 0;
uint32_t s_parse_failures = 0, s_drops = 0, s_failed_loads = 0;
// protocol results: the watch thread writes them, the emulation thread
// reads them after joining it
bool s_result_seen = false;
uint32_t s_ok = 0, s_failed = 0, s_skipped = 0;

// history (emulation thread)
uint32_t s_runs = 0, s_fails = 0, s_rescans = 0, s_consecutive = 0, s_fail_total = 0;
uint64_t s_retry_ms = 0;
bool s_broken_reported = false;
std::string s_degraded;
int32_t s_have_toolchain = -1;

uint64_t now_ms() { return s_clock ? s_clock() : psx_host_mono_ms(); }

void degrade(const std::string& reason)
{
    if (s_degraded.empty()) s_degraded = reason.substr(0, kReasonMax);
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

bool is_absolute(const std::string& p)
{
    return !p.empty() && (p[0] == '/' || p[0] == '\\' ||
                          (p.size() > 2 && p[1] == ':' && (p[2] == '\\' || p[2] == '/')));
}

std::string resolve_against(const std::string& value, const std::string& cwd)
{
    return is_absolute(value) || cwd.empty() ? value : cwd + "/" + value;
}

void check_interpreter()
{
    const std::string first = s_argv[0].substr(0, 259);
    std::string found;
    if (first.find('/') != std::string::npos) {
        const std::string p = resolve_against(first, s_cwd);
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

void check_paths()
{
    for (size_t i = 1; i < s_argv.size(); ++i) {
        for (const char* option : {"--deduzoiler", "--runtime-include"}) {
            const std::string& w = s_argv[i];
            const size_t n = strlen(option);
            std::string value;
            if (w == option && i + 1 < s_argv.size()) value = s_argv[i + 1];
            else if (w.compare(0, n, option) == 0 && w.size() > n && w[n] == '=') value = w.substr(n + 1);
            else continue;
            value = value.substr(0, 259);
            const std::string resolved = resolve_against(value, s_cwd);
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

// ---- output (watch thread, under s_lock) ----

void take_result(const AutocompileResult& r)
{
    s_result_seen = true;
    s_ok = r.ok;
    s_failed = r.failed;
    s_skipped = r.skipped;
}

void end_line()
{
    if (s_overflow) {
        ++s_parse_failures;
    } else {
        AutocompileResult r;
        if (autocompile_parse_result_line(s_line.data(), s_line.size(), &r)) {
            take_result(r);
        } else if (s_line.compare(0, 20, "PSX_SHARD_PUBLISHED ") == 0 && s_line.size() > 20) {
            const std::string path = s_line.substr(20);
            if (path.size() > kAnnouncedMax) {
                ++s_parse_failures;
            } else {
                try {
                    s_raw.push_back(path);
                    s_cv.notify_all();
                } catch (const std::bad_alloc&) {
                    ++s_drops;
                }
            }
        }
    }
    s_line.clear();
    s_overflow = false;
}

void take_output(const char* p, size_t n)
{
    s_out.append(p, n);
    if (s_out.size() > kTailMax) s_out.erase(0, s_out.size() - kTailMax);
    for (size_t i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '\r') continue;
        if (c == '\n') end_line();
        else if (s_line.size() < kLineMax) s_line += c;
        else s_overflow = true;
    }
}

void watch_main(PsxChild child)
{
    psx_thread_set_name("overlay-ac-watch");
    char buf[1024];
    for (;;) {
        const long n = psx_child_read(&child, buf, sizeof buf);
        if (n <= 0) break;
        std::lock_guard<std::mutex> lock(s_lock);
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
    std::lock_guard<std::mutex> lock(s_lock);
    // a last line without its line feed still counts as a line
    if (!s_line.empty() || s_overflow) end_line();
    s_pid = -1;
    s_last_exit.store(code);
    s_input_done = true;
    s_cv.notify_all();
}

// ---- publication (publish thread) ----

void publish_main()
{
    psx_thread_set_name("overlay-ac-publish");
    std::unique_lock<std::mutex> lock(s_lock);
    for (;;) {
        s_cv.wait(lock, [] { return !s_raw.empty() || s_input_done || s_stop; });
        if (s_stop) return;
        if (s_raw.empty()) {
            // the child's output ended and every announcement was handled
            s_state.store(STATE_DONE);
            return;
        }
        if (s_ready || s_committing) {
            s_cv.wait(lock);
            continue;
        }
        const std::string path = s_raw.front();
        s_raw.pop_front();
        ++s_preparing;
        lock.unlock();
        overlay_prepared_dll* prepared = nullptr;
        uint64_t last_us = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt) {
                std::unique_lock<std::mutex> pause(s_lock);
                ++s_prepare_retried;
                if (s_cv.wait_for(pause, std::chrono::milliseconds(100), [] { return s_stop; })) break;
            }
            const uint64_t span = g_psx_diag->host_span_begin();
            const uint64_t t0 = psx_perf_counter();
            prepared = overlay_loader_prepare_published(path.c_str());
            const uint64_t freq = psx_perf_frequency();
            last_us = freq ? (psx_perf_counter() - t0) * 1000000u / freq : 0;
            g_psx_diag->host_span_end(kSpanPrepare, span, prepared ? 1u : 0u);
            if (prepared) break;
        }
        lock.lock();
        --s_preparing;
        ++s_prepared;
        s_prepare_total_us += last_us;
        if (last_us > s_prepare_max_us) s_prepare_max_us = last_us;
        s_prepare_last_us = last_us;
        if (!prepared) {
            ++s_prepare_failed;
            ++s_prepare_given_up;
            ++s_failed_loads;
            s_cv.notify_all();
            continue;
        }
        s_cv.wait(lock, [] { return !s_ready || s_stop; });
        if (s_stop) {
            overlay_loader_discard_prepared(prepared);
            return;
        }
        s_ready = prepared;
        s_ready_count = 1;
        if (s_ready_high < 1) s_ready_high = 1;
        s_cv.notify_all();
    }
}

// Every per-run counter, the output and the flags back to a fresh run's
// (under s_lock).
void reset_run()
{
    s_out.clear();
    s_line.clear();
    s_overflow = s_stop = s_input_done = false;
    s_result_seen = false;
    s_ok = s_failed = s_skipped = 0;
    s_ready_high = 0;
    s_prepared = s_prepare_failed = s_prepare_retried = s_prepare_given_up = 0;
    s_prepare_total_us = s_prepare_max_us = s_prepare_last_us = 0;
    s_parse_failures = s_drops = s_failed_loads = 0;
}

// Empties both queues unless a preparation or a commit is in progress.
bool publish_discard_all()
{
    std::lock_guard<std::mutex> lock(s_lock);
    if (s_preparing || s_committing) return false;
    s_raw.clear();
    overlay_loader_discard_prepared(s_ready);
    s_ready = nullptr;
    s_ready_count = 0;
    s_cv.notify_all();
    return true;
}

// ---- runs ----

void backoff()
{
    const uint32_t c = s_consecutive;
    ++s_fails;
    uint64_t delay = 300000;
    if (c <= 30) {
        s_consecutive = c + 1;
        if (c == 0) delay = 1000;
        else if (c <= 18) delay = 1000ull << c < 300000 ? 1000ull << c : 300000;
    }
    s_retry_ms = now_ms() + delay;
}

void broken_report()
{
    if (s_broken_reported || s_consecutive <= 2) return;
    s_broken_reported = true;
    const int32_t exit_code = s_last_exit.load();
    char reason[512];
    snprintf(reason, sizeof reason,
             "overlay autocompile failed %u consecutive runs (last exit %d); nothing is being compiled to native "
             "code, so overlay execution stays in the interpreter. Check [runtime] overlay_autocompile_cmd in "
             "game.toml: every path in it must resolve from the process working directory.",
             s_consecutive, exit_code);
    degrade(reason);
    std::string tail;
    {
        std::lock_guard<std::mutex> lock(s_lock);
        tail = s_out.size() > 8191 ? s_out.substr(s_out.size() - 8191) : s_out;
    }
    printf("kelvanite: WARNING: overlay autocompile has failed %u consecutive runs (last exit %d).\n"
           "  Nothing is being compiled to native code, so overlay execution stays in the interpreter and\n"
           "  frame times will be far worse than this build is capable of.\n"
           "  Check [runtime] overlay_autocompile_cmd in game.toml: every path in it must resolve from the\n"
           "  process working directory, and the deduzoiler and tools/compile_overlays.py it names must exist.\n"
           "  Last compiler output:\n%s%s",
           s_consecutive, exit_code, tail.empty() ? "    (no output captured)\n" : tail.c_str(),
           !tail.empty() && tail.back() != '\n' ? "\n" : "");
    fflush(stdout);
}

void run_failed()
{
    backoff();
    broken_report();
}

std::vector<std::string> child_environment(bool& ok)
{
    ok = true;
    std::vector<std::string> env = psx_environment_copy();
    if (!s_cache_dir.empty()) psx_env_list_set(env, "PSX_OVERLAY_CACHE_DIR", s_cache_dir);
    if (!s_capture_path.empty()) psx_env_list_set(env, "PSX_OVERLAY_CAPTURES", s_capture_path);
    psx_env_list_set(env, "PSX_OVERLAY_LIVE_AUTOCOMPILE", "1");
    psx_env_list_set(env, "PSX_OVERLAY_FLAVOR", "0");
    psx_env_list_set(env, "PSX_OVERLAY_ARCH_ABI", OVERLAY_ARCH_ABI);
    if (!s_cache_dir.empty()) {
        const std::string tmp = s_cache_dir + "/tmp";
        std::error_code ec;
        fs::create_directories(tmp, ec);
        if (!psx_path_is_dir(tmp.c_str())) {
            ok = false;
            return env;
        }
        for (const char* name : {"TMPDIR", "TEMP", "TMP"}) psx_env_list_set(env, name, tmp);
    }
    return env;
}

void stop_threads()
{
    long pid;
    {
        std::lock_guard<std::mutex> lock(s_lock);
        s_stop = true;
        pid = s_pid;
        s_cv.notify_all();
    }
    psx_child_kill(pid);
    if (s_watch.joinable()) s_watch.join();
    if (s_publish.joinable()) s_publish.join();
}

int32_t c_configured(void) { return autocompile_configured(); }
int32_t c_request(void) { return autocompile_request(); }
int32_t c_busy(void) { return autocompile_busy(); }
void c_poll(void) { autocompile_poll_main(); }
const code_provider_runner kRunner = {c_configured, c_request, c_busy, c_poll};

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

std::vector<std::string> autocompile_command_words() { return s_argv; }

// A command over the limit is refused whole (never cut), with a message.
static bool command_fits(size_t length)
{
    if (length <= kCommandMax) return true;
    fprintf(stderr,
            "kelvanite: overlay autocompile command is %zu chars, over the %zu-char limit; autocompile "
            "DISABLED. Shorten the command (an @file for long --force-interior lists) instead of relying on "
            "truncation.\n",
            length, kCommandMax);
    return false;
}

void autocompile_configure_argv(const std::vector<std::string>& argv, const char* cwd)
{
    if (!command_fits(joined(argv).size())) {
        s_argv.clear();
        return;
    }
    s_argv = argv;
    s_cwd = cwd ? cwd : "";
    if (s_cwd.size() > 511) s_cwd.resize(511);
    s_ever_configured = true;
    code_provider_set_runner(&kRunner);
    if (!s_argv.empty()) {
        check_interpreter();
        check_paths();
    }
}

extern "C" {

void autocompile_configure(const char* command, const char* cwd)
{
    const std::string text = command ? command : "";
    if (!command_fits(text.size())) {
        s_argv.clear();
        return;
    }
    autocompile_configure_argv(autocompile_split_command(text), cwd);
}

void autocompile_set_cache_paths(const char* cache_dir, const char* capture_path)
{
    s_cache_dir = cache_dir ? std::string(cache_dir).substr(0, 511) : "";
    s_capture_path = capture_path ? std::string(capture_path).substr(0, 511) : "";
}

int32_t autocompile_configured(void) { return s_argv.empty() ? 0 : 1; }
int32_t autocompile_busy(void) { return s_state.load() != STATE_IDLE ? 1 : 0; }

int32_t autocompile_request(void)
{
    if (s_argv.empty() || s_state.load() != STATE_IDLE) return 0;
    if (s_retry_ms && now_ms() < s_retry_ms) return 0;
    if (!publish_discard_all()) return 0;
    const uint64_t span = g_psx_diag->host_span_begin();
    {
        std::lock_guard<std::mutex> lock(s_lock);
        reset_run();
    }
    s_last_exit.store(-1);
    bool env_ok = true;
    PsxChildSpec spec;
    spec.argv = s_argv;
    spec.env = child_environment(env_ok);
    spec.cwd = s_cwd;
    spec.lower_priority = true;
    PsxChild child;
    std::string why;
    if (!env_ok || !psx_child_start(spec, &child, &why)) {
        if (!why.empty()) {
            std::lock_guard<std::mutex> lock(s_lock);
            s_out = why + "\n";
        }
        run_failed();
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(s_lock);
        s_pid = child.pid;
    }
    s_state.store(STATE_RUNNING);
    ++s_runs;
    try {
        s_publish = std::thread(publish_main);
        s_watch = std::thread(watch_main, child);
    } catch (const std::system_error&) {
        if (!s_watch.joinable()) {
            psx_child_kill(child.pid);
            psx_child_close_output(&child);
            int code = 0;
            psx_child_wait(&child, &code);
            s_last_exit.store(8);
            std::lock_guard<std::mutex> lock(s_lock);
            s_pid = -1;
        }
        stop_threads();
        s_state.store(STATE_IDLE);
        run_failed();
        return 0;
    }
    g_psx_diag->host_span_end(kSpanRequest, span, (uint32_t)s_runs);
    return 1;
}

void autocompile_poll_main(void)
{
    overlay_prepared_dll* item = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_lock);
        if (s_ready) {
            item = s_ready;
            s_ready = nullptr;
            s_ready_count = 0;
            s_committing = true;
        }
    }
    if (item) {
        const int32_t r = overlay_loader_commit_published(item);
        std::lock_guard<std::mutex> lock(s_lock);
        if (r < 1) ++s_failed_loads;
        s_committing = false;
        ++s_rescans;
        s_cv.notify_all();
    }
    if (s_state.load() != STATE_DONE) return;
    {
        std::lock_guard<std::mutex> lock(s_lock);
        if (!s_raw.empty() || s_ready || s_preparing || s_committing) return;
    }
    const uint64_t span = g_psx_diag->host_span_begin();
    if (s_publish.joinable()) s_publish.join();
    if (s_watch.joinable()) s_watch.join();
    g_psx_diag->host_span_end(kSpanDoneJoin, span, 0);
    if (!s_result_seen) {
        std::lock_guard<std::mutex> lock(s_lock);
        AutocompileResult r;
        if (autocompile_find_result_in_tail(s_out.data(), s_out.size(), &r)) take_result(r);
    }
    if (s_result_seen) s_fail_total += s_failed;
    s_state.store(STATE_IDLE);
    overlay_loader_rescan();
    ++s_rescans;
    bool clean;
    {
        std::lock_guard<std::mutex> lock(s_lock);
        clean = s_result_seen && s_failed == 0 && !s_drops && !s_failed_loads && !s_parse_failures &&
                s_last_exit.load() == 0;
    }
    if (clean) {
        s_consecutive = 0;
        s_retry_ms = 0;
    } else {
        run_failed();
    }
}

void autocompile_shutdown(void)
{
    if (!s_ever_configured) return;
    stop_threads();
    publish_discard_all();
    std::lock_guard<std::mutex> lock(s_lock);
    s_raw.clear();
    s_state.store(STATE_IDLE);
}

int32_t autocompile_toolchain_available(void)
{
    if (s_have_toolchain < 0) {
        s_have_toolchain = 0;
        for (const char* name : {"gcc", "cc", "clang"})
            if (!psx_find_program(name).empty()) {
                s_have_toolchain = 1;
                break;
            }
    }
    return s_have_toolchain;
}

int32_t autocompile_check_toolchain_hash(const char* include_dir, uint32_t runtime_hash)
{
    if (!include_dir || !*include_dir) return 1;
    const std::string file = std::string(include_dir) + "/overlay_codegen_hash.h";
    std::ifstream in(file, std::ios::binary);
    if (!in) return 1;
    char text[1024] = {};
    in.read(text, sizeof text - 1);
    const char* name = strstr(text, "PSX_OVERLAY_CODEGEN_HASH");
    if (!name) return 1;
    const char* p = name + strlen("PSX_OVERLAY_CODEGEN_HASH");
    char* end = nullptr;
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

const char* autocompile_degraded_reason(void) { return s_degraded.empty() ? nullptr : s_degraded.c_str(); }

const char* autocompile_state_name(void)
{
    switch (s_state.load()) {
    case STATE_RUNNING: return "running";
    case STATE_DONE: return "done";
    default: return "idle";
    }
}

int autocompile_status_json(char* buffer, size_t size)
{
    const uint64_t t = now_ms();
    std::string j = "{\"degraded\":";
    j += s_degraded.empty() ? "0" : "1";
    j += ",\"degraded_reason\":";
    json_text(j, s_degraded, 712);
    char num[600];
    {
        std::lock_guard<std::mutex> lock(s_lock);
        snprintf(num, sizeof num,
                 ",\"configured\":%d,\"state\":\"%s\",\"runs\":%u,\"fails\":%u,\"rescans\":%u,\"last_exit\":%d,"
                 "\"consecutive_fails\":%u,\"retry_ms\":%llu,\"shard_ok\":%u,\"shard_fail\":%u,\"shard_skipped\":%u,"
                 "\"shard_fail_total\":%u,\"shard_result_seen\":%d,\"publish_ready\":%u,"
                 "\"publish_ready_highwater\":%u,\"publish_preparing\":%d,\"publish_prepare_count\":%u,"
                 "\"publish_prepare_fail\":%u,\"publish_prepare_retry\":%u,\"publish_prepare_giveup\":%u,"
                 "\"publish_prepare_total_us\":%llu,\"publish_prepare_max_us\":%llu,"
                 "\"publish_prepare_last_us\":%llu,\"output_tail\":",
                 autocompile_configured(), autocompile_state_name(), s_runs, s_fails, s_rescans, s_last_exit.load(),
                 s_consecutive, (unsigned long long)(s_retry_ms > t ? s_retry_ms - t : 0), s_ok, s_failed,
                 s_skipped, s_fail_total, s_result_seen ? 1 : 0, s_ready_count, s_ready_high, s_preparing,
                 s_prepared, s_prepare_failed, s_prepare_retried, s_prepare_given_up,
                 (unsigned long long)s_prepare_total_us, (unsigned long long)s_prepare_max_us,
                 (unsigned long long)s_prepare_last_us);
        j += num;
        json_text(j, s_out.size() > 900 ? s_out.substr(s_out.size() - 900) : s_out, 2040);
    }
    j += "}";
    if (buffer && size) snprintf(buffer, size, "%s", j.c_str());
    return (int)j.size();
}

void autocompile_set_clock(uint64_t (*ms)(void)) { s_clock = ms; }

void autocompile_get_stats(autocompile_stats* out)
{
    if (!out) return;
    std::lock_guard<std::mutex> lock(s_lock);
    *out = {s_runs, s_fails, s_rescans, s_consecutive, s_last_exit.load(), s_result_seen ? 1 : 0, s_ok, s_failed,
            s_skipped, s_fail_total, s_parse_failures, s_drops, s_failed_loads, s_prepared, s_prepare_failed,
            s_prepare_retried, s_prepare_given_up, s_retry_ms};
}

void autocompile_test_reset(void)
{
    autocompile_shutdown();
    s_argv.clear();
    s_cwd.clear();
    s_cache_dir.clear();
    s_capture_path.clear();
    s_ever_configured = false;
    s_runs = s_fails = s_rescans = s_consecutive = s_fail_total = 0;
    s_retry_ms = 0;
    s_broken_reported = false;
    s_degraded.clear();
    s_last_exit.store(-1);
    s_clock = nullptr;
    std::lock_guard<std::mutex> lock(s_lock);
    reset_run();
}

} // extern "C"
