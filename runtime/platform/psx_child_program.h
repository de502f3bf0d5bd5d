// The checks both sides of psx_child_start make before starting anything.
#pragma once
#include "platform/psx_process.h"

#include <string>

// The program spec names, a bare name looked up on PATH: 1 with *program
// set, 0 with a sentence in *error (when given).
int psx_child_program(const PsxChildSpec& spec, const PsxChild* child, std::string* program, std::string* error);
