// POSIX processes: posix_spawn with an explicit argument vector; watched
// children by fork and execve, where the child sets up its process group,
// death signal, priority, folder and pipe before the program replaces it.
#include "platform/psx_process.h"

#include "platform/psx_child_program.h"
#include "platform/psx_paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs two kinds of children. Plain ones go through posix_spawn and are waited for by pid; watched
// ones go through fork and child_exec, with their output on a pipe. For a watched child the caller
// reads until 0, closes the output and then waits, since a child blocked on a full pipe does not
// exit. PsxChild carries the pid and the descriptor between these calls, and each becomes -1 once
// released, so a repeated wait or close does nothing.
extern char** environ;

long psx_process_id()
{
    return long(getpid());
}

int psx_env_set(const char* name, const char* value)
{
    if (!name || !*name || !value)
        return 0;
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
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t child = 0;
    // With no file actions or attributes given, the child shares this process's standard streams
    // and keeps its signal mask, unlike a watched child.
    int rc = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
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
    // An exit with 3 gives 3; an end by SIGTERM (15) gives 143. A program that itself exits with
    // 143 looks the same.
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
    // Covers only children that have ended and been waited for; one still running adds nothing
    // yet.
    if (getrusage(RUSAGE_CHILDREN, &u) != 0)
        return 0;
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
    const std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t pos = 0;
    while (pos < all.size()) {
        const size_t end = all.find('\0', pos);
        const size_t stop = end == std::string::npos ? all.size() : end;
        out.emplace_back(all, pos, stop - pos);
        // Steps over the NUL; when the last argument has none, pos passes the size and the loop
        // ends.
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
    while (pos <= all.size()) {
        const size_t end = all.find(':', pos);
        const size_t stop = end == std::string::npos ? all.size() : end;
        // an empty entry names the current folder
        const std::string dir = stop > pos ? all.substr(pos, stop - pos) : ".";
        const std::string candidate = dir + "/" + name;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    return {};
}

std::vector<std::string> psx_environment_copy()
{
    std::vector<std::string> out;
    // environ may itself be null, for instance after clearenv, which yields an empty list.
    for (char** e = environ; e && *e; ++e)
        out.emplace_back(*e);
    return out;
}

void psx_env_list_set(std::vector<std::string>& env, const std::string& name, const std::string& value)
{
    // The '=' is part of the match, so setting PATH leaves PATHEXT=... alone. The new entry goes
    // to the end of the list.
    const std::string prefix = name + "=";
    for (auto it = env.begin(); it != env.end();) {
        if (it->compare(0, prefix.size(), prefix) == 0)
            it = env.erase(it);
        else
            ++it;
    }
    env.push_back(prefix + value);
}

namespace {

// Resets the caller's variable, so closing twice cannot hit a descriptor number that has been
// reused since.
void close_fd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Runs in the forked child: only async-signal-safe calls until execve.
[[noreturn]] void child_exec(const char* program, char* const* argv, char* const* envp, const char* cwd,
                             bool lower, int out_fd, int null_fd, int report_fd, pid_t parent)
{
    setpgid(0, 0);
    // The setting outlasts execve, so it still holds once the program runs. It fires when the
    // thread that forked ends, not only when the whole process does.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // the parent may have gone before the death signal was armed
    if (getppid() != parent)
        _exit(127);
    // Blocked and ignored signals pass through execve. Without this reset the program would start
    // with the mask of the calling thread and, if SIGPIPE is ignored here, would not end on a
    // closed pipe.
    sigset_t all;
    sigemptyset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    signal(SIGPIPE, SIG_DFL);
    if (lower) {
        // relative to ours: never above the program that started it
        errno = 0;
        // nice can return -1 as a valid new value, so only errno tells a failure. A failure is
        // ignored: the child then runs at the priority it inherited.
        if (nice(10) == -1 && errno) {
        }
    }
    int err = 0;
    if (cwd && *cwd && chdir(cwd) != 0)
        err = errno;
    // The copies made by dup2 lack the close-on-exec flag and stay open in the program, while the
    // originals close. Output and error share one pipe.
    if (!err && (dup2(null_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(out_fd, 2) < 0))
        err = errno;
    if (!err) {
        // Returns only on failure. On success close-on-exec shuts report_fd, which the parent sees
        // as an end of file.
        execve(program, argv, envp);
        err = errno;
    }
    ssize_t ignored = write(report_fd, &err, sizeof err);
    (void)ignored;
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed a second time.
    _exit(127);
}

} // namespace

int psx_child_start(const PsxChildSpec& spec, PsxChild* child, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return 0;
    };
    std::string program;
    if (!psx_child_program(spec, child, &program, error))
        return 0;
    // Built before the fork, because allocating memory is not allowed in the child of a threaded
    // program. The pointers borrow from spec.
    std::vector<char*> argv, envp;
    for (const std::string& a : spec.argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : spec.env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    // The -1 values let close_fd skip whatever was not opened. O_CLOEXEC is set at creation, so a
    // program started by another thread meanwhile does not inherit these ends.
    int out[2] = {-1, -1}, report[2] = {-1, -1};
    int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null_fd < 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) {
        // Taken before the closes, which may change errno. The report pipe comes last, so when a
        // step fails it has no ends to close.
        const std::string why = std::strerror(errno);
        close_fd(null_fd);
        close_fd(out[0]);
        close_fd(out[1]);
        return fail("Cannot make the pipes for " + program + ": " + why + ".");
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0)
        child_exec(program.c_str(), argv.data(), envp.data(), spec.cwd.c_str(), spec.lower_priority, out[1],
                   null_fd, report[1], parent);
    const int fork_errno = errno;
    // The parent must drop its write ends: holding them, the read of report below would never end,
    // nor would a reader of the child's output ever get 0.
    close_fd(out[1]);
    close_fd(report[1]);
    close_fd(null_fd);
    if (pid < 0) {
        close_fd(out[0]);
        close_fd(report[0]);
        return fail("Cannot start " + program + ": " + std::strerror(fork_errno) + ".");
    }
    // also set here, so a kill right after the start reaches the group
    setpgid(pid, pid);
    // The read blocks until the child reports or the pipe closes. No bytes means execve took over;
    // a whole int is the errno of the failed step, such as ENOENT for a missing program.
    int child_errno = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &child_errno, sizeof child_errno);
    } while (n < 0 && errno == EINTR);
    close_fd(report[0]);
    if (n == ssize_t(sizeof child_errno)) {
        int status = 0;
        // Reaps the child that failed, so it does not stay behind as a zombie; its status is
        // dropped.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        close_fd(out[0]);
        return fail("Cannot start " + program + ": " + std::strerror(child_errno) + ".");
    }
    child->pid = long(pid);
    child->out = out[0];
    return 1;
}

long psx_child_read(PsxChild* child, void* buffer, size_t size)
{
    if (!child || child->out < 0)
        return -1;
    for (;;) {
        // 0 comes only when no process holds the write end, so a grandchild that kept it open
        // delays the end of output.
        const ssize_t n = ::read(child->out, buffer, size);
        if (n >= 0)
            return long(n);
        if (errno != EINTR)
            return -1;
    }
}

void psx_child_close_output(PsxChild* child)
{
    if (child)
        close_fd(child->out);
}

int psx_child_wait(PsxChild* child, int* exit_code)
{
    if (!child || child->pid <= 0)
        return 0;
    const int ok = psx_process_wait(child->pid, exit_code);
    // Cleared even when the wait failed, because the system may give a reaped id to another
    // process. The output descriptor stays open for the caller to close.
    child->pid = -1;
    return ok;
}

void psx_child_kill(long pid)
{
    // The minus sign addresses the group whose id is the child's pid. The guard matters: 0 would
    // signal this process's own group, and -1 would turn into process 1.
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
}
