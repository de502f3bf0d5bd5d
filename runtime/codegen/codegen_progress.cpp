// Reading the code generator's progress lines.
#include "codegen/codegen_progress.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Reads members out of the generator's output lines by searching for their quoted names, without
// parsing the JSON around them. One path turns a line into what the host should show; the other
// keeps the latest text and the latest error text in a record the caller owns, from which the
// failure sentence is worded at the end.
constexpr size_t kNoteMax = 479;

const char* find_member(const char* line, const char* name, bool string_value)
{
    // For "message" the key ends in the opening quote, so the result points at the first character
    // of the value. A blank between colon and quote, or a value that is not a string, therefore
    // counts as absent.
    const std::string key = std::string("\"") + name + "\":" + (string_value ? "\"" : "");
    const char* at = std::strstr(line, key.c_str());
    return at ? at + key.size() : nullptr;
}

bool contains_error_word(const std::string& s)
{
    // The missing first letters let "Error" and "error", or "Failed" and "failed", match alike.
    for (const char* w : {"rror", "ailed", "FAILED", "Traceback", "fatal", "Fatal"})
        if (s.find(w) != std::string::npos)
            return true;
    return false;
}

} // namespace

bool codegen_json_string(const char* line, const char* name, size_t max, std::string* out)
{
    out->clear();
    if (!line || !name)
        return false;
    const char* p = find_member(line, name, true);
    if (!p)
        return false;
    for (; *p && *p != '"'; ++p) {
        if (*p == '\\') {
            // A backslash that ends the line must stop the loop, or the two steps forward would
            // pass the terminator.
            if (!p[1])
                break;
            ++p;
        }
        // Characters past the limit are dropped but still walked over. Escapes are not decoded: \n
        // in the line gives the letter n.
        if (out->size() < max)
            *out += *p;
    }
    return true;
}

bool codegen_json_number(const char* line, const char* name, double* out)
{
    if (!line || !name)
        return false;
    const char* p = find_member(line, name, false);
    if (!p)
        return false;
    while (*p == ' ' || *p == '\t')
        ++p;
    // strtod alone would also accept a bare "nan" or "inf".
    if (!(*p == '-' || *p == '+' || *p == '.' || (*p >= '0' && *p <= '9')))
        return false;
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p)
        return false;
    *out = v;
    return true;
}

CodegenProgressLine codegen_progress_line(const char* line)
{
    CodegenProgressLine r;
    if (!line || line[0] != '{')
        return r;
    std::string event;
    codegen_json_string(line, "event", 63, &event);
    if (event == "result") {
        if (codegen_json_string(line, "toolchain_bin", 1399, &r.toolchain_bin) && !r.toolchain_bin.empty())
            r.kind = CodegenProgressLine::toolchain;
    } else if (event == "phase") {
        std::string message, phase;
        codegen_json_string(line, "message", 239, &message);
        codegen_json_string(line, "phase", 63, &phase);
        double pct = -1;
        if (!codegen_json_number(line, "pct", &pct))
            pct = -1;
        r.kind = CodegenProgressLine::progress;
        r.fraction = float(pct);
        // The phase name stands in when there is no message; with neither, only the bar moves.
        r.has_message = !message.empty() || !phase.empty();
        r.message = !message.empty() ? message : phase;
    } else if (event == "log" || event == "error") {
        codegen_json_string(line, "message", 239, &r.message);
        if (!r.message.empty()) {
            r.kind = CodegenProgressLine::progress;
            r.has_message = true;
        }
    }
    return r;
}

void codegen_tail_note(CodegenTailNotes* notes, const char* line)
{
    if (!line || !*line)
        return;
    std::string candidate;
    bool error_event = false;
    if (line[0] == '{') {
        // A JSON line without a message leaves both notes alone, so bare progress steps do not
        // push out the last useful text.
        if (!codegen_json_string(line, "message", kNoteMax, &candidate) || candidate.empty())
            return;
        error_event = std::strstr(line, "\"event\":\"error\"") != nullptr;
    } else {
        candidate.assign(line, strnlen(line, kNoteMax));
    }
    notes->last = candidate;
    if (error_event || contains_error_word(candidate))
        notes->error = candidate;
}

std::string codegen_generate_failure(long code, const CodegenTailNotes& notes)
{
    const std::string& note = !notes.error.empty() ? notes.error : notes.last;
    // Exit code 3 gets the wrong-disc wording; code 1 with the note "no space" gives "kelvanite
    // generate failed (exit 1): no space".
    if (code == 3)
        return note.empty() ? "Disc verification failed (wrong dump)." : "Disc verification failed: " + note;
    char head[96];
    std::snprintf(head, sizeof head, "kelvanite generate failed (exit %ld)", code);
    return note.empty() ? std::string(head) + "." : std::string(head) + ": " + note;
}
