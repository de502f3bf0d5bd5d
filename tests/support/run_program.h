// Runs a program to its end with an explicit argument vector and collects
// its exit code, standard output and standard error (through files in a
// scratch folder of its own). Extra environment variables may be set, or
// removed with a null value, the working folder chosen and the program's
// argv[0] given apart from its path.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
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

#include "support/temp_dir.h"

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
                              const std::optional<std::string>& argv0 = std::nullopt)
{
    TempDir io("psx_run");
    const std::string out_path = io.str("out"), err_path = io.str("err");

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

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());

    ProgramRun run;
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        run.err = std::string("cannot start ") + prog + ": " + std::strerror(rc);
        return run;
    }
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0)
        return run;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = read_text_file(out_path);
    run.err = read_text_file(err_path);
    return run;
}

} // namespace psxtest
