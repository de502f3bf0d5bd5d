// Mod preparation and the commit worker.
#include "launcher/launcher_mod_prep.h"

#include <stdio.h>

#include <exception>

namespace {

// Asks the provider whether the selected mods are ready and, when they need a commit, arms a job
// for a worker thread. request leads to arm, which only fills in the job; start launches the
// worker, run calls the provider and sets done last, and join collects the thread. From start
// until done is true, succeeded and error_text belong to the worker.
constexpr const char* kFailed = "The mod operation failed.";

// Taking the array by reference makes sizeof the buffer's 1024 bytes, not a pointer's size; longer
// text is cut. Null or empty text becomes kFailed, so a failure is never blank.
void put(char (&dst)[1024], const char* text) { snprintf(dst, sizeof dst, "%s", text && *text ? text : kFailed); }

} // namespace

void LauncherModCommitJob::run() noexcept
{
    try {
        const int r = commit ? commit(context, media_path.c_str()) : 0;
        succeeded = r != 0;
        // A missing commit also lands here, since it counts as a result of 0.
        if (!succeeded) put(error_text, error ? error(context) : nullptr);
    } catch (const std::exception& e) {
        succeeded = false;
        put(error_text, e.what());
    } catch (...) {
        succeeded = false;
        put(error_text, "The mod operation raised an exception.");
    }
    // Has to stay last: the release store lets a thread that reads true with acquire also see
    // succeeded and error_text.
    done.store(true, std::memory_order_release);
}

void LauncherModCommitJob::start()
{
    // Cleared first, so the request is used up even when the thread cannot be created.
    start_requested = false;
    try {
        worker = std::thread([this] { run(); });
    } catch (const std::exception& e) {
        succeeded = false;
        put(error_text, e.what());
        done.store(true, std::memory_order_release);
    }
}

void LauncherModCommitJob::join()
{
    // Joining a std::thread that never started, or was already joined, would throw.
    if (worker.joinable()) worker.join();
}

bool LauncherModPreparation::observe(const DeduzoLauncherCModProvider* p, const char* path, uint64_t rev)
{
    try {
        // The string copy can throw, so it comes first; on failure the other fields keep their old
        // values.
        observed_media_path = path ? path : "";
        provider = p;
        revision = rev;
        observing = true;
        failed = false;
        return true;
    } catch (const std::exception& e) {
        put(prep_error_text, e.what());
        return false;
    }
}

bool LauncherModPreparation::read_revision(const DeduzoLauncherCModProvider* p, uint64_t& out)
{
    try {
        // A provider without a revision callback reads as revision 0, which is not a failure.
        out = p && p->revision ? p->revision(p->context) : 0;
        return true;
    } catch (const std::exception& e) {
        put(prep_error_text, e.what());
    } catch (...) {
        put(prep_error_text, "The mod preparation callback raised an exception.");
    }
    failed = true;
    return false;
}

int LauncherModPreparation::request(const DeduzoLauncherCModProvider* p, const char* path, bool after)
{
    prep_error_text[0] = 0;
    int r = 0;
    try {
        r = p && p->prepare ? p->prepare(p->context, path, path, after ? 1 : 0) : 0;
    } catch (const std::exception& e) {
        put(prep_error_text, e.what());
        failed = true;
        return 3;
    } catch (...) {
        put(prep_error_text, "The mod preparation callback raised an exception.");
        failed = true;
        return 3;
    }
    // prepare answers 1 for ready and 0 for a commit being needed; other values are failures. A
    // missing prepare counts as 0 and goes on to arm.
    if (r == 1) return 1;
    if (r != 0) {
        put(prep_error_text, p && p->error ? p->error(p->context) : nullptr);
        return 3;
    }
    return arm(p, path, after);
}

int LauncherModPreparation::arm(const DeduzoLauncherCModProvider* p, const char* path, bool after)
{
    launch_after = after;
    // a refusal says why, so the Mods view never shows an empty failure
    if (running) {
        put(prep_error_text, "The selected mods are still being prepared.");
        return 3;
    }
    if (!p || !p->commit) {
        put(prep_error_text, nullptr);
        return 3;
    }
    try {
        media_path = path ? path : "";
        context = p->context;
        error_text[0] = 0;
        succeeded = false;
        commit = p->commit;
        error = p->error;
        // Relaxed is enough, because no worker runs yet and creating the thread later makes these
        // writes visible to it.
        done.store(false, std::memory_order_relaxed);
        running = true;
        start_requested = true;
        return 2;
    } catch (const std::exception& e) {
        put(error_text, e.what());
        return 3;
    }
}
