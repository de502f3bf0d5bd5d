// Relaunch and the command-line quoting it needs on Windows.
#include "host/startup/host_relaunch.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/psx_process.h"

namespace {

// Quotes arguments for a Windows command line and restarts the program with its own arguments. The
// relaunch prefers the system's record of them, then the caller's, then the remembered ones. On
// success the process ends inside the call; on failure the reason is copied out.
std::vector<std::string> s_remembered;
char s_last_error[256] = "this build starts no new instance";

std::string quote(const char* arg)
{
    const std::string a = arg ? arg : "";
    // Backslashes alone need no quoting, but an empty argument does, or it would vanish from the
    // line.
    if (!a.empty() && a.find_first_of(" \t\n\v\"") == std::string::npos) return a;
    std::string out = "\"";
    // Backslashes are held back until the next character shows their meaning. Before a quote a run
    // is doubled plus one: one backslash and a quote become three backslashes and the quote.
    // Before other characters it is copied unchanged.
    size_t backslashes = 0;
    for (char c : a) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    // backslashes before the closing quote are doubled so it stays a quote
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

void copy_text(char* buffer, size_t size, const std::string& text)
{
    if (!buffer || size == 0) return;
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

} // namespace

extern "C" {

size_t psx_win_cmdline_quote(const char* arg, char* buffer, size_t size)
{
    const std::string q = quote(arg);
    copy_text(buffer, size, q);
    // The full length, even when the copy was cut, so a result of size or more tells the caller
    // the buffer was too small.
    return q.size();
}

char* psx_win_cmdline_join(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i) line += ' ';
        line += quote(argv ? argv[i] : nullptr);
    }
    char* out = static_cast<char*>(malloc(line.size() + 1));
    if (!out) return nullptr;
    memcpy(out, line.c_str(), line.size() + 1);
    return out;
}

void host_relaunch_remember_args(int argc, char** argv)
{
    s_remembered.clear();
    for (int i = 0; argv && i < argc; ++i) s_remembered.emplace_back(argv[i] ? argv[i] : "");
}

int psx_relaunch_self(int argc, char** argv, char* error, size_t size)
{
    std::vector<std::string> args;
    if (!psx_process_own_arguments(args)) {
        for (int i = 0; argv && i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
        if (args.empty()) args = s_remembered;
    }
    if (!args.empty()) args.erase(args.begin()); // argv[0] is the executable itself
    // _Exit does not flush open streams, so buffered output is written out first.
    fflush(nullptr);
    std::string why;
    if (psx_process_relaunch(args, &why)) _Exit(0);
    copy_text(error, size, why);
    return 0;
}

void host_relaunch_self_now(void) { psx_relaunch_self(0, nullptr, s_last_error, sizeof s_last_error); }

const char* host_relaunch_last_error(void) { return s_last_error; }

} // extern "C"
