// The code generator's JSON-lines progress as the host reads it while
// `generate` runs: string members found by their exact quoted name and
// colon (a backslash makes the next character literal), the "pct" number
// after optional blanks, the two tail notes (last line, last error line)
// that word a failure, and the failure sentence by exit code. Plain text
// functions; no state of their own.
#pragma once
#include <stddef.h>

#include <string>

// The string member `name` of a line, at most `max` characters kept; false
// when the member is absent (then *out is empty).
bool codegen_json_string(const char* line, const char* name, size_t max, std::string* out);
// The number member `name` (blanks allowed after the colon); false when
// absent or not a number.
bool codegen_json_number(const char* line, const char* name, double* out);

// What one output line asks of the host.
struct CodegenProgressLine {
    enum Kind { none, progress, toolchain } kind = none;
    float fraction = -1.0f;      // progress: -1 leaves the bar
    bool has_message = false;    // progress: false means a null message
    std::string message;         // progress
    std::string toolchain_bin;   // toolchain: the "result" line's bin folder
};
CodegenProgressLine codegen_progress_line(const char* line);

// The two notes of the output seen so far, 479 characters each.
struct CodegenTailNotes {
    std::string last, error;
};
void codegen_tail_note(CodegenTailNotes* notes, const char* line);

// The failure sentence of a generate that ended with exit code `code`
// (not 0), from its tail notes.
std::string codegen_generate_failure(long code, const CodegenTailNotes& notes);

// Splits a stream into lines as the host reads the generator: CR dropped,
// LF ends a line, a line keeps its first 16383 characters. feed() calls
// fn(user, line) per complete line; finish() hands over a last partial one.
class CodegenLineSplitter {
public:
    template <class Fn>
    void feed(const char* data, size_t size, Fn&& fn)
    {
        for (size_t i = 0; i < size; i++) {
            const char c = data[i];
            if (c == '\r')
                continue;
            if (c == '\n') {
                fn(line_);
                line_.clear();
            } else if (line_.size() < 16383) {
                line_ += c;
            }
        }
        pending_ = !line_.empty();
    }
    template <class Fn>
    void finish(Fn&& fn)
    {
        if (pending_)
            fn(line_);
        line_.clear();
        pending_ = false;
    }

private:
    std::string line_;
    bool pending_ = false;
};
