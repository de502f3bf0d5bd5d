// The overlay autocompile runner: starts the compile command while the game
// runs (a child process by argument vector, in its own process group, at
// low priority, with an environment of its own), reads its output on a
// watch thread, has each module it announces mapped on a publish thread and
// registered on the emulation thread, rescans the cache when the run ends
// and backs off after failed runs. Emulation thread unless said otherwise.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <string>
#include <vector>

// The command as words; word 0 is the program (a path, or a name looked up
// on PATH). Its text length (words joined by single spaces) may not exceed
// 8191 characters. The path checks resolve relative values against cwd.
void autocompile_configure_argv(const std::vector<std::string>& argv, const char* cwd);
// Splits a command text into words: blanks separate them; "..." and '...'
// group (the quotes are dropped, nothing inside is special); no other
// character has a meaning, so nothing is ever expanded or run by a shell.
std::vector<std::string> autocompile_split_command(const std::string& text);
// The configured words (tests, status).
std::vector<std::string> autocompile_command_words();

extern "C" {
#endif

// A command text (split as above) or null to leave the runner unconfigured.
void autocompile_configure(const char* command, const char* cwd);
void autocompile_set_cache_paths(const char* cache_dir, const char* capture_path);
int32_t autocompile_configured(void);
int32_t autocompile_busy(void);
// 1 when a run started.
int32_t autocompile_request(void);
// Once per frame: registers at most one prepared module and closes a
// finished run.
void autocompile_poll_main(void);
void autocompile_shutdown(void);

// Whether "gcc", "cc" or "clang" lies in a PATH folder (decided once).
int32_t autocompile_toolchain_available(void);
// 0 when "<include_dir>/overlay_codegen_hash.h" names another code
// generator hash (the runner is then degraded), else 1.
int32_t autocompile_check_toolchain_hash(const char* include_dir, uint32_t runtime_hash);
const char* autocompile_degraded_reason(void);
// The status JSON; returns its formatted length.
int autocompile_status_json(char* buffer, size_t size);
// "idle", "running" or "done".
const char* autocompile_state_name(void);

// Test hooks: a millisecond clock in place of the host's (null: the host's
// again), and a full reset to the unconfigured runner.
void autocompile_set_clock(uint64_t (*ms)(void));
void autocompile_test_reset(void);

// Counters of the current or last run and of all runs.
typedef struct autocompile_stats {
    uint32_t runs, fails, rescans, consecutive_fails;
    int32_t last_exit;
    int32_t result_seen;
    uint32_t shard_ok, shard_failed, shard_skipped, shard_fail_total;
    uint32_t parse_failures, drops, failed_loads;
    uint32_t prepared, prepare_failed, prepare_retried, prepare_given_up;
    uint64_t retry_not_before_ms;
} autocompile_stats;
void autocompile_get_stats(autocompile_stats* out);

#ifdef __cplusplus
}
#endif
