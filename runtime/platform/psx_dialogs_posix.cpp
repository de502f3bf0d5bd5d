// Dialogs through zenity. The tool is started as an argument vector with a
// copy of this process's environment; its answer is the last line of its
// output that is an absolute path (GTK's warnings share the pipe).
#include "platform/psx_dialogs.h"

#include <cstdio>

#include "platform/psx_process.h"

namespace {

// Message boxes and picks both go through run(), which starts the child, drains its output to the
// end and only then asks for the exit code. A pick request becomes an argument vector, and the
// exit code and output come back as one of the PSX_PICK_ answers. The packed filter list of
// psx_dialog_pick_file() is only translated into such a request. No state is kept between calls,
// and a call that starts the tool does not return before the tool ends.
bool has_display(const std::vector<std::string>& env)
{
    for (const std::string& e : env)
        if ((e.rfind("DISPLAY=", 0) == 0 && e.size() > 8) || (e.rfind("WAYLAND_DISPLAY=", 0) == 0 && e.size() > 16))
            return true;
    return false;
}

// zenity splits a filter at " | " and its patterns at spaces: a pattern
// holding either could not be passed whole, so it is left out.
bool pattern_ok(const std::string& p) { return !p.empty() && p.find_first_of(" |\t\r\n") == std::string::npos; }

struct Run {
    // Set only after the child was both started and waited for, so exit_code means something only
    // when this is true.
    bool started = false;
    int exit_code = -1;
    std::string output;
};

Run run(const std::vector<std::string>& argv)
{
    Run r;
    std::vector<std::string> env = psx_environment_copy();
    if (!has_display(env)) return r;
    PsxChildSpec spec;
    spec.argv = argv;
    spec.env = std::move(env);
    spec.lower_priority = false;
    PsxChild child;
    if (!psx_child_start(spec, &child, nullptr)) return r;
    char buf[4096];
    // The output is read to its end before the wait: a child blocked on a full pipe would never
    // exit, and the wait would never return.
    for (long n; (n = psx_child_read(&child, buf, sizeof buf)) > 0;) r.output.append(buf, (size_t)n);
    psx_child_close_output(&child);
    int code = -1;
    if (!psx_child_wait(&child, &code)) return r;
    r.started = true;
    r.exit_code = code;
    return r;
}

std::string last_path_line(const std::string& text)
{
    std::string found;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A later path replaces an earlier one: a warning line followed by "/games/a.cue" gives
        // "/games/a.cue", and text without any such line gives an empty string.
        if (!line.empty() && line[0] == '/') found = line;
        pos = end + 1;
    }
    return found;
}

} // namespace

std::vector<std::string> psx_dialog_pick_arguments(const PsxPickRequest& r)
{
    std::vector<std::string> a = {"zenity", "--file-selection"};
    if (!r.title.empty()) a.push_back("--title=" + r.title);
    if (r.kind == PSX_PICK_SAVE) a.push_back("--save");
    if (r.kind == PSX_PICK_FOLDER) {
        a.push_back("--directory");
        // The closing '/' makes the tool open inside the folder instead of selecting it in its
        // parent: "/games" becomes "--filename=/games/".
        if (!r.start_folder.empty())
            a.push_back("--filename=" + r.start_folder + (r.start_folder.back() == '/' ? "" : "/"));
    }
    if (r.kind != PSX_PICK_FOLDER) {
        std::string list;
        for (const std::string& p : r.patterns)
            if (pattern_ok(p)) list += (list.empty() ? "" : " ") + p;
        // With no usable pattern no filter is passed at all, so the dialog shows every file.
        if (!list.empty()) {
            std::string label;
            // A '|' in the label would end it early, so "a|b" is passed as "a/b".
            for (char c : r.filter_label) label += c == '|' ? '/' : c;
            a.push_back("--file-filter=" + (label.empty() ? list : label) + " | " + list);
            a.push_back("--file-filter=All files | *");
        }
    }
    return a;
}

int psx_dialog_available()
{
    return has_display(psx_environment_copy()) && !psx_find_program("zenity").empty() ? 1 : 0;
}

int psx_dialog_message(int kind, const char* title, const char* text)
{
    const std::vector<std::string> argv = {"zenity",
                                           kind == PSX_DIALOG_WARNING ? "--warning" : "--info",
                                           "--no-markup",
                                           std::string("--title=") + (title ? title : ""),
                                           std::string("--text=") + (text ? text : "")};
    const Run r = run(argv);
    // 0 and 1 are the tool's own answers; anything else is a tool that
    // could not show its box
    if (r.started && (r.exit_code == 0 || r.exit_code == 1)) return 1;
    std::fprintf(stderr, "%s: %s\n", title ? title : "", text ? text : "");
    return 0;
}

int psx_dialog_pick(const PsxPickRequest& request, std::string* out)
{
    const Run r = run(psx_dialog_pick_arguments(request));
    if (!r.started) return PSX_PICK_CANNOT_RUN;
    if (r.exit_code == 1) return PSX_PICK_CANCELLED;
    // Any other code means the dialog itself failed, which callers must be able to tell from a
    // user who cancelled.
    if (r.exit_code != 0) return PSX_PICK_CANNOT_RUN;
    const std::string path = last_path_line(r.output);
    // Success without an absolute path in the output counts as cancelled, and *out keeps its
    // value.
    if (path.empty()) return PSX_PICK_CANCELLED;
    if (out) *out = path;
    return PSX_PICK_CHOSEN;
}

int psx_dialog_pick_file(const char* title, const char* filter, std::string* out)
{
    PsxPickRequest req;
    req.title = title ? title : "";
    if (filter) {
        // description, patterns, description, patterns, ..., ""
        for (const char* p = filter; *p;) {
            const std::string label = p;
            p += label.size() + 1;
            // A description with no patterns after it ends the list.
            if (!*p) break;
            const std::string pats = p;
            p += pats.size() + 1;
            // The request holds one label, so the first description names the filter while the
            // patterns of all pairs are pooled under it.
            if (req.filter_label.empty()) req.filter_label = label;
            size_t s = 0;
            while (s <= pats.size()) {
                size_t e = pats.find(';', s);
                if (e == std::string::npos) e = pats.size();
                // Empty pieces are dropped: "*.cue;;*.bin" gives two patterns.
                if (e > s) req.patterns.push_back(pats.substr(s, e - s));
                s = e + 1;
            }
        }
    }
    return psx_dialog_pick(req, out);
}
