// POSIX processes: posix_spawn with an explicit argument vector.
#include "platform/psx_process.h"

#include "platform/psx_paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts programs by argument vector, reaps them and reads this process's own arguments. A start
// gives back the child's pid, which the caller later hands to the wait; children reaped that way
// are the ones whose processor time is reported. Starting this program anew goes through the same
// spawn, with the path from psx_exe_path. No table of children is kept here, and environ is read
// at each start, so a variable set earlier reaches the children started after it.
extern char** environ;

long psx_process_id()
{
    return long(getpid());
}

int psx_env_set(const char* name, const char* value)
{
    if (!name || !*name || !value)
        return 0;
    // The 1 replaces an existing value. setenv itself refuses a name that holds '=', which comes
    // back as 0.
    return setenv(name, value, 1) == 0 ? 1 : 0;
}

int psx_process_spawn(const std::string& program, const std::vector<std::string>& args,
                      long* pid, std::string* error)
{
    if (program.empty()) {
        if (error)
            *error = "No program was given to start.";
        return 0;
    }
    // These pointers borrow from program and args, which outlive the call below. Two arguments
    // make four entries: program, both arguments and the closing null.
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t child = 0;
    int rc = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
    // posix_spawn returns the error number instead of setting errno, so the message is made from
    // rc.
    if (rc != 0) {
        if (error)
            *error = "Cannot start " + program + ": " + std::strerror(rc) + ".";
        return 0;
    }
    if (pid)
        *pid = long(child);
    return 1;
}

int psx_process_wait(long pid, int* exit_code)
{
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid_t(pid), &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0)
        return 0;
    int code = -1;
    if (WIFEXITED(status))
        code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        code = 128 + WTERMSIG(status);
    if (exit_code)
        *exit_code = code;
    return 1;
}

unsigned long long psx_process_children_cpu_ms()
{
    struct rusage u;
    if (getrusage(RUSAGE_CHILDREN, &u) != 0)
        return 0;
    // Each time is cut to whole milliseconds before the sum: 1.0009 s and 2.0009 s give 3000.
    auto ms = [](const timeval& t) { return (unsigned long long)t.tv_sec * 1000ull + (unsigned long long)t.tv_usec / 1000ull; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

int psx_process_relaunch(const std::vector<std::string>& args, std::string* error)
{
    const std::string& self = psx_exe_path();
    if (self.empty()) {
        if (error)
            *error = "The path of this program is unknown, so it cannot be started again.";
        return 0;
    }
    return psx_process_spawn(self, args, nullptr, error);
}

bool psx_process_own_arguments(std::vector<std::string>& out)
{
    out.clear();
    std::ifstream f("/proc/self/cmdline", std::ios::binary);
    if (!f)
        return false;
    // The kernel ends each argument with a NUL, so empty arguments survive: "a", NUL, NUL, "b",
    // NUL splits into "a", "" and "b".
    const std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t pos = 0;
    while (pos < all.size()) {
        const size_t end = all.find('\0', pos);
        const size_t stop = end == std::string::npos ? all.size() : end;
        out.emplace_back(all, pos, stop - pos);
        pos = stop + 1;
    }
    return !out.empty();
}

std::string psx_find_program(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return {};
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    const std::string all = path;
    size_t pos = 0;
    // The <= lets an empty last entry count: in "/bin:" the second round starts at pos 5, the
    // size, and looks in the current folder.
    while (pos <= all.size()) {
        const size_t end = all.find(':', pos);
        const size_t stop = end == std::string::npos ? all.size() : end;
        // an empty entry names the current folder
        const std::string dir = stop > pos ? all.substr(pos, stop - pos) : ".";
        const std::string candidate = dir + "/" + name;
        struct stat st;
        // A folder can pass X_OK too, hence the test for a regular file.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    return {};
}
