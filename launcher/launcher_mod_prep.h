// Preparing the selected mods for the chosen disc before the game starts:
// a provider that says it supports preparation is asked whether content is
// ready; when it needs a commit, the commit runs on a worker while the
// launcher shows its waiting window. The run loop starts, polls and joins
// the worker; this unit owns the records and what they do.
#pragma once
#include <stdint.h>

#include <atomic>
#include <string>
#include <thread>

#include "deduzo_launcher_c.h"

struct LauncherModCommitJob {
    std::thread worker;
    std::atomic<bool> done{false}; // the worker's last write (release)
    bool running = false;          // armed and not yet collected
    bool start_requested = false;  // armed, worker not started
    bool succeeded = false;
    int (*commit)(void* ctx, const char* media_path) = nullptr;
    const char* (*error)(void* ctx) = nullptr;
    void* context = nullptr;
    std::string media_path;
    char error_text[1024] = {};

    // Starts the worker; a thread that cannot start finishes the job failed.
    void start();
    // The worker's body (public so a test can run it on its own thread).
    void run() noexcept;
    // Joins a worker that was started.
    void join();
};

struct LauncherModPreparation : LauncherModCommitJob {
    const DeduzoLauncherCModProvider* provider = nullptr;
    std::string observed_media_path;
    uint64_t revision = 0;
    bool observing = false;
    bool launch_after = false;
    bool failed = false;
    char prep_error_text[1024] = {};

    bool observe(const DeduzoLauncherCModProvider* provider, const char* media_path, uint64_t revision);
    // 1 ready; 2 a commit job is armed; 3 failed, the reason in
    // prep_error_text (also when a job already runs or nothing can commit).
    int request(const DeduzoLauncherCModProvider* provider, const char* media_path, bool launch_after);
    // Arms the commit job for the path (no worker yet); 3 with the reason
    // in prep_error_text when a job already runs or nothing can commit,
    // else 2.
    int arm(const DeduzoLauncherCModProvider* provider, const char* media_path, bool launch_after);
    bool read_revision(const DeduzoLauncherCModProvider* provider, uint64_t& out);
};
