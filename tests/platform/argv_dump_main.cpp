// Test helper: writes its arguments after the first two, each followed by a
// NUL byte, into the file named by the first, then the value of
// KELVANITE_TEST_VAR when set; exits with the code given as the second.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 100;
    FILE* f = std::fopen(argv[1], "wb");
    if (!f)
        return 101;
    for (int i = 3; i < argc; i++) {
        std::fputs(argv[i], f);
        std::fputc('\0', f);
    }
    if (const char* v = std::getenv("KELVANITE_TEST_VAR")) {
        std::fputs("env=", f);
        std::fputs(v, f);
        std::fputc('\0', f);
    }
    std::fclose(f);
    return std::atoi(argv[2]);
}
