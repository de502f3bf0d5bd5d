// Text written into the inspection server's JSON: strings are escaped so a
// quote, backslash or control character in a name cannot break the record.
#pragma once
#include <stddef.h>

#include <string>

// `text` (null as empty) as a JSON string body, without the quotes.
std::string host_json_escape(const char* text);

// Appends printf-formatted text to buffer[*used..size), keeping it
// terminated; the text is cut when it does not fit. *used grows by what was
// written.
void host_json_append(char* buffer, size_t size, size_t* used, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
