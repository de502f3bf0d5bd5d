// Netplay exit and start-failure texts.
#include "state/netplay_exit_reason.h"

#include <stdio.h>
#include <string.h>

namespace {

// Turns netplay exit codes and start failures into sentences for the player, and decides when a
// boot mismatch has lasted long enough to count. Exit codes are looked up in a fixed table. A
// start failure is worked out in steps: the listen address is split, the system error is worded,
// and then the library check, the result code and the failure kind select the sentence. The texts
// go into the caller's buffer through snprintf, which cuts them to its size.
struct Reason {
    const char* code;
    const char* text;
};
const Reason kReasons[] = {
    {"netplay_boot_mismatch",
     "The match ended: the players' consoles started differently (different BIOS image or boot settings)."},
    {"netplay_peer_disconnect", "The match ended: the other player left or stopped responding."},
    {"netplay_load_failed", "The match ended: a player could not load the shared save state."},
    {"netplay_load_stall", "The match ended: loading the shared save state timed out."},
    {"netplay_link_stall", "The match ended: could not connect to the other player in time."},
    {"netplay_admit_stall", "The match ended: the players' games stopped running in step."},
};

// Accepts 1 to 80 bytes of printable ASCII. A system message with a line break or accented letters
// is refused, and the caller then shows the error number alone.
bool printable_short(const char* t)
{
    if (!t || !*t)
        return false;
    const size_t n = strlen(t);
    if (n > 80)
        return false;
    for (size_t i = 0; i < n; ++i)
        if ((unsigned char)t[i] < 0x20 || (unsigned char)t[i] > 0x7E)
            return false;
    return true;
}

} // namespace

extern "C" {

// Returns a pointer into the static table, which the caller must not free.
const char* netplay_exit_reason_text(const char* reason)
{
    if (!reason)
        return nullptr;
    for (const Reason& r : kReasons)
        if (!strcmp(r.code, reason))
            return r.text;
    return nullptr;
}

void netplay_start_failure_text(int code, int library_present, const char* bind, const char* peer, int kind,
                                int system_error, const char* system_text, char* buffer, size_t size)
{
    if (!buffer || !size)
        return;
    const char* address = bind ? bind : "";
    // host and port: split at the last ":" unless the address is too long
    char host[64] = "", port[64] = "";
    const size_t len = strlen(address);
    const char* colon = strrchr(address, ':');
    if (len < 64 && colon) {
        // Splitting at the last colon keeps earlier ones in the host: "[::1]:7000" gives "[::1]"
        // and "7000".
        snprintf(host, sizeof host, "%.*s", (int)(colon - address), address);
        snprintf(port, sizeof port, "%s", colon + 1);
    } else if (len < 64) {
        snprintf(host, sizeof host, "%s", address);
    }
    // Covers a missing address, one like ":7000", and one too long to split.
    if (!host[0])
        snprintf(host, sizeof host, "0.0.0.0");
    // Large enough for the longest case: 27 characters up to the message, 80 of message, the
    // bracket and the terminator make 109.
    char system[128];
    if (printable_short(system_text))
        snprintf(system, sizeof system, "(system error %d: %s)", system_error, system_text);
    else
        snprintf(system, sizeof system, "(system error %d)", system_error);

    // Tested before the code, so a build without the library gives this text whatever the other
    // arguments say.
    if (!library_present) {
        snprintf(buffer, size, "This build has no netplay: it was built without the netplay library.");
        return;
    }
    if (code == -3) {
        switch (kind) {
        case NETPLAY_FAIL_BIND:
            // Systems number the same bind error differently, so several numbers share one text.
            // The precisions fit the longest port number (five digits) and the longest dotted IPv4
            // address (15 characters); longer text is cut.
            if (system_error == 13 || system_error == 10013)
                snprintf(buffer, size,
                         "Netplay could not open UDP port %.5s on %.15s (system error %d). The operating system "
                         "does not allow this port. Choose another port and start again.",
                         port, host, system_error);
            else if (system_error == 48 || system_error == 98 || system_error == 10048)
                snprintf(buffer, size,
                         "Netplay could not open UDP port %.5s on %.15s (system error %d). Another program or the "
                         "operating system holds that port. Choose another port and start again.",
                         port, host, system_error);
            else if (system_error == 49 || system_error == 99 || system_error == 10049)
                snprintf(buffer, size,
                         "Netplay could not listen on %.15s (system error %d). That address is not one of this "
                         "computer's addresses. Check the listen address and start again.",
                         host, system_error);
            else
                snprintf(buffer, size, "Netplay could not open UDP port %.5s on %.15s %s.", port, host, system);
            return;
        case NETPLAY_FAIL_SOCKET:
            snprintf(buffer, size, "Netplay could not open a network socket %s.", system);
            return;
        case NETPLAY_FAIL_BIND_ADDRESS:
            snprintf(buffer, size, "Netplay could not start: \"%.60s\" is not an address and a port to listen on.",
                     address);
            return;
        case NETPLAY_FAIL_PEER_ADDRESS:
            snprintf(buffer, size, "Netplay could not start: the other player's address \"%.60s\" could not be used.",
                     peer ? peer : "");
            return;
        default:
            snprintf(buffer, size, "Netplay could not start its connection on %.60s.", address);
            return;
        }
    }
    if (code == -4)
        snprintf(buffer, size, "Netplay could not start the online connection.");
    else
        snprintf(buffer, size, "Netplay could not start (code %d).", code);
}

int netplay_boot_mismatch_final(uint64_t start_ms, uint64_t now_ms, uint64_t hold_ms)
{
    // A start of 0 means no mismatch is running. now_ms must not lie before start_ms, because the
    // unsigned difference would wrap to a huge value. With start 1000 and hold 3000 the result is
    // 0 at 3999 and 1 at 4000.
    return start_ms != 0 && now_ms - start_ms >= hold_ms ? 1 : 0;
}

} // extern "C"
