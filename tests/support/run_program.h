// Runs a program to its end with an explicit argument vector and collects
// its exit code, standard output and standard error. The output is read
// through pipes until every holder closed them, so programs it starts and
// that share its output are waited for as well (within `timeout_s`, after
// which the program is killed). Extra environment variables may be set, or
// removed with a null value, the working folder chosen and the program's
// argv[0] given apart from its path.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace psxtest {

struct ProgramRun {
    int exit_code = -1; // 128 + signal when a signal ended it; -1 not started
    std::string out;
    std::string err;
};

inline std::string read_text_file(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

inline ProgramRun run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                              const std::map<std::string, std::optional<std::string>>& env = {},
                              const std::filesystem::path& cwd = {},
                              const std::optional<std::string>& argv0 = std::nullopt, int timeout_s = 60)
{
    std::vector<std::string> env_text;
    for (char** e = environ; *e; e++) {
        std::string kv = *e;
        const std::string name = kv.substr(0, kv.find('='));
        if (!env.count(name))
            env_text.push_back(kv);
    }
    for (const auto& [name, value] : env)
        if (value)
            env_text.push_back(name + "=" + *value);
    std::vector<char*> envp;
    for (std::string& s : env_text)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    const std::string prog = program.string();
    std::vector<std::string> argv_text{argv0 ? *argv0 : prog};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argv_text)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    ProgramRun run;
    int out_pipe[2], err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0)
        return run;
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        return run;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err_pipe[1], 2);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (rc != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        run.err = std::string("cannot start ") + prog + ": " + std::strerror(rc);
        return run;
    }

    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open_count = 2;
    bool killed = false;
    while (open_count > 0) {
        const int n = poll(fds, 2, 200);
        if (n < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[4096];
            const ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                sinks[i]->append(buf, size_t(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                open_count--;
            }
        }
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (!killed && now.tv_sec - start.tv_sec > timeout_s) {
            kill(pid, SIGKILL);
            killed = true;
            run.err += "\n[run_program: killed after " + std::to_string(timeout_s) + " s]\n";
            break;
        }
    }
    for (pollfd& f : fds)
        if (f.fd >= 0)
            close(f.fd);
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0)
        return run;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

} // namespace psxtest
