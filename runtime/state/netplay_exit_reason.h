/* The player's texts for a netplay match that ended or could not start.
   Plain C. */
#ifndef PSX_NETPLAY_EXIT_REASON_H
#define PSX_NETPLAY_EXIT_REASON_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The text for an exit reason code ("netplay_peer_disconnect", ...), or
   null for null or an unknown code. */
const char* netplay_exit_reason_text(const char* reason);

/* Failure kinds of a socket failure (result code -3). */
enum {
    NETPLAY_FAIL_BIND = 1,
    NETPLAY_FAIL_BIND_ADDRESS = 2,
    NETPLAY_FAIL_SOCKET = 3,
    NETPLAY_FAIL_PEER_ADDRESS = 4,
};

/* The text for a failed start into buffer. */
void netplay_start_failure_text(int code, int library_present, const char* bind, const char* peer, int kind,
                                int system_error, const char* system_text, char* buffer, size_t size);
/* 1 when a boot mismatch began (start non-zero) at least hold ms ago. */
int netplay_boot_mismatch_final(uint64_t start_ms, uint64_t now_ms, uint64_t hold_ms);

#ifdef __cplusplus
}
#endif

#endif
