// The plug-in audit mode of the command line: "--audit-mod-plugins" and
// the folders after it (up to the next "--" word) are read for manifests,
// and every plug-in this program registers must be declared by one.
#pragma once
#include <cstdio>

// -1 when the line asks for no audit; else the exit code (0 passed, 1
// failed) after the report was printed on `out`.
int mod_plugin_audit_request(int argc, char** argv, FILE* out);
