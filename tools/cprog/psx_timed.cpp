// psx_timed: runs a compile command and records how long it took, for the
// build-time figure of the code generator's benchmark.
//   psx_timed --log-dir DIR -- /path/to/compiler args...
// Writes DIR/<object name>.ms (the object named after -o) holding the
// wall-clock and the processor milliseconds (the latter do not grow when
// the machine is busy with other work), and exits with the command's exit
// code.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/psx_clock.h"
#include "platform/psx_files.h"
#include "platform/psx_process.h"

int main(int argc, char** argv)
{
    if (argc < 5 || std::string(argv[1]) != "--log-dir" || std::string(argv[3]) != "--") {
        std::fprintf(stderr, "usage: psx_timed --log-dir DIR -- PROGRAM ARGS...\n");
        return 2;
    }
    const std::filesystem::path dir = argv[2];
    std::string program = argv[4];
    if (program.find('/') == std::string::npos)
        program = psx_find_program(program);
    std::vector<std::string> args(argv + 5, argv + argc);
    std::string object = "unnamed";
    for (size_t i = 0; i + 1 < args.size(); i++)
        if (args[i] == "-o")
            object = std::filesystem::path(args[i + 1]).filename().string();
    const uint64_t t0 = psx_host_mono_ms();
    long pid = 0;
    std::string error;
    if (program.empty() || !psx_process_spawn(program, args, &pid, &error)) {
        std::fprintf(stderr, "psx_timed: cannot start %s: %s\n", argv[4], error.c_str());
        return 127;
    }
    int code = 1;
    if (!psx_process_wait(pid, &code)) {
        std::fprintf(stderr, "psx_timed: cannot wait for %s\n", argv[4]);
        return 127;
    }
    const std::string text =
        std::to_string(psx_host_mono_ms() - t0) + " " + std::to_string(psx_process_children_cpu_ms()) + "\n";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!psx::atomic_write_file(dir / (object + ".ms"), text.data(), text.size()))
        std::fprintf(stderr, "psx_timed: cannot write the time of %s\n", object.c_str());
    return code;
}
