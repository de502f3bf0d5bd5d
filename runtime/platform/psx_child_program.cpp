// What a watched child is started as (psx_child_program.h).
#include "platform/psx_child_program.h"

int psx_child_program(const PsxChildSpec& spec, const PsxChild* child, std::string* program, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return 0;
    };
    if (!child)
        return fail("No record was given for the child.");
    if (spec.argv.empty() || spec.argv[0].empty())
        return fail("No program was given to start.");
    *program = spec.argv[0];
#ifdef _WIN32
    // the command line quotes the program whole
    if (program->find('"') != std::string::npos)
        return fail("Cannot start " + *program + ": a program path cannot hold a quote.");
    const bool is_path = program->find_first_of("/\\:") != std::string::npos;
#else
    const bool is_path = program->find('/') != std::string::npos;
#endif
    if (!is_path) {
        *program = psx_find_program(*program);
        if (program->empty())
            return fail("The program " + spec.argv[0] + " was not found on PATH.");
    }
    return 1;
}
