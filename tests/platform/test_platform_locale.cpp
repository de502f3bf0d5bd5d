// The UTF-8 check follows the locale the environment names and leaves the
// process's own locale alone.
#include "platform/psx_locale.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <stdlib.h>

#include <string>

namespace {

// Sets LC_ALL for one case and restores what was there.
class LocaleEnv {
public:
    explicit LocaleEnv(const char* value)
    {
        if (const char* old = getenv("LC_ALL")) saved_ = old, had_ = true;
        setenv("LC_ALL", value, 1);
    }
    ~LocaleEnv()
    {
        if (had_)
            setenv("LC_ALL", saved_.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    std::string saved_;
    bool had_ = false;
};

TEST(Locale, Utf8FollowsTheEnvironment)
{
    const std::string before = setlocale(LC_CTYPE, nullptr);
    const struct {
        const char* env;
        int utf8;
        const char* name;
    } cases[] = {
        {"C.UTF-8", 1, "UTF-8"},
        {"C", 0, "ANSI_X3.4-1968"},
        {"xx_NOWHERE.UTF-8", 0, "ANSI_X3.4-1968"}, // a locale the system lacks
    };
    for (const auto& c : cases) {
        LocaleEnv env(c.env);
        char name[32] = "unset";
        EXPECT_EQ(psx_locale_is_utf8(name, sizeof name), c.utf8) << c.env;
        EXPECT_STREQ(name, c.name) << c.env;
        EXPECT_EQ(psx_locale_is_utf8(nullptr, 0), c.utf8) << "no name wanted";
    }
    EXPECT_EQ(setlocale(LC_CTYPE, nullptr), before) << "the process's locale is untouched";
    LocaleEnv env("C");
    char tiny[4];
    psx_locale_is_utf8(tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "ANS") << "cut to the buffer";
}

} // namespace
