// Processes: this process's id and environment, starting another program by
// argument vector (never through a shell, so no argument is ever parsed as a
// command), waiting for one, and starting this program anew.
#pragma once
#include <string>
#include <vector>

// Id of this process.
long psx_process_id();

// Sets `name` to `value` in this process's environment (and so in every
// program it starts from now on). 1 on success, 0 otherwise.
int psx_env_set(const char* name, const char* value);

// Starts the program at `program` (a path; no search of PATH) with the
// arguments `args`, which become the child's argv[1..]; argv[0] is
// `program`. The environment and the working folder are inherited and the
// child is not waited for. Returns 1 and stores the child's id in *pid (when
// given); 0 with a sentence in *error (when given) when it cannot be started.
int psx_process_spawn(const std::string& program, const std::vector<std::string>& args,
                      long* pid, std::string* error);

// The first executable file named `name` in a folder of PATH; empty when
// there is none.
std::string psx_find_program(const std::string& name);

// Waits for a child started by psx_process_spawn. 1 with its exit code
// (128 + the signal number when a signal ended it); 0 when it cannot be
// waited for.
int psx_process_wait(long pid, int* exit_code);

// The arguments this process was started with, argv[0] first, as the OS
// keeps them; false (and `out` empty) when the OS does not tell.
bool psx_process_own_arguments(std::vector<std::string>& out);

// Processor time (user and system, milliseconds) that the children this
// process has waited for have used so far.
unsigned long long psx_process_children_cpu_ms();

// Starts this program's own executable again with `args` (not waited for):
// the caller ends itself after a 1. 0 with a sentence in *error otherwise.
int psx_process_relaunch(const std::vector<std::string>& args, std::string* error);
