// Overlay capture triggers and writer threads. The emulation thread takes
// the snapshots (private copies of RAM and the PC bitmaps) and decides when;
// the periodic writer and the preserve writer only read their job's copies
// and commit them, so the game never waits for a file.
#include "overlay/overlay_capture.h"
#include "core/boot_phase.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "core/crc32.h"
#include "core/device_rows.h"
#include "core/diag_sink.h"
#include "core/dirty_ram.h"
#include "overlay/code_provider.h"
#include "interp/interp_dispatch.h"
#include "interp/interp_exec.h"
#include "overlay/overlay_capture_files.h"
#include "overlay/overlay_inspect.h"
#include "overlay/overlay_loader.h"
#include "platform/psx_clock.h"
#include "platform/psx_thread.h"
#include "psx_memory.h"

namespace {

// Records which guest code ran from RAM, commits it to files and then asks the code provider to
// compile it. overlay_capture_on_dma keeps copies of loads, overlay_capture_before_dma saves
// executed pages that are about to be overwritten through the preserve queue, and
// overlay_autocapture_tick snapshots all of RAM when enough code has been interpreted. Each Job
// has one owner at a time: the tick leaves s_write_job alone while the state is WRITE_BUSY, and
// the preserve queue is touched only under s_preserve_mutex.
constexpr uint16_t kSpanOnDma = 7;
constexpr uint16_t kSpanBeforeDma = 8;
constexpr uint32_t kMaxEntries = 4096;

// The numbers index the table in overlay_autocapture_gate_name, so both must keep the same order.
// GATE_NONE covers each tick that took a sample, whether or not a snapshot followed.
enum Gate { GATE_NONE, GATE_WRITE_JOIN, GATE_WRITE_RETRY, GATE_PROVIDER_PENDING, GATE_DISABLED, GATE_WRITE_BUSY,
            GATE_INTERVAL };
enum WriteState { WRITE_IDLE = 0, WRITE_BUSY = 1, WRITE_DONE = 2 };

struct DmaEntry {
    uint32_t address;
    uint32_t length;
    std::vector<uint8_t> copy;
    uint32_t flag;
};

// Owns its copies, so a writer thread can read them while the game goes on changing RAM. seq is
// taken when the snapshot is made and stays through retries. For the periodic writer a sig of 0
// after a write means failure, and attempts and retry_frame time the next try; next and failures
// serve the preserve queue.
struct Job {
    std::vector<uint8_t> ram;
    std::vector<uint32_t> exec, disp, seg, pages;
    uint64_t seq = 0;
    uint64_t sig = 0;
    uint64_t retry_frame = 0;
    uint32_t attempts = 0;
    Job* next = nullptr;
    uint32_t failures = 0;

