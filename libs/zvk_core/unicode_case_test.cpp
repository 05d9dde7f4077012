#include "zvk_core/unicode_case.hpp"

#include <gtest/gtest.h>

#include <clocale>

namespace {

struct Case {
    const char* text;
    const char* lower;
};

// Special casings that change the length, Greek sigma at a word's end
// and elsewhere,
// letters beyond the first plane, and text left alone.
constexpr Case cases[] = {
    {"İΣ", "i\xCC\x87ς"},
    {"ΟΔΟΣ", "οδος"},
    {"ΣΑ Σ", "σα σ"},
    {"ABC xyz 123", "abc xyz 123"},
    {"ÀÉÎ Ǆ", "àéî ǆ"},
    {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // Deseret long I
    {"a\xFF" "B", "a\xEF\xBF\xBD" "b"},        // malformed: U+FFFD
    {"", ""},
};

TEST(UnicodeLower, FullLowerCaseTheSameUnderAnyLocale) {
    for (const char* locale : {"C", "C.UTF-8", "POSIX"}) {
        std::setlocale(LC_ALL, locale);
        for (const Case& c : cases) EXPECT_EQ(zvk_core::unicode_lower(c.text), c.lower) << c.text << " in " << locale;
    }
    std::setlocale(LC_ALL, "C");
}

}  // namespace
