// The overlay set-up worker: works out the capture store, its history, the
// overlay loader's cache, the compiler tier and the compile command, and
// configures capture, loader, autocompile runner and code provider. Start-up
// runs it on a thread of its own while the launcher is open and joins it
// before resolving the boot media.
#pragma once
#include <stdint.h>

#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

struct OverlaySetupInputs {
    std::filesystem::path exe_dir;
    std::filesystem::path project_root;
    std::string game_id;
    bool capture_history = false;
    std::string persist_dir; // project-relative
    uint32_t config_hash = 0;
    std::vector<uint32_t> native_block;
    std::string backend;                // empty when absent
    std::filesystem::path game_toml;    // empty when none was loaded
    bool has_command = false;
    std::string command;
    bool has_command_tcc = false;
    std::string command_tcc;
};

// The worker body; throws std::runtime_error("overlay capture path exceeds
// runtime limit") when no capture path is accepted.
void overlay_setup_run(const OverlaySetupInputs& in);

// The compile command of the toolchain beside the program (toolchain folder
// T): our generator in its overlay form, as words.
std::vector<std::string> overlay_setup_built_command(const std::string& tier, const std::filesystem::path& toolchain,
                                                     const std::filesystem::path& captures,
                                                     const std::filesystem::path& game_toml,
                                                     const std::filesystem::path& cache, const std::string& gcc,
                                                     bool cps);

// Reads PSX_OVERLAY_CAPTURES and PSX_OVERLAY_CAPTURE_ROOT from a settings
// file (".kelvanite.env", ".env"): trimmed "KEY=value" lines, "#" comments,
// a value in matching quotes loses them, later lines win. False when the
// file cannot be read.
bool overlay_setup_read_env_file(const std::filesystem::path& file, std::string& captures, std::string& root);

// The worker on its thread; an exception it throws is kept and rethrown by
// join(). The destructor joins (without rethrowing).
class OverlaySetupWorker {
public:
    void start(OverlaySetupInputs in);
    void join();
    ~OverlaySetupWorker();

private:
    std::thread thread_;
    std::exception_ptr error_;
};