    CaptureSnapshotView view() const
    {
        return {ram.data(), (uint32_t)ram.size(), exec.data(), disp.data(), seg.data(), pages.data(),
                (uint32_t)pages.size()};
    }
};

int32_t s_enabled = 0, s_active = 0, s_autocap_enabled = 0;
std::vector<DmaEntry> s_entries;
std::atomic<uint64_t> s_snapshot_seq{0};
uint64_t (*s_clock)(void) = nullptr;

// periodic capture
std::atomic<int32_t> s_write_state{WRITE_IDLE};
Job* s_write_job = nullptr;
std::thread s_write_thread;
int32_t s_gate = GATE_NONE;
uint64_t s_last_check = 0, s_last_check_ms = 0, s_last_sample_ms = 0;
bool s_sampled = false;
uint64_t s_last_disp = 0, s_last_delta = 0, s_last_insns = 0, s_last_insns_delta = 0;
uint64_t s_next_ok = 0, s_next_ok_ms = 0;
uint64_t s_provider_sig = 0, s_provider_retry_frame = 0;
uint32_t s_provider_attempts = 0;
uint64_t s_sig_at_req = 0;
int32_t s_reg_at_req = -1;
uint32_t s_backoff = 1, s_futile = 0, s_triggers = 0;

// preserve writer
std::mutex s_preserve_mutex;
std::condition_variable s_preserve_cond;
Job *s_preserve_head = nullptr, *s_preserve_tail = nullptr;
std::thread s_preserve_thread;
bool s_preserve_stop = false;

uint64_t now_ms() { return s_clock ? s_clock() : psx_host_mono_ms(); }
uint64_t frame_now() { return s_frame_count; }
// Counted in frames: 6 after the first failure, 54 after the ninth, 60 from the tenth on.
uint64_t retry_delay(uint32_t attempt) { return attempt * 6u < 60u ? attempt * 6u : 60u; }

void clear_bits(uint32_t* map, uint32_t first, uint32_t count)
{
    for (uint32_t i = first; i < first + count; ++i) map[i >> 5] &= ~(1u << (i & 31u));
}

void clear_live_bitmaps()
{
    memset(g_dirty_ram_exec_pc_bitmap, 0, sizeof g_dirty_ram_exec_pc_bitmap);
    memset(g_dirty_ram_dispatch_pc_bitmap, 0, sizeof g_dirty_ram_dispatch_pc_bitmap);
    memset(g_dirty_ram_dispatch_seg_bitmap, 0, sizeof g_dirty_ram_dispatch_seg_bitmap);
    memset(g_dirty_ram_exec_page_bitmap, 0, sizeof g_dirty_ram_exec_page_bitmap);
    dirty_ram_store_pages_sync(0, DIRTY_RAM_PAGES);
}

// Private copies of RAM and the bitmaps plus the page bitmap of
// [start, end), widened; null when memory runs out.
Job* snapshot_create(uint32_t start, uint32_t end)
{
    Job* job = new (std::nothrow) Job;
    if (!job) return nullptr;
    try {
        job->ram.assign(g_psx_ram, g_psx_ram + g_psx_ram_size);
        job->exec.assign(g_dirty_ram_exec_pc_bitmap, g_dirty_ram_exec_pc_bitmap + DIRTY_RAM_EXEC_PC_WORDS);
        job->disp.assign(g_dirty_ram_dispatch_pc_bitmap, g_dirty_ram_dispatch_pc_bitmap + DIRTY_RAM_DISPATCH_WORDS);
        job->seg.assign(g_dirty_ram_dispatch_seg_bitmap,
                        g_dirty_ram_dispatch_seg_bitmap + 3 * DIRTY_RAM_DISPATCH_WORDS);
        job->pages.assign(dirty_ram_get_bitmap_word_count(), 0);
    } catch (const std::bad_alloc&) {
        delete job;
        return nullptr;
    }
    capture_executed_pages(job->pages.data(), (uint32_t)job->pages.size(), job->exec.data(), start, end, 1);
    job->seq = ++s_snapshot_seq;
    return job;
}

// From live RAM and bitmaps (shut-down, manual, synchronous fallback).
uint64_t write_live(uint32_t start, uint32_t end, int widen, const char* reason)
{
    std::vector<uint32_t> pages(dirty_ram_get_bitmap_word_count(), 0);
    capture_executed_pages(pages.data(), (uint32_t)pages.size(), g_dirty_ram_exec_pc_bitmap, start, end, widen);
    const CaptureSnapshotView v = {g_psx_ram, g_psx_ram_size, g_dirty_ram_exec_pc_bitmap,
                                   g_dirty_ram_dispatch_pc_bitmap, g_dirty_ram_dispatch_seg_bitmap, pages.data(),
                                   (uint32_t)pages.size()};
    return write_and_commit_snapshot(v, reason, ++s_snapshot_seq);
}

// ---- preserve writer ----

void preserve_main()
{
    psx_thread_set_name("overlay-preserve-write");
    psx_thread_lower_priority();
    for (;;) {
        Job* job;
        {
            std::unique_lock<std::mutex> lock(s_preserve_mutex);
            // A stop request wakes the thread but does not end it while jobs remain, so snapshots
            // queued before shutdown still get their writes.
            s_preserve_cond.wait(lock, [] { return s_preserve_head || s_preserve_stop; });
            if (!s_preserve_head) return; // stopping, nothing left
            job = s_preserve_head;
            s_preserve_head = job->next;
            if (!s_preserve_head) s_preserve_tail = nullptr;
            job->next = nullptr;
        }
        if (write_and_commit_snapshot(job->view(), "preserve-outgoing", job->seq)) {
            delete job;
            continue;
        }
        ++job->failures;
        bool stopping;
        {
            std::lock_guard<std::mutex> lock(s_preserve_mutex);
            stopping = s_preserve_stop;
            // While running, a failed job goes back to the tail as often as needed, so one bad
            // write does not block the others. Once stopping, it is dropped if it has failed five
            // times or more, failures from before the stop included.
            if (!(stopping && job->failures >= 5)) {
                if (s_preserve_tail) s_preserve_tail->next = job;
                else s_preserve_head = job;
                s_preserve_tail = job;
                job = nullptr;
            }
        }
        if (job) {
            fprintf(stderr, "kelvanite: ERROR: outgoing overlay snapshot could not be retained after shutdown "
                            "retries\n");
            delete job;
            continue;
        }
        std::unique_lock<std::mutex> lock(s_preserve_mutex);
        // The failure count of the job now at the tail sets the pause: 100, 200 and 300 ms, then
        // 1000 ms from the fourth failure on.
        const uint32_t failures = s_preserve_tail ? s_preserve_tail->failures : 1;
        const auto pause = std::chrono::milliseconds(failures >= 4 ? 1000 : 100 * failures);
        // a stop request cuts the pause short, not the retries
        s_preserve_cond.wait_for(lock, pause, [] { return s_preserve_stop; });
    }
}

// A running thread is kept. After preserve_stop_and_join the thread is no longer joinable, so a
// new one starts with the stop flag cleared.
bool preserve_start()
{
    std::lock_guard<std::mutex> lock(s_preserve_mutex);
    if (s_preserve_thread.joinable()) return true;
    s_preserve_stop = false;
    try {
        s_preserve_thread = std::thread(preserve_main);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// On true the writer thread takes over the job and deletes it; on false the caller still owns it.
bool preserve_queue(Job* job)
{
    if (!preserve_start()) return false;
    std::lock_guard<std::mutex> lock(s_preserve_mutex);
    if (s_preserve_stop) return false;
    if (s_preserve_tail) s_preserve_tail->next = job;
    else s_preserve_head = job;
    s_preserve_tail = job;
    s_preserve_cond.notify_one();
    return true;
}

void preserve_stop_and_join()
{
    {
        std::lock_guard<std::mutex> lock(s_preserve_mutex);
        s_preserve_stop = true;
        s_preserve_cond.notify_all();
    }
    // The mutex is released before the join, because the thread needs it to drain the queue;
    // joining while holding it would deadlock.
    if (s_preserve_thread.joinable()) s_preserve_thread.join();
}

// ---- periodic writer ----

void write_main(Job* job)
{
    psx_thread_set_name("overlay-capture-write");
    psx_thread_lower_priority();
    // sig is written before the state becomes WRITE_DONE, and the emulation thread reads it only
    // after joining, so it needs no lock.
    job->sig = write_and_commit_snapshot(job->view(), "autocap", job->seq);
    s_write_state.store(WRITE_DONE);
}

bool write_start(Job* job)
{
    // Set before the thread starts. The other way round, a fast writer's WRITE_DONE could be
    // overwritten with WRITE_BUSY and the job would never be collected.
    s_write_state.store(WRITE_BUSY);
    try {
        s_write_thread = std::thread(write_main, job);
    } catch (const std::system_error&) {
        s_write_state.store(WRITE_IDLE);
        return false;
    }
    return true;
}

void write_join()
{
    if (s_write_thread.joinable()) s_write_thread.join();
    s_write_state.store(WRITE_IDLE);
}

// ---- compile requests ----

void try_compile_request(uint64_t f, uint64_t t)
{
    if (!s_provider_sig || f < s_provider_retry_frame) return;
    const code_provider_ops* provider = code_provider_active();
    if (provider->busy()) return;
    const int32_t n = overlay_loader_registered_count();
    // Same signature and same registered count as at the last accepted request. The backoff
    // doubles from 1 up to 128: the first futile round waits 600 frames or 10000 ms, whichever
    // ends first, and the longest 38400 frames or 640000 ms. Clearing the signature lets the tick
    // sample again.
    if (s_provider_sig == s_sig_at_req && n == s_reg_at_req) {
        // the last compile of this very capture produced nothing new
        ++s_futile;
        s_backoff = s_backoff * 2 < 128 ? s_backoff * 2 : 128;
        s_next_ok = f + (uint64_t)s_backoff * 300u;
        s_next_ok_ms = t + (uint64_t)s_backoff * 5000u;
        s_provider_sig = 0;
        return;
    }
    if (provider->request()) {
        ++s_triggers;
        s_backoff = 1;
        s_sig_at_req = s_provider_sig;
        s_reg_at_req = n;
        s_provider_sig = 0;
    } else {
        ++s_provider_attempts;
        s_provider_retry_frame = f + retry_delay(s_provider_attempts);
    }
}

int32_t tick(uint64_t f, uint64_t t)
{
    // The order is the priority: collect a finished write, retry a failed one, pass its signature
    // to the provider, and only then sample. Each earlier stage returns, so at most one periodic
    // capture is under way.
    if (s_write_state.load() == WRITE_DONE) {
        write_join();
        Job* job = s_write_job;
        if (job && !job->sig) {
            ++job->attempts;
            // The failed job is kept for another try: the live bitmaps were cleared once its first
            // write had started, so its copies are the record of that epoch.
            job->retry_frame = f + retry_delay(job->attempts);
        } else if (job) {
            s_provider_sig = job->sig;
            s_provider_attempts = 0;
            s_provider_retry_frame = f;
            s_write_job = nullptr;
            delete job;
            try_compile_request(f, t);
        }
        return GATE_WRITE_JOIN;
    }
    if (s_write_job) {
        if (s_write_state.load() == WRITE_IDLE && f >= s_write_job->retry_frame && !write_start(s_write_job)) {
            ++s_write_job->attempts;
            s_write_job->retry_frame = f + retry_delay(s_write_job->attempts);
        }
        return GATE_WRITE_RETRY;
    }
    if (s_provider_sig) {
        try_compile_request(f, t);
        return GATE_PROVIDER_PENDING;
    }
    if (!s_autocap_enabled || !s_active) return GATE_DISABLED;
    if (s_write_state.load() != WRITE_IDLE) return GATE_WRITE_BUSY;
    // A sample is held back only while both limits are unmet, so 120 frames or 2000 ms, whichever
    // comes first, let it through.
    if (s_sampled && f - s_last_check < 120 && t - s_last_check_ms < 2000) return GATE_INTERVAL;

    s_sampled = true;
    s_last_check = f;
    s_last_check_ms = t;
    s_last_sample_ms = t;
    s_last_delta = g_interp.dirty_window_dispatches - s_last_disp;
    s_last_disp = g_interp.dirty_window_dispatches;
    s_last_insns_delta = g_interp_insns_run - s_last_insns;
    s_last_insns = g_interp_insns_run;
    // Going on takes at least 128 dispatches or 100000 interpreted instructions since the last
    // sample. The reference counts have already moved, so quiet samples do not add up to a
    // trigger.
    if (s_last_delta <= 127 && s_last_insns_delta < 100000) return GATE_NONE;
    if (g_psx_cdrom->load_in_progress()) return GATE_NONE;
    if (code_provider_active()->busy()) return GATE_NONE;
    if (f < s_next_ok && t < s_next_ok_ms) return GATE_NONE;

    s_next_ok = f + 300;
    s_next_ok_ms = t + 5000;
    Job* job = snapshot_create(0, g_psx_ram_size);
    if (!job) return GATE_NONE;
    s_write_job = job;
    // The bitmaps are cleared only once the writer has started. If it cannot start, the job is
    // deleted but the evidence stays live for a later sample.
    if (write_start(job)) {
        clear_live_bitmaps(); // a new capture epoch begins
    } else {
        s_write_job = nullptr;
        delete job;
    }
    return GATE_NONE;
}

} // namespace

extern "C" {

int32_t overlay_capture_set_path(const char* path)
{
    const size_t n = path ? strlen(path) : 0;
    if (!capture_files_set_path(path)) {
        fprintf(stderr, "kelvanite: overlay capture path is too long (%zu bytes)\n", n);
        return 0;
    }
    preserve_start();
    return 1;
}

void overlay_capture_set_out_dir(const char* dir)
{
    const std::string path = std::string(dir && *dir ? dir : ".") + "/overlay_captures.json";
    overlay_capture_set_path(path.c_str());
}

void overlay_capture_init(const char* dir) { overlay_capture_set_out_dir(dir); }
void overlay_capture_set_enabled(int32_t on) { s_enabled = on != 0; }
void overlay_autocapture_set_enabled(int32_t on) { s_autocap_enabled = on != 0; }

void overlay_capture_on_dma(uint32_t address, uint32_t length, const void* data)
{
    if (!s_enabled || length == 0 || !data) return;
    if (!s_active) {
        // The first load after the game has started turns s_active on, and only the test reset
        // turns it off. Until then the tick takes no samples, and overlay_capture_before_dma and
        // overlay_capture_write_json do nothing.
        if (!psx_game_started()) return;
        s_active = 1;
    }
    const uint64_t start = g_psx_diag->host_span_begin();
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    DmaEntry* entry = nullptr;
    // There is one entry per load address. A repeat with the same bytes is skipped; changed bytes
    // replace the copy, and the cache check runs again for them.
    for (DmaEntry& e : s_entries)
        if (e.address == address) entry = &e;
    if (entry) {
        if (entry->length != length || memcmp(entry->copy.data(), bytes, length) != 0) {
            try {
                entry->copy.assign(bytes, bytes + length);
                entry->length = length;
            } catch (const std::bad_alloc&) {
                // the old copy stays
            }
            entry->flag = 0;
            overlay_loader_check_cache(address, length, data);
        }
    } else if (s_entries.size() < kMaxEntries) {
        try {
            s_entries.push_back({address, length, std::vector<uint8_t>(bytes, bytes + length), 0});
            overlay_loader_check_cache(address, length, data);
        } catch (const std::bad_alloc&) {
        }
    }
    g_psx_diag->host_span_end(kSpanOnDma, start, length);
}

void overlay_capture_before_dma(uint32_t address, uint32_t length)
{
    if (!s_enabled || !s_active || length == 0) return;
    const uint32_t ram = g_psx_ram_size;
    const uint32_t off = address & g_psx_ram_mask & 0x7FFFFFu;
    if (off >= ram) return;
    const uint64_t start_us = g_psx_diag->host_span_begin();
    // Widened to whole 4 KiB pages: offset 0x10800 with length 0x1000 gives 0x10000 to 0x12000,
    // which is 0x800 instruction words from number 0x4000 on.
    const uint32_t start = off & ~0xFFFu;
    uint64_t end = (uint64_t)off + length; // a wrapping sum is clipped too
    end = (end + 0xFFFu) & ~(uint64_t)0xFFFu;
    if (end > ram) end = ram;
    const uint32_t first_word = start >> 2, words = (uint32_t)((end - start) >> 2);
    bool executed = false;
    // One bit stands for one 32-bit word, so a bitmap entry covers 128 bytes; in the example above
    // entries 0x200 to 0x23F are tested. Whole pages fill whole entries, so bits of neighbouring
    // pages are not looked at.
    for (uint32_t w = first_word >> 5; w < (first_word + words + 31) >> 5 && !executed; ++w)
        executed = g_dirty_ram_exec_pc_bitmap[w] != 0;
    if (executed) {
        Job* job = snapshot_create(start, (uint32_t)end);
        if (!job || !preserve_queue(job)) {
            // A job that could not be queued still belongs to this function, and deleting null
            // does nothing. The pages are then written at once from live RAM, at the price of
            // waiting for the file.
            delete job;
            if (!write_live(start, (uint32_t)end, 1, "preserve-sync-fallback"))
                fprintf(stderr, "kelvanite: ERROR: could not preserve outgoing overlay evidence; discarding stale "
                                "epoch\n");
        }
        // Cleared even when the fallback failed: the bits describe code that is about to be
        // replaced, and if kept they would be counted for the new bytes. The segment bitmap holds
        // three planes one after another, each cleared at the same positions.
        clear_bits(g_dirty_ram_exec_pc_bitmap, first_word, words);
        clear_bits(g_dirty_ram_dispatch_pc_bitmap, first_word, words);
        for (uint32_t plane = 0; plane < 3; ++plane)
            clear_bits(g_dirty_ram_dispatch_seg_bitmap + plane * DIRTY_RAM_DISPATCH_WORDS, first_word, words);
        clear_bits(g_dirty_ram_exec_page_bitmap, start >> 12, (uint32_t)((end - start) >> 12));
        dirty_ram_store_pages_sync(start >> 12, (uint32_t)((end - start) >> 12));
    }
    g_psx_diag->host_span_end(kSpanBeforeDma, start_us, length);
}

void overlay_autocapture_tick(void) { s_gate = tick(frame_now(), now_ms()); }

void overlay_capture_write_json(void)
{
    if (s_active) write_live(0, g_psx_ram_size, 0, "shutdown-or-manual");
}

void overlay_autocapture_shutdown(void)
{
    if (s_write_state.load() != WRITE_IDLE) {
        write_join();
        delete s_write_job;
        s_write_job = nullptr;
    }
}

// Waits for the periodic writer, hands a job without a commit to the preserve queue, then drains
// that queue. It has to run before the program ends if the preserve thread was started, since
// destroying a std::thread that is still joinable calls std::terminate.
void overlay_capture_wait_pending(void)
{
    if (Job* job = s_write_job) {
        write_join();
        s_write_job = nullptr;
        if (job->sig) {
            delete job;
        } else if (!preserve_queue(job)) {
            fprintf(stderr, "kelvanite: ERROR: periodic overlay snapshot could not be queued for shutdown retry\n");
            delete job;
        }
    }
    preserve_stop_and_join();
}

int32_t overlay_capture_count(void) { return (int32_t)s_entries.size(); }

// Builds the region from the load copies, zeros where none reaches, with later entries winning
// where they overlap. Only entries that begin inside count, cut at the end: for address 0x1000 and
// size 0x100, an entry at 0x10F0 of length 0x40 gives 0x10 bytes at offset 0xF0. When memory runs
// out the result is 0.
uint32_t overlay_capture_get_region_crc(uint32_t address, uint32_t size)
{
    std::vector<uint8_t> buf;
    try {
        buf.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (const DmaEntry& e : s_entries) {
        if (e.address < address || e.address - address >= size) continue;
        const uint32_t at = e.address - address;
        const uint32_t n = e.length < size - at ? e.length : size - at;
        memcpy(buf.data() + at, e.copy.data(), n);
    }
    return crc32_compute(buf.data(), buf.size());
}

void overlay_autocapture_get_status(int32_t* enabled, uint32_t* triggers, uint64_t* last_dispatch_delta)
{
    if (enabled) *enabled = s_autocap_enabled;
    if (triggers) *triggers = s_triggers;
    if (last_dispatch_delta) *last_dispatch_delta = s_last_delta;
}

uint64_t overlay_autocapture_last_insns_delta(void) { return s_last_insns_delta; }

void overlay_autocapture_get_futility(uint32_t* backoff, uint32_t* futile)
{
    if (backoff) *backoff = s_backoff;
    if (futile) *futile = s_futile;
}

uint64_t overlay_autocapture_ms_since_sample(void)
{
    const uint64_t t = now_ms();
    // The comparison guards against a clock behind the last sample, possible after
    // overlay_capture_set_clock, where the unsigned difference would wrap to a huge value.
    return s_sampled && t >= s_last_sample_ms ? t - s_last_sample_ms : 0;
}

void overlay_autocapture_get_gates(int32_t* active, int32_t* write_state, int32_t* job_present,
                                   uint32_t* job_attempts, uint64_t* provider_sig_pending,
                                   uint32_t* provider_attempts)
{
    if (active) *active = s_active;
    if (write_state) *write_state = s_write_state.load();
    if (job_present) *job_present = s_write_job ? 1 : 0;
    if (job_attempts) *job_attempts = s_write_job ? s_write_job->attempts : 0;
    if (provider_sig_pending) *provider_sig_pending = s_provider_sig;
    if (provider_attempts) *provider_attempts = s_provider_attempts;
}

int32_t overlay_autocapture_last_gate(void) { return s_gate; }

const char* overlay_autocapture_gate_name(int32_t gate)
{
    static const char* const names[] = {"none", "write-join", "write-retry", "provider-pending",
                                        "disabled", "write-busy", "interval"};
    return gate >= 0 && gate <= 6 ? names[gate] : "none";
}

// Null brings back the host clock.
void overlay_capture_set_clock(uint64_t (*ms)(void)) { s_clock = ms; }

void overlay_capture_test_reset(void)
{
    // Both writers are joined before anything is cleared, so no thread is still working on a job
    // or a file when the capture path is reset.
    overlay_autocapture_shutdown();
    overlay_capture_wait_pending();
    s_enabled = s_active = s_autocap_enabled = 0;
    s_entries.clear();
    s_gate = GATE_NONE;
    s_sampled = false;
    s_last_check = s_last_check_ms = s_last_sample_ms = 0;
    s_last_disp = s_last_delta = s_last_insns = s_last_insns_delta = 0;
    s_next_ok = s_next_ok_ms = 0;
    s_provider_sig = s_provider_retry_frame = 0;
    s_provider_attempts = 0;
    s_sig_at_req = 0;
    s_reg_at_req = -1;
    s_backoff = 1;
    s_futile = s_triggers = 0;
    s_clock = nullptr;
    capture_files_reset();
    capture_files_set_path(nullptr);
}

} // extern "C"
