// Processes: this process's id and environment, starting another program by
// argument vector (never through a shell, so no argument is ever parsed as a
// command), waiting for one, and starting this program anew. Also children
// whose output the caller reads: their own process group, an environment
// the caller spells out whole, stdout and stderr on one pipe, and killed
// when the thread that started them ends with the program.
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
// there is none. On Windows a name without an extension is looked for as
// "<name>.exe" and "<name>.com", and the current folder is never searched.
std::string psx_find_program(const std::string& name);

// Waits for a child started by psx_process_spawn. 1 with its exit code
// (on POSIX 128 + the signal number when a signal ended it); 0 when it
// cannot be waited for (on Windows also a child waited for already).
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

// What a watched child is started with. argv[0] is the program: a path, or
// a bare name looked up on this process's PATH.
struct PsxChildSpec {
    std::vector<std::string> argv;
    // The child's whole environment, "NAME=value" entries; nothing of this
    // process's environment is passed on unless it is listed here.
    std::vector<std::string> env;
    std::string cwd;            // empty: this process's working folder
    bool lower_priority = true; // below normal scheduling priority
};

// A started child: its id (also its process group's) and the read end of
// the pipe that carries its standard output and error.
struct PsxChild {
    long pid = -1;
    int out = -1;
};

// Starts spec. 1 with *child filled; 0 with a sentence in *error (when
// given) when nothing was started, an exec failure of the program included.
// The child runs in a process group of its own (on Windows a job object) and
// is killed when the starting thread ends (the program exiting or crashing;
// on Windows when this process ends).
int psx_child_start(const PsxChildSpec& spec, PsxChild* child, std::string* error);
// Reads up to size bytes of the child's output: the count, 0 at the end of
// its output, -1 on an error (interrupted reads are retried).
long psx_child_read(PsxChild* child, void* buffer, size_t size);
// Closes the output pipe (the end of file a reader waits for).
void psx_child_close_output(PsxChild* child);
// Waits for the child: 1 with its exit code (128 + the signal number when a
// signal ended it), 0 when it cannot be waited for. Forgets the id.
int psx_child_wait(PsxChild* child, int* exit_code);
// Kills the child's whole process group (its own children included).
void psx_child_kill(long pid);

// A copy of this process's environment as "NAME=value" entries.
std::vector<std::string> psx_environment_copy();
// Sets name to value in an environment list, replacing every entry of that
// name (case-sensitive on POSIX, ASCII case ignored on Windows, as each
// system compares names).
void psx_env_list_set(std::vector<std::string>& env, const std::string& name, const std::string& value);
