// The hand-off reads the record whole, lets the service parse and settle it
// and reports every failure in the status file and on standard error.
#include "launcher/launcher_handoff.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <vector>

namespace {

// 4 MiB; a record of exactly this size is still accepted.
const long kMaxRecord = 4194304;

// Builds a message in a fixed buffer; text beyond 1399 characters is cut off.
std::string format(const char* fmt, ...)
{
    char buf[1400];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// Does its best only: without a record path, or when the status file cannot be created, it returns
// silently, and the caller's line on standard error is what remains.
void write_status(const char* record, bool ok, const char* why)
{
    if (!record || !record[0]) return;
    char path[1100];
    snprintf(path, sizeof path, "%s.status", record);
    FILE* f = fopen(path, "wb");
    if (!f) return;
    const std::string line = launcher_handoff_status_json(ok, why);
    fwrite(line.data(), 1, line.size(), f);
    fclose(f);
}

// The record's text, or the reason it cannot be had.
bool read_record(const char* path, std::string& text, std::string& why)
{
    FILE* f = fopen(path, "rb");
    if (!f) {
        why = format("cannot read the launch record %s", path);
        return false;
    }
    // The size stays -1 when seeking fails. That passes the test for empty or too large and ends
    // in the "cannot read" message instead.
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
    if (size == 0 || size > kMaxRecord) {
        fclose(f);
        why = format("the launch record %s is empty or too large", path);
        return false;
    }
    bool ok = size > 0 && fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        text.assign((size_t)size, '\0');
        ok = fread(&text[0], 1, (size_t)size, f) == (size_t)size;
    }
    fclose(f);
    if (!ok) why = format("cannot read the launch record %s", path);
    return ok;
}

// Runs the steps in a fixed order: check that the service has both calls, read the record, parse
// it, take the launch, then commit the mods. The first failure sets why and stops the rest. launch
// may already be filled when a later step fails, so the caller uses it only on true.
bool settle(const DeduzoLauncherCGameInfo* info, const char* record, const char* media_path,
            DeduzoLauncherCNetplayLaunch& launch, std::string& why)
{
    const DeduzoLauncherCNetplayCallbacks* np = info ? info->netplay : nullptr;
    if (!np || !np->parse_launch_record || !np->take_launch) {
        why = "this build of the game cannot start a match it did not negotiate itself; update the game";
        return false;
    }
    std::string text;
    if (!read_record(record, text, why)) return false;
    char err[512] = {0};
    // Parsing reports success as 0, while take_launch and commit_netplay below report failure as
    // 0.
    if (np->parse_launch_record(np->context, text.c_str(), err, (int)sizeof err) != 0) {
        err[sizeof err - 1] = 0;
        why = err[0] ? err : "the game refused the launch record";
        return false;
    }
    // Zeroed first, so valid cannot be a leftover when the service returns without filling the
    // structure.
    memset(&launch, 0, sizeof launch);
    if (np->take_launch(np->context, &launch) == 0 || !launch.valid) {
        const char* last = np->last_error ? np->last_error(np->context) : nullptr;
        const bool has = last && last[0];
        why = format("the game could not settle the match%s%s", has ? ": " : "", has ? last : "");
        return false;
    }
    // Mods are committed only once the match is taken; a host without a mod provider or without
    // this call skips the step.
    const DeduzoLauncherCModProvider* mods = info->mod_provider;
    if (mods && mods->commit_netplay && mods->commit_netplay(mods->context, media_path ? media_path : "") == 0) {
        why = "the game's mods could not be cleared for the match";
        return false;
    }
    return true;
}

} // namespace

std::string launcher_handoff_status_json(bool ok, const char* why)
{
    if (ok) return "{\"ok\":true}\n";
    std::string out = "{\"ok\":false,\"why\":\"";
    // Keeps the reason on one line and inside its quotes: a control character such as a line feed
    // becomes a space, and a quote or backslash gets a backslash in front. A null reason gives an
    // empty string.
    for (const char* c = why ? why : ""; *c; ++c) {
        const unsigned char u = (unsigned char)*c;
        if (u < 32) out += ' ';
        else {
            if (u == '"' || u == '\\') out += '\\';
            out += *c;
        }
    }
    return out + "\"}\n";
}

int launcher_netplay_handoff(const char* record, DeduzoLauncherCSettings* settings, const DeduzoLauncherCGameInfo* info,
                             const char* media_path, char* out_path, int out_size)
{
    DeduzoLauncherCNetplayLaunch launch;
    std::string why;
    if (settle(info, record, media_path, launch, why)) {
        // settle has returned true, so info and its netplay service are known not to be null here.
        const DeduzoLauncherCNetplayCallbacks* np = info->netplay;
        if (np->launch_done) np->launch_done(np->context);
        if (settings) settings->netplay_launch = launch;
        if (out_path && out_size > 0) snprintf(out_path, (size_t)out_size, "%s", media_path ? media_path : "");
        fprintf(stderr, "netplay handoff: %s -> session %u, slot %d\n", record, launch.session_id, launch.local_slot);
        write_status(record, true, nullptr);
        return DEDUZO_LAUNCHER_PLAY;
    }
    fprintf(stderr, "netplay handoff: %s\n", why.c_str());
    write_status(record, false, why.c_str());
    return DEDUZO_LAUNCHER_CLOSED;
}
