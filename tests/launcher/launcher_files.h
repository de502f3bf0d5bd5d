// Whole-file reads and writes for the launcher's store tests.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

#include "launcher/launcher_read_file.h"

namespace lntest {

inline std::string slurp(const std::filesystem::path& p)
{
    std::string s;
    launcher::read_file(p, s);
    return s;
}

inline void spit(const std::filesystem::path& p, const std::string& s)
{
    std::ofstream(p, std::ios::binary) << s;
}

}  // namespace lntest
