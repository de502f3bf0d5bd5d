// Slot requests and the safe-point poll: a save or load is queued where it is
// asked for and carried out at the guest's next interrupt check, where the
// guest can be resumed at a known PC. A load ends by resuming the guest at
// the loaded PC through the scheduler.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "core/interrupts.h"
#include "core/scheduler.h"
#include "devices/cdrom/cdrom.h"
#include "platform/psx_clock.h"
#include "platform/psx_files.h"
#include "psx_guest_clock.h"
#include "state/boot_state.h"
#include "state/psx_netplay.h"
#include "state/psx_netplay_rb.h"
#include "core/psx_state_hooks.h"
#include "state/savestate.h"
#include "state/savestate_internal.h"
#include "state/state_neighbours.h"
#include "state/state_safe_point.h"

namespace {

// Requests and their outcomes live in the single s_req. The request functions check the refusals,
// record a slot or a copied blob there and arm the safe point; savestate_run_pending then runs
// save_steps and after it load_steps. A save may stay pending over several polls while it waits
// for a usable PC, whereas a load is taken off the queue as soon as it starts. Results are left in
// generation and last_ok and in flags that the take functions read and clear, and they are also
// announced through g_psx_state_nb.
constexpr uint64_t kDeferLimitMs = 2000;
constexpr size_t kBlobMax = 64u << 20;
constexpr size_t kResidencyMax = 64u << 20;

struct Requests {
    // A slot number while a save waits, -1 for none; 0 is a real slot, so tests must use >= 0. The
    // same holds for load_pending.
    int save_pending = -1;
    int load_pending = -1;
    // Owned here. Non-null makes load_steps read this memory instead of a slot file.
    uint8_t* blob = nullptr;
    size_t blob_len = 0;
    // The slot whose wait has been started and logged, with its start time in defer_start; -1 when
    // no save is being deferred.
    int defer_slot = -1;
    uint64_t defer_start = 0;
    uint32_t last_save_pc = 0;
    int save_failed = 0, load_failed = 0, load_completed = 0;
    // Goes up by one when a save or load finishes, whether it worked or not, so a caller can
    // compare two readings to notice a result.
    uint32_t generation = 0;
    int32_t last_ok = 0;
    uint32_t last_op_is_load = 0;
    int32_t last_slot = -1;
    uint32_t polls = 0;
    // Points at string literals, so it is never freed: "boundary" from queueing, then
    // "mod_callback" or "resume_pc" from the poll.
    const char* wait = "";
};

Requests s_req;

bool anything_pending() { return s_req.save_pending >= 0 || s_req.load_pending >= 0; }

// The core calls the safe point while its flag is up and clears the flag
// before each call, so whatever is still pending afterwards arms it again.
void rearm() { state_safe_point_update(); }

void drop_blob()
{
    free(s_req.blob);
    s_req.blob = nullptr;
    s_req.blob_len = 0;
}

const savestate::Config& cfg() { return savestate::config(); }

// The common refusals; op 0 save, 1 load. True when the request may go on.
bool allowed(int op, int slot, bool tell)
{
    // The tests run in order and the first that applies supplies the text, so one refusal gives
    // one message.
    const char* text = nullptr;
    if (!cfg().content_valid)
        text = "Save states require a verified content plan";
    else if (cfg().title_blocked)
        text = "Save states are unavailable in this game mode";
    else if (!g_psx_state_nb->mod_netplay_savestates_supported())
        text = "Save states are unavailable in this netplay mode";
    if (text) {
        fprintf(stderr, "savestate: %s\n", text);
        if (tell)
            g_psx_state_nb->savestate_refused(op, slot, text);
        return false;
    }
    return true;
}

bool configured_or_refuse(int op, int slot)
{
    if (cfg().configured)
        return true;
    fputs("savestate: not configured\n", stderr);
    g_psx_state_nb->savestate_refused(op, slot, "Save states are not available yet");
    return false;
}

// Asked for loads alone, hence the fixed op 1: a load ends in psx_scheduler_resume_at, while a
// save just returns to the guest.
bool hle_or_refuse(int slot)
{
    if (psx_hle_scheduler_enabled())
        return true;
    fputs("savestate: load requires the HLE scheduler (default); PSX_HLE_SCHEDULER=0 run cannot load states.\n",
          stderr);
    g_psx_state_nb->savestate_refused(1, slot, "Cannot load: this run uses the legacy thread scheduler");
    return false;
}

bool netplay_refuses()
{
    // Host and guest are both refused here and only the message differs. The protocol entry points
    // skip this check, which lets a save or load go through during netplay.
    if (!psx_netplay_active())
        return false;
    fputs(psx_netplay_is_host() ? "savestate: during netplay use host Shift+F / F (synced path)\n"
                                : "savestate: netplay guest cannot save/load (host-only)\n",
          stderr);
    return true;
}

// Queues a save (op 0) or a load (op 1) of a slot after the refusals.
int queue(int op, int slot)
{
    // Evaluated left to right, so the scheduler test is reached only by a load that passed the
    // others. The slot range (0 to 11) is tested afterwards and fails without a message.
    if (!allowed(op, slot, true) || !configured_or_refuse(op, slot) || (op == 1 && !hle_or_refuse(slot)))
        return 0;
    if (slot < 0 || slot >= SAVESTATE_SLOTS)
        return 0;
    if (op == 0) {
        s_req.save_failed = 0;
        s_req.last_save_pc = 0;
        // Forgetting the deferral gives a repeated request for the same slot a full new waiting
        // time.
        s_req.defer_slot = -1;
        s_req.save_pending = slot;
    } else {
        s_req.load_failed = 0;
        s_req.load_completed = 0;
        s_req.load_pending = slot;
    }
    s_req.wait = "boundary";
    s_req.polls = 0;
    // These two describe the request queued last, while last_ok describes the operation finished
    // last; with a save and a load both queued they can differ.
    s_req.last_op_is_load = (uint32_t)op;
    s_req.last_slot = slot;
    rearm();
    return 1;
}


void remove_file(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

void finish_save(int slot, int ok)
{
    s_req.generation++;
    s_req.last_ok = ok;
    if (!ok) {
        s_req.last_save_pc = 0;
        s_req.save_failed = 1;
    }
}

void write_residency(int slot)
{
    std::string path;
    if (!savestate::slot_file(slot, "hdres", path))
        return;
    uint8_t* data = nullptr;
    size_t size = 0;
    // Both outcomes reach the free below, which also takes a null pointer.
    if (g_psx_state_nb->hd_residency_save(&data, &size) && data) {
        // a record that does not match the new state must not stay behind
        if (!psx::atomic_write_file(path, data, size))
            remove_file(path);
    } else {
        remove_file(path);
    }
    free(data);
}

// False while the save waits for a safe resume PC.
bool save_steps(CPUState* cpu, uint32_t hint)
{
    const int slot = s_req.save_pending;
    uint32_t candidates[7];
    const int n = savestate::resume_candidates(cpu, hint, candidates);
    const uint32_t site = psx_irq_resume_context_snapshot_site();
    const uint32_t cpu_pc = cpu ? cpu->pc : 0;
    const uint32_t compiled = psx_compiled_irq_resume_pc();
    const uint32_t last = psx_last_irq_check_pc();
    const uint32_t sticky = psx_netplay_rb_sticky_bb_pc();
    const uint32_t ra = cpu ? cpu->gpr[31] : 0;
    uint32_t chosen = 0;
    bool found = false;
    // The candidates come best first and the first usable one is final: if the snapshot is not
    // safe there, the save waits for another poll instead of trying the next.
    for (int i = 0; i < n && !found; ++i)
        if (savestate::usable_resume_pc(candidates[i])) {
            chosen = candidates[i];
            found = true;
        }
    const int safe = found ? psx_irq_resume_context_snapshot_safe_at(chosen) : 0;
    // Without a hint the choice must agree with the CPU's own pc. The mask drops the segment bits,
    // so 0x80012340 and 0xA0012340 count as the same place.
    const bool proceed =
        found && safe && (hint != 0 || (cpu_pc != 0 && ((chosen ^ cpu_pc) & 0x1FFFFFFFu) == 0));
    if (!proceed) {
        const uint64_t now = g_psx_state_nb->host_ms();
        char fields[160];
        snprintf(fields, sizeof fields,
                 "hint=0x%08X cpu=0x%08X compiled=0x%08X last=0x%08X sticky=0x%08X ra=0x%08X safe=%d site=%d", hint,
                 cpu_pc, compiled, last, sticky, ra, safe, (int)site);
        if (s_req.defer_slot != slot) {
            s_req.defer_slot = slot;
            s_req.defer_start = now;
            fprintf(stderr, "savestate: deferring slot %d \xe2\x80\x94 no safe resume PC (%s)\n", slot, fields);
        }
        // A wait begun at 5000 ms still holds at 6999 and gives up at the first poll from 7000 on.
        // The time is looked at only during polls.
        if (now - s_req.defer_start < kDeferLimitMs)
            return false;
        s_req.save_pending = -1;
        s_req.defer_slot = -1;
        finish_save(slot, 0);
        fprintf(stderr, "savestate: SAVE FAILED slot %d \xe2\x80\x94 no safe resume PC (%s)\n", slot, fields);
        g_psx_state_nb->savestate_notify(0, slot, 0);
        return true;
    }
    s_req.save_pending = -1;
    s_req.defer_slot = -1;
    if (hint == 0)
        fprintf(stderr, "savestate: slot %d resume_pc was 0 \xe2\x80\x94 using fallback pc=0x%08X\n", slot, chosen);
    std::string path;
    if (!savestate::slot_file(slot, "pst", path)) {
        finish_save(slot, 0);
        g_psx_state_nb->savestate_notify(0, slot, 0);
        return true;
    }
    // A null CPU can get this far, because a non-zero hint satisfies the test above without it.
    if (!cpu) {
        finish_save(slot, 0);
        g_psx_state_nb->savestate_notify(0, slot, 0);
        return true;
    }
    savestate::ensure_dir(cfg().dir);
    // The resume PC goes into a copy, so the running guest keeps its own pc.
    CPUState copy = *cpu;
    copy.pc = chosen;
    const int ok = boot_state_save(&copy, cfg().bios_checksum, cfg().entry_pc, path.c_str());
    bool thumb = false;
    // The thumbnail and the residency record are written only beside a good state. Neither can
    // turn the save into a failure; a missing thumbnail is just mentioned in the log.
    if (ok) {
        s_req.last_save_pc = chosen;
        s_req.save_failed = 0;
        thumb = savestate_capture_thumb(slot) != 0;
        write_residency(slot);
    }
    finish_save(slot, ok);
    if (ok)
        fprintf(stderr, "savestate: SAVED slot %d @ pc=0x%08X -> %s%s\n", slot, chosen, path.c_str(),
                thumb ? "" : " (without its thumbnail)");
    else
        fprintf(stderr, "savestate: SAVE FAILED slot %d @ pc=0x%08X -> %s: %s\n", slot, chosen, path.c_str(),
                boot_state_last_save_error());
    g_psx_state_nb->savestate_notify(0, slot, ok);
    return true;
}

void read_residency(int slot)
{
    std::string path;
    if (!savestate::slot_file(slot, "hdres", path))
        return;
    std::error_code ec;
    const auto n = std::filesystem::file_size(path, ec);
    // A missing file sets ec and ends here quietly, since a state without this record still loads.
    // The upper bound is checked before the size is used for malloc.
    if (ec || n < 1 || n > kResidencyMax)
        return;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return;
    uint8_t* data = (uint8_t*)malloc((size_t)n);
    const bool read = data && fread(data, 1, (size_t)n, f) == (size_t)n;
    fclose(f);
    // A rejected record is only logged; the load itself already counts as done.
    if (read && !g_psx_state_nb->hd_residency_load(data, (size_t)n))
        fprintf(stderr,
                "savestate: slot %d HD texture residency not restored (different pack or VRAM); replacements "
                "resume on new uploads\n",
                slot);
    free(data);
}

double ms_since(uint64_t from)
{
    const uint64_t freq = psx_perf_frequency();
    // With a frequency of 10,000,000 and 25,000 ticks elapsed this gives 2.5 ms; a frequency of 0
    // gives 0 instead of a division by zero.
    return freq ? (double)(psx_perf_counter() - from) * 1000.0 / (double)freq : 0.0;
}

void restore_backup(uint8_t* backup, size_t len, CPUState* cpu)
{
    if (!backup)
        return;
    boot_state_load_buffer(backup, len, cfg().bios_checksum, cfg().entry_pc, cpu);
    // the restored machine is the one that was running: no resync follows
    g_boot_state_cpu_timing_restored = 0;
}

void load_steps(CPUState* cpu)
{
    const int slot = s_req.load_pending;
    // Cleared before any work, because a successful load never comes back here to do it and the
    // next poll would start the same load again.
    s_req.load_pending = -1;
    const uint64_t t0 = psx_perf_counter();
    const bool from_blob = s_req.blob != nullptr;
    const char* suffix = from_blob ? " [blob]" : "";

    uint8_t* backup = nullptr;
    size_t backup_len = 0;
    // Taken before the load touches the machine, so that a load failing halfway, or one ending at
    // an unusable PC, can be undone.
    if (cpu)
        boot_state_save_buffer_raw(cpu, cfg().bios_checksum, cfg().entry_pc, &backup, &backup_len);

    int ok = 0, applied = 0;
    {
        // in its own scope: the resume at the end does not return, so nothing
        // owning memory may still be alive there
        std::string path;
        if (!cpu) {
            fprintf(stderr, "savestate: LOAD FAILED slot %d (no CPU)\n", slot);
        } else if (from_blob) {
            // The length is kept for the error message, as drop_blob sets it to 0. The blob goes
            // whether or not the load worked, so it is used once.
            const size_t len = s_req.blob_len;
            ok = boot_state_load_buffer_tracked(s_req.blob, len, cfg().bios_checksum, cfg().entry_pc, cpu, &applied);
            drop_blob();
            if (!ok)
                fprintf(stderr, "savestate: LOAD FAILED blob (%zu bytes, entry=%08X): %s\n", len, cfg().entry_pc,
                        boot_state_last_error());
        } else if (!savestate::slot_file(slot, "pst", path)) {
            fprintf(stderr, "savestate: LOAD FAILED slot %d (no path)\n", slot);
        } else {
            ok = boot_state_load_tracked(path.c_str(), cfg().bios_checksum, cfg().entry_pc, cpu, &applied);
            if (!ok)
                fprintf(stderr, "savestate: LOAD FAILED slot %d %s: %s\n", slot, path.c_str(), boot_state_last_error());
        }
    }
    // Rolled back only when the load reports that it had begun to apply; otherwise the machine is
    // left as it is.
    if (!ok && applied)
        restore_backup(backup, backup_len, cpu);
    if (ok) {
        const uint32_t pc = cpu->pc;
        // The state has been applied by now, so a PC the guest cannot continue from needs the
        // backup put back, whatever applied says.
        if (pc == 0 || (pc & 3u) || !psx_is_dispatchable(pc) || pc == 0x80000000u || pc == 0x80000080u ||
            pc == 0xBFC00180u) {
            fprintf(stderr, "savestate: LOAD FAILED slot %d \xe2\x80\x94 resume pc=0x%08X (null/undispatchable)%s\n",
                    slot, pc, suffix);
            restore_backup(backup, backup_len, cpu);
            ok = 0;
        }
    }
    // Has to happen before the resume at the end, which does not return.
    free(backup);
    if (!ok) {
        s_req.load_failed = 1;
        g_psx_state_nb->savestate_notify(1, slot, 0);
        s_req.generation++;
        s_req.last_ok = 0;
        return;
    }
    const double boot_ms = ms_since(t0);
    const uint64_t t1 = psx_perf_counter();
    // Nothing is resynchronised until the state and its PC have been accepted, so the failure
    // paths above never reach these calls.
    psx_cycles_resync_after_restore(cpu);
    interrupts_resync_after_restore();
    cdrom_accelerate_after_savestate();
    s_req.generation++;
    s_req.load_completed = 1;
    s_req.last_ok = 1;
    g_psx_state_nb->savestate_loaded();
    // A blob has no slot files beside it, and its slot number is only a filler.
    if (!from_blob)
        read_residency(slot);
    fprintf(stderr, "savestate: LOADED slot %d -> resuming pc=0x%08X (boot=%.1f frontend=%.1f poll_total=%.1f ms)%s\n",
            slot, cpu->pc, boot_ms, ms_since(t1), ms_since(t0), suffix);
    g_psx_state_nb->savestate_notify(1, slot, 1);
    // The poll's own closing rearm is not reached after a successful load, so it is done here,
    // ahead of the resume.
    rearm();
    psx_scheduler_resume_at(cpu->pc);
}

} // namespace

namespace savestate {

bool usable_resume_pc(uint32_t pc)
{
    // the dispatch loop must be able to start there: translated BIOS code
    // resumes only at its table's rows
    return (pc & 0x7FFFFFFFu) != 0 && (pc & 3u) == 0 && pc != 0xBFC00180u && pc != 0x80000080u &&
           psx_is_dispatchable(pc) && psx_dispatch_resumable(pc);
}

int resume_candidates(const CPUState* cpu, uint32_t hint, uint32_t out[7])
{
    // Stopped inside a translated BIOS body (between two of its rows): no
    // other candidate names where it goes on (the return address would
    // skip the rest of the body), so there is none until it leaves it.
    const uint32_t phys = hint & 0x1FFFFFFFu;
    // Example: a hint of 0xBFC01234 becomes 0x1FC01234, inside the 512 KiB BIOS range. If it is
    // not resumable the list is empty, and save_steps defers until a later poll or its time limit.
    if (phys >= 0x1FC00000u && phys <= 0x1FC7FFFFu && !psx_dispatch_resumable(hint))
        return 0;
    int n = 0;
    // The one conditional entry; the six below are added even when 0 or repeated, which makes 7 at
    // most. Filtering is left to usable_resume_pc.
    if (psx_irq_resume_context_snapshot_site())
        out[n++] = psx_irq_resume_context_snapshot_pc();
    for (uint32_t c : {hint, cpu ? cpu->pc : 0u, psx_compiled_irq_resume_pc(), psx_last_irq_check_pc(),
                       psx_netplay_rb_sticky_bb_pc(), cpu ? cpu->gpr[31] : 0u})
        out[n++] = c;
    return n;
}

void cancel_requests()
{
    // The flags must be set before the slots go back to -1, or nothing would show that a request
    // was lost.
    if (s_req.save_pending >= 0)
        s_req.save_failed = 1;
    if (s_req.load_pending >= 0)
        s_req.load_failed = 1;
    s_req.save_pending = -1;
    s_req.load_pending = -1;
    s_req.defer_slot = -1;
    s_req.last_save_pc = 0;
    drop_blob();
    rearm();
}

void reset_requests()
{
    // Must come before the assignment, which would overwrite the only pointer to the blob and leak
    // it.
    drop_blob();
    s_req = Requests{};
    rearm();
}

} // namespace savestate

extern "C" {

int savestate_request_save(int slot)
{
    if (netplay_refuses())
        return 0;
    return queue(0, slot);
}

int savestate_request_load(int slot)
{
    if (netplay_refuses())
        return 0;
    return queue(1, slot);
}

int savestate_request_save_protocol(int slot) { return queue(0, slot); }

int savestate_request_load_protocol(int slot)
{
    // load_steps prefers a held blob to the slot file, so one left from an earlier request has to
    // go for this slot to be read.
    drop_blob();
    return queue(1, slot);
}

int savestate_request_load_blob_protocol(const uint8_t* blob, size_t length)
{
    if (!allowed(1, -1, true))
        return 0;
    if (!cfg().configured) {
        fputs("savestate: load_blob \xe2\x80\x94 not configured\n", stderr);
        return 0;
    }
    if (!blob || length < 1 || length > kBlobMax)
        return 0;
    if (!psx_hle_scheduler_enabled()) {
        fputs("savestate: load_blob requires the HLE scheduler\n", stderr);
        return 0;
    }
    // The caller may release its buffer on return, as the load runs later. Copying before
    // drop_blob means that a failed malloc leaves an earlier queued blob in place.
    uint8_t* copy = (uint8_t*)malloc(length);
    if (!copy) {
        fprintf(stderr, "savestate: load_blob malloc(%zu) failed\n", length);
        return 0;
    }
    memcpy(copy, blob, length);
    drop_blob();
    s_req.blob = copy;
    s_req.blob_len = length;
    s_req.load_failed = 0;
    s_req.load_completed = 0;
    // Any value from 0 up would mark the load as pending; the blob, not slot 0, is what gets read.
    s_req.load_pending = 0;
    rearm();
    return 1;
}

int savestate_pending(void) { return anything_pending() ? 1 : 0; }

void savestate_get_status(SavestateStatus* out)
{
    if (!out)
        return;
    out->generation = s_req.generation;
    out->pending = anything_pending() ? 1u : 0u;
    out->last_ok = s_req.last_ok;
    out->last_op_is_load = s_req.last_op_is_load;
    out->last_slot = s_req.last_slot;
}

void savestate_status_json(char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    // Writes bare members without the surrounding braces, for the caller to place inside an
    // object. A short buffer cuts the text but still ends it with a zero.
    snprintf(buffer, size,
             "\"generation\":%u,\"pending\":%d,\"last_ok\":%d,\"last_op\":\"%s\",\"last_slot\":%d,\"polls\":%u,"
             "\"wait\":\"%s\"",
             s_req.generation, anything_pending() ? 1 : 0, s_req.last_ok, s_req.last_op_is_load ? "load" : "save",
             s_req.last_slot, s_req.polls, anything_pending() ? s_req.wait : "");
}

int savestate_take_load_completed(void)
{
    // Reading clears the flag, so one event is reported to one caller; the two functions below
    // work the same way.
    const int v = s_req.load_completed;
    s_req.load_completed = 0;
    return v;
}

int savestate_take_load_failed(void)
{
    const int v = s_req.load_failed;
    s_req.load_failed = 0;
    return v;
}

int savestate_take_save_failed(void)
{
    const int v = s_req.save_failed;
    s_req.save_failed = 0;
    return v;
}

uint32_t savestate_last_save_pc(void) { return s_req.last_save_pc; }

void savestate_run_pending(CPUState* cpu, uint32_t resume_hint)
{
    if (!anything_pending())
        return;
    s_req.polls++;
    // Both kinds of request wait while a mod callback is active; arming again brings the next
    // poll.
    if (g_psx_state_nb->mod_function_entry_active()) {
        s_req.wait = "mod_callback";
        rearm();
        return;
    }
    s_req.wait = "resume_pc";
    // The save goes first because a successful load does not return. With both queued for one
    // slot, the load reads the file just written, and a deferred save holds the load back too.
    if (s_req.save_pending >= 0 && !save_steps(cpu, resume_hint)) {
        rearm();
        return;
    }
    if (s_req.load_pending >= 0)
        load_steps(cpu);
    rearm();
}

} // extern "C"
