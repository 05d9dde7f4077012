#pragma once
// The argument and environment lists a test hands to posix_spawn, built
// from texts it keeps.

#include <map>
#include <string>
#include <vector>

namespace zvk_testing {

struct ExecWords {
    std::vector<std::string> texts;
    std::vector<char*> pointers;  // into `texts`, ended by a null pointer

    explicit ExecWords(std::vector<std::string> words) : texts(std::move(words)) {
        for (std::string& text : texts) pointers.push_back(text.data());
        pointers.push_back(nullptr);
    }
    ExecWords(const ExecWords&) = delete;
    ExecWords& operator=(const ExecWords&) = delete;
    char* const* data() { return pointers.data(); }

    // "NAME=value" for each entry.
    static std::vector<std::string> environment(const std::map<std::string, std::string>& env) {
        std::vector<std::string> out;
        for (const auto& [name, value] : env) out.push_back(name + "=" + value);
        return out;
    }
};

}  // namespace zvk_testing
