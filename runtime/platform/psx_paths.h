// Paths of the running program: the executable itself and its folder, which
// holds the configuration files, reports and state the program writes beside
// itself.
#pragma once
#include <string>

// Absolute path of the running executable as the OS reports it (links
// resolved). Computed once; an empty string when the OS cannot tell.
const std::string& psx_exe_path();

// Absolute folder of the running executable, without a trailing separator.
// Computed once; an empty string only if the OS cannot tell.
const std::string& psx_exe_dir();

// psx_exe_dir() joined with a relative name ("psx_crash.txt", ...).
std::string psx_exe_relative(const std::string& name);
