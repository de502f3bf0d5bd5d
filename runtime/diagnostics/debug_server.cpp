// The inspection server's life, its I/O thread and the hand-off to the
// emulation thread. Each request handed over carries a sequence number and
// its reply is sent only to the connection that asked for it, so a reply
// that comes too late (after the busy line) reaches no one. A connection
// must deliver its request within a deadline, so a silent client cannot
// hold the server; an HTTP request is run only when its Host and Origin
// headers name this machine (see debug_request.h).
#include "diagnostics/debug_cmd_families.h"
#include "diagnostics/debug_cmd_machine.h"
#include "diagnostics/debug_cmd_render.h"
#include "diagnostics/debug_freeze.h"
#include "diagnostics/debug_input_override.h"
#include "diagnostics/debug_mmio_trace.h"
#include "diagnostics/debug_probes.h"
#include "diagnostics/debug_wtrace.h"
#include "diagnostics/debug_server.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/diag_sink.h"
#include "diagnostics/debug_server_state.h"
#include "diagnostics/diag_hooks.h"
#include "interp/lockstep.h"
#include "platform/psx_clock.h"
#include "platform/psx_sockets.h"
#include "platform/psx_thread.h"

namespace {

constexpr int kDefaultPort = 4370;
constexpr size_t kReplyStart = 64 * 1024;
constexpr size_t kReplyMax = 64u * 1024 * 1024;
constexpr int kBusyWaits = 30;
constexpr char kPong[] = "{\"id\":0,\"ok\":true,\"pong\":true,\"io_thread\":true}\n";
constexpr char kBusy[] = "{\"ok\":false,\"err\":\"emu busy or frozen\"}\n";

// 0 idle, 1 a request waits for the emulation thread, 2 its reply is
// ready, 3 the I/O thread is sending it (the emulation thread keeps off the
// reply buffer in every state but 1).
enum IoState { kIdle = 0, kPending = 1, kReady = 2, kSending = 3 };

struct Server {
    int port = kDefaultPort;
    PsxSocket listen = PSX_SOCKET_INVALID;
    int listen_err = 0;
    bool net_started = false;
    // set once the hand-off exists; never cleared (the poll's one test)
    bool started = false;
    std::thread io;
    std::mutex mu;
    std::condition_variable req_cv, resp_cv;
    std::atomic<int> io_running{0};
    int io_state = kIdle;
    uint64_t req_seq = 0, resp_seq = 0;
    char req[DEBUG_REQUEST_MAX + 1] = {};
    char *resp_buf = nullptr;
    size_t resp_len = 0, resp_cap = 0;
    int in_command = 0;
    int quit_pending = 0;
    std::atomic<uint64_t> stall_ms{0};
    std::atomic<unsigned> step_ms{1000}, read_ms{5000};
};

Server s;

void send_blocking(PsxSocket c, const char *data, size_t len)
{
    const uint64_t t0 = psx_host_mono_ms();
    psx_socket_send_all(c, data, len, 2000, 15000);
    s.stall_ms.fetch_add(psx_host_mono_ms() - t0, std::memory_order_relaxed);
}

// Reads the request of one connection into line; false when the
// connection is to be closed without an answer.
bool read_request(PsxSocket c, char *line)
{
    char buf[DEBUG_REQUEST_MAX + 1];
    size_t len = 0, start = 0;
    bool http = false;
    long body_len = -1;
    const uint64_t deadline = psx_host_mono_ms() + s.read_ms.load();
    for (;;) {
        if (!http) {
            const bool line_done = memchr(buf, '\n', len) || len == DEBUG_REQUEST_MAX;
            if (line_done) {
                size_t body = 0;
                const int v = debug_request_http_verdict(buf, len, &body);
                if (v == DEBUG_HTTP_REFUSE) return false;
                if (v == DEBUG_HTTP_ALLOW) {
                    http = true;
                    start = body;
                    body_len = debug_request_http_body_length(buf, body);
                } else if (v == DEBUG_HTTP_NONE) {
                    break;
                } else if (len == DEBUG_REQUEST_MAX) {
                    return false;
                }
            }
        }
        if (http && (memchr(buf + start, '\n', len - start) || len == DEBUG_REQUEST_MAX ||
                     (body_len >= 0 && len - start >= size_t(body_len))))
            break;
        if (!s.io_running.load()) return false;
        const uint64_t now = psx_host_mono_ms();
        if (now >= deadline) return false;
        const uint64_t left = deadline - now;
        const int r = psx_socket_wait_readable(c, left < 200 ? int(left) : 200);
        if (r < 0) return false;
        if (r == 0) continue;
        const int n = psx_socket_recv(c, buf + len, DEBUG_REQUEST_MAX - len);
        if (n <= 0) {
            // a browser's body need not end with a newline
            if (http && len > start) break;
            return false;
        }
        len += size_t(n);
    }
    const char *p = buf + start;
    const char *nl = static_cast<const char *>(memchr(p, '\n', len - start));
    size_t n = nl ? size_t(nl - p) : len - start;
    if (http && body_len >= 0 && size_t(body_len) < n) n = size_t(body_len);
    if (n && p[n - 1] == '\r') n--;
    memcpy(line, p, n);
    line[n] = 0;
    return true;
}

bool is_pong_request(const char *line)
{
    char cmd[16];
    return debug_request_shape(line) == DEBUG_REQUEST_OBJECT &&
           debug_request_member(line, "cmd", cmd, sizeof cmd) == DEBUG_MEMBER_STRING && strcmp(cmd, "ping") == 0;
}

void serve(PsxSocket c)
{
    char line[DEBUG_REQUEST_MAX + 1];
    if (!read_request(c, line)) return;
    if (is_pong_request(line)) {
        send_blocking(c, kPong, sizeof kPong - 1);
        return;
    }
    std::unique_lock<std::mutex> lock(s.mu);
    const uint64_t seq = ++s.req_seq;
    memcpy(s.req, line, strlen(line) + 1);
    s.io_state = kPending;
    s.req_cv.notify_all();
    int waits = 0;
    while (!(s.io_state == kReady && s.resp_seq == seq) && s.io_running.load() && waits < kBusyWaits) {
        if (s.resp_cv.wait_for(lock, std::chrono::milliseconds(s.step_ms.load())) == std::cv_status::timeout) waits++;
    }
    if (s.io_state == kReady && s.resp_seq == seq) {
        s.io_state = kSending;
        lock.unlock();
        if (s.resp_len) send_blocking(c, s.resp_buf, s.resp_len);
        lock.lock();
        s.io_state = kIdle;
        s.resp_cv.notify_all();
        return;
    }
    // the request stays pending; its reply will carry a stale number
    lock.unlock();
    send_blocking(c, kBusy, sizeof kBusy - 1);
}

void io_main()
{
    psx_thread_set_name("psx-dbg-io");
    while (s.io_running.load()) {
        const int r = psx_socket_wait_readable(s.listen, 200);
        if (r == 0) continue;
        if (r < 0) {
            if (s.io_running.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        const PsxSocket c = psx_tcp_accept(s.listen);
        if (c == PSX_SOCKET_INVALID) continue;
        serve(c);
        psx_socket_shutdown_send(c);
        // what the client sent beyond its request is taken first: closing
        // over unread bytes resets the connection, which can cost the
        // client the reply still on its way
        char rest[4096];
        for (int i = 0; i < 16 && psx_socket_wait_readable(c, 0) > 0; i++)
            if (psx_socket_recv(c, rest, sizeof rest) <= 0) break;
        psx_socket_close(c);
    }
}

void run_request(const char *request)
{
    if (!request[0]) return;
    const int shape = debug_request_shape(request);
    if (shape == DEBUG_REQUEST_MALFORMED) {
        debug_server_send_error(0, "malformed request");
        return;
    }
    char name[64];
    if (!json_get_str(request, "cmd", name, sizeof name)) {
        snprintf(name, sizeof name, "%s", request);
        size_t n = strlen(name);
        while (n && (name[n - 1] == ' ' || name[n - 1] == '\t' || name[n - 1] == '\r')) name[--n] = 0;
    }
    const int id = json_get_int(request, "id", 0);
    const DebugCommandHandler handler = debug_commands_find(name);
    if (!handler) {
        debug_server_send_error(id, "unknown command");
        return;
    }
    ls_suppress_begin();
    handler(id, request);
    ls_suppress_end();
}

// After "quit": the reply goes out before the server and the process end.
[[noreturn]] void finish_quit()
{
    {
        std::unique_lock<std::mutex> lock(s.mu);
        s.resp_cv.wait_for(lock, std::chrono::seconds(20),
                           [] { return s.io_state != kReady && s.io_state != kSending; });
    }
    psx_crash_trace_set_exit_origin("tcp_quit");
    debug_server_shutdown();
    exit(0);
}

}  // namespace

extern "C" {

void debug_server_init(int port)
{
    if (port > 0) s.port = port;
    debug_server_read_start_switches();
    debug_input_arm_from_env();
    if (s.listen != PSX_SOCKET_INVALID) return;
    if (!s.net_started) s.net_started = psx_net_start() != 0;
    int err = 0, stage = 0;
    const PsxSocket l = psx_tcp_listen_loopback(uint16_t(s.port), 16, &err, &stage);
    if (l == PSX_SOCKET_INVALID) {
        s.listen_err = err;
        if (stage == 1) printf("kelvanite: debug server socket() FAILED\n");
        else if (stage == 2) printf("kelvanite: debug server exclusive socket option FAILED (%d)\n", err);
        else if (stage == 3) printf("kelvanite: debug server bind(%d) FAILED\n", s.port);
        fflush(stdout);
        return;
    }
    s.listen = l;
    s.listen_err = 0;
    printf("kelvanite: debug server LISTENING on 127.0.0.1:%d\n", s.port);
    fflush(stdout);
    if (!s.resp_buf) {
        s.resp_buf = static_cast<char *>(malloc(kReplyStart));
        s.resp_cap = s.resp_buf ? kReplyStart : 0;
    }
    if (s.resp_buf) {
        s.started = true;
        s.io_running.store(1);
        try {
            s.io = std::thread(io_main);
        } catch (...) {
            s.io_running.store(0);
        }
    }
    debug_server_start_rings();
    debug_fn_start();
    debug_wtrace_start();
    debug_mmio_start();
    debug_probes_start();
    debug_freeze_start();
    debug_profile_start();
    debug_machine_start();
    debug_gpu_start();
}

}  // extern "C"

namespace {

// Apart from the poll's test, so the poll while no server runs sets up no
// frame for the request copy.
__attribute__((noinline)) void poll_pending()
{
    char request[DEBUG_REQUEST_MAX + 1];
    uint64_t seq;
    {
        std::lock_guard<std::mutex> lock(s.mu);
        if (s.io_state != kPending) return;
        memcpy(request, s.req, sizeof request);
        seq = s.req_seq;
    }
    s.resp_len = 0;
    if (s.resp_buf) s.resp_buf[0] = 0;
    s.in_command = 1;
    run_request(request);
    s.in_command = 0;
    {
        std::lock_guard<std::mutex> lock(s.mu);
        // a newer request replaced this one: it runs at the next poll
        if (s.io_state == kPending && s.req_seq == seq) {
            s.resp_seq = seq;
            s.io_state = kReady;
            s.resp_cv.notify_all();
        }
    }
    if (s.quit_pending) finish_quit();
}

}  // namespace

extern "C" {

void debug_server_poll(void)
{
    starvation_watchdog_heartbeat();
    if (!s.started || s.in_command) return;
    poll_pending();
}

void debug_server_wait_if_paused(void) {}

void debug_server_shutdown(void)
{
    debug_profile_stop();
    debug_wtrace_stop();
    debug_mmio_stop();
    s.io_running.store(0);
    if (s.io.joinable()) {
        {
            std::lock_guard<std::mutex> lock(s.mu);
            s.resp_cv.notify_all();
        }
        s.io.join();
    }
    if (s.listen != PSX_SOCKET_INVALID) {
        psx_socket_close(s.listen);
        s.listen = PSX_SOCKET_INVALID;
    }
    if (s.net_started) {
        psx_net_stop();
        s.net_started = false;
    }
}

void debug_server_get_status(int *listening, unsigned *port, int *last_error)
{
    if (listening) *listening = s.listen != PSX_SOCKET_INVALID ? 1 : 0;
    if (port) *port = unsigned(s.port);
    if (last_error) *last_error = s.listen_err;
}

int debug_server_is_connected(void) { return 0; }
int debug_server_is_running(void) { return s.listen != PSX_SOCKET_INVALID ? 1 : 0; }
int debug_server_port(void) { return s.port; }
uint64_t debug_server_get_tcp_stall_ms(void) { return s.stall_ms.load(std::memory_order_relaxed); }
uint32_t debug_server_get_tcp_drops(void) { return 0; }

void debug_server_set_limits(unsigned step_ms, unsigned read_ms)
{
    if (step_ms) s.step_ms = step_ms;
    if (read_ms) s.read_ms = read_ms;
}

void debug_server_request_quit(void) { s.quit_pending = 1; }

void debug_server_send_line(const char *text)
{
    if (!s.in_command || !text) return;
    const size_t n = strlen(text);
    const size_t need = s.resp_len + n + 2;
    if (need > s.resp_cap) {
        size_t cap = s.resp_cap ? s.resp_cap : kReplyStart;
        while (cap < need && cap <= kReplyMax / 2) cap *= 2;
        if (cap < need || cap > kReplyMax) return;
        char *grown = static_cast<char *>(realloc(s.resp_buf, cap));
        if (!grown) return;
        s.resp_buf = grown;
        s.resp_cap = cap;
    }
    memcpy(s.resp_buf + s.resp_len, text, n);
    s.resp_buf[s.resp_len + n] = '\n';
    s.resp_buf[s.resp_len + n + 1] = 0;
    s.resp_len += n + 1;
}

void debug_server_send_fmt(const char *format, ...)
{
    static char scratch[65536];
    va_list ap;
    va_start(ap, format);
    const int n = vsnprintf(scratch, sizeof scratch, format, ap);
    va_end(ap);
    if (n < 0) return;
    if (size_t(n) < sizeof scratch) {
        debug_server_send_line(scratch);
        return;
    }
    char *big = static_cast<char *>(malloc(size_t(n) + 1));
    if (!big) return;
    va_start(ap, format);
    vsnprintf(big, size_t(n) + 1, format, ap);
    va_end(ap);
    debug_server_send_line(big);
    free(big);
}

void debug_server_send_error(int id, const char *message)
{
    char escaped[512];
    json_escape_string(escaped, sizeof escaped, message);
    debug_server_send_fmt("{\"id\":%d,\"ok\":false,\"error\":\"%s\"}", id, escaped);
}

}  // extern "C"
