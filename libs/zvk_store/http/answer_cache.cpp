/*
 * Remembers answers to GETs of packs or collections with one or two path pieces. The text from
 * key_of serves both get and put. An entry carries the generation read before its answer was
 * built, so a write counted meanwhile makes it stale from the start, and get passes it over.
 */
#include "zvk_store/http/answer_cache.hpp"

#include <mutex>

namespace zvk_store::http {

std::optional<std::string> AnswerCache::key_of(const Request& request) {
    const auto& s = request.segments;
    if (request.method != "GET" || s.empty() || s.size() > 2 || (s[0] != "packs" && s[0] != "collections"))
        return std::nullopt;
    // Decoded texts may hold any byte but NUL's neighbours are kept apart.
    std::string key;
    for (const auto& piece : s) key += piece + '\0';
    key += '\1';
    for (const auto& [k, v] : request.query) key += k + '\0' + v + '\0';
    return key;
}

std::optional<Answer> AnswerCache::get(const std::string& key, std::chrono::steady_clock::time_point now) const {
    if (lifetime_.count() == 0) return std::nullopt;
    std::shared_lock lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end() || it->second.generation != generation() || now - it->second.made >= lifetime_)
        return std::nullopt;
    return it->second.answer;
}

void AnswerCache::put(const std::string& key, std::uint64_t generation, std::chrono::steady_clock::time_point now,
                      Answer answer) {
    if (lifetime_.count() == 0) return;
    std::unique_lock lock(mutex_);
    // A full table is emptied whole, even when the key is already in it; lost entries are built
    // anew when asked for.
    if (entries_.size() >= capacity_) entries_.clear();
    entries_[key] = Entry{generation, now, std::move(answer)};
}

}  // namespace zvk_store::http
