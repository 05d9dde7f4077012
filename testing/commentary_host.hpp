#pragma once
// A commentary host for the engine's tests: its filter lets every event
// through with the context the test sets except those it refuses, and its
// mention answers are looked up by (kind, value), clear by default. It keeps
// what it was asked.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "zvk_game/commentary/engine.hpp"

namespace zvk_testing::commentary {

namespace zc = zvk_game::commentary;

struct TestHost final : zc::Host {
    std::uint8_t context = 0;
    std::set<std::uint16_t> refused;
    std::map<std::pair<std::uint8_t, std::uint32_t>, zc::Mention> answers;

    std::vector<std::uint16_t> filtered;
    std::vector<std::pair<zvk_formats::speech::Entry, std::uint32_t>> mentioned;

    std::optional<std::uint8_t> filter(std::uint16_t id) override {
        filtered.push_back(id);
        if (refused.count(id)) return std::nullopt;
        return context;
    }
    zc::Mention mention(const zvk_formats::speech::Entry& entry, std::uint32_t value) override {
        mentioned.emplace_back(entry, value);
        const auto it = answers.find({entry[0], value});
        return it == answers.end() ? zc::Mention::Clear : it->second;
    }
};

}  // namespace zvk_testing::commentary
