#pragma once
// The old game's languages in its own order: the string-table folder under
// "language/", the name a caller gives to choose it, and a name for people.

#include <array>
#include <string_view>

namespace zvk_formats::sts {

struct LanguageRow {
    std::string_view folder, name, display;
};

inline constexpr std::array<LanguageRow, 19> LANGUAGES = {{
    {"US", "US", "English (US)"},
    {"ENGLISH", "English", "English (UK)"},
    {"FRENCH", "French", "French"},
    {"GERMAN", "German", "German"},
    {"ITALIAN", "Italian", "Italian"},
    {"SPANISH", "Spanish", "Spanish"},
    {"DUTCH", "Dutch", "Dutch"},
    {"SWEDISH", "Swedish", "Swedish"},
    {"DANISH", "Danish", "Danish"},
    {"NORWAY", "Norway", "Norwegian"},
    {"POLISH", "Polish", "Polish"},
    {"CZECH", "Czech", "Czech"},
    {"PORTUGAL", "Portugal", "Portuguese (Portugal)"},
    {"BRAZIL", "Brazil", "Portuguese (Brazil)"},
    {"JAPANESE", "Japanese", "Japanese"},
    {"KOREAN", "Korean", "Korean"},
    {"THAI", "Thai", "Thai"},
    {"SIMCHINA", "SimChina", "Chinese (Simplified)"},
    {"TRACHINA", "TraChina", "Chinese (Traditional)"},
}};

}  // namespace zvk_formats::sts
