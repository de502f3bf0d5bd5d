// The code generator host's start: its units' state back to the state a
// fresh process has.
#pragma once

void codegen_install();
