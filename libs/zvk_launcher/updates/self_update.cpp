/*
 * Turns a release description into an installer file on disk. The flow is linear: the names and
 * links are judged first, then the checksum list is fetched into memory and parsed, and the hash
 * found under the installer's name goes with its listed size to `fetch_checked`. Each step returns
 * its failure at once, so a refused release causes no request and no folder. `download_folder` is
 * separate: the caller can use it to choose the folder it then passes to `download`.
 */
#include "zvk_launcher/updates/self_update.hpp"

#include <fmt/format.h>
#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "zvk_core/text.hpp"
#include "zvk_launcher/http/transfer.hpp"
#include "zvk_launcher/http/url.hpp"
#include "zvk_launcher/setup/names.hpp"

namespace zvk_launcher::updates {
namespace fs = std::filesystem;
namespace {

// 10 × 2^20 = 10,485,760 bytes. The list is held whole in memory, so its size needs a bound.
constexpr std::uint64_t kSumsCap = 10u << 20;

// An outside name shown in a message: control bytes as "?".
std::string shown(std::string_view name) {
    std::string out(name);
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
    // count as below 0x20. Bytes from 0x80 up are kept.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

Result<std::string> fetch_text(const std::string& url) {
    http::Agent agent;
    agent.overall = std::chrono::seconds(30);
    // Without this the body of a 404 page would be read as a checksum list.
    agent.error_statuses_fail = true;
    const http::Reply reply = http::fetch_whole(agent, {.method = "GET", .url = url}, kSumsCap);
    if (reply.outcome.error) return failure(*reply.outcome.error);
    return reply.body;
}

}  // namespace

std::map<std::string, std::string> checksums(std::string_view text) {
    std::map<std::string, std::string> out;
    while (!text.empty()) {
        const auto end = text.find('\n');
        // For a last line without a newline `end` is npos, and substr then takes the rest.
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        line = zvk_core::trim_white_space(line);
        if (line.empty()) continue;
        const auto words = zvk_core::split_white_space(line);
        // A trimmed line that is not empty has a first word. If that word is the whole line, there
        // is no name to list.
        const std::string_view hash = words.front();
        if (hash.size() == line.size()) continue;
        // The rest of the line, its inner blanks kept.
        std::string_view name = zvk_core::trim_white_space(line.substr(hash.size()));
        while (name.starts_with('*')) name.remove_prefix(1);
        // SHA-256 in hexadecimal is 64 digits. Only the length is tested here, not the digits.
        if (hash.size() != 64) continue;
        out[std::string(name)] = zvk_core::ascii_lower(hash);
    }
    return out;
}

bool plain_file_name(std::string_view name) {
    if (name.empty() || name.starts_with('.')) return false;
    // The length 3 is given because a view made from the bare literal would end at the NUL and
    // never look for it.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

Result<fs::path> download(const Release& release, const fs::path& folder, setup::Progress& progress,
                          const Limits& limits) {
    const auto installer = release.installer();
    if (!installer) return failure("this release has no installer for this system");
    const Asset* sums = nullptr;
    for (const Asset& a : release.assets)
        if (a.name == "SHA256SUMS") {
            sums = &a;
            break;
        }
    if (!sums) return failure("this release has no SHA256SUMS");
    // All of it is outside data: judged before any request.
    if (!plain_file_name(installer->name))
        return failure(fmt::format("the installer's name \"{}\" is not a plain file name: not downloaded", shown(installer->name)));
    if (auto rule = http::check_link_rule(sums->browser_download_url); !rule) return failure(rule.error().text());
    if (auto rule = http::check_link_rule(installer->browser_download_url); !rule) return failure(rule.error().text());

    const auto text = fetch_text(sums->browser_download_url);
    if (!text) return failure(text.error().text());
    const auto listed = checksums(*text);
    const auto hash = listed.find(installer->name);
    if (hash == listed.end()) return failure(fmt::format("SHA256SUMS does not list {}", installer->name));

    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return failure(fmt::format("{}: {}", setup::lossy(folder), ec.message()));
    const fs::path target = folder / installer->name;
    Limits executable = limits;
    // Set on a copy, so the caller's other limits still apply.
    executable.mode = 0755;
    const auto got = fetch_checked(installer->browser_download_url, target, installer->size, hash->second, progress,
                                   executable);
    if (!got) return failure(got.error().text());
    return target;
}

Result<fs::path> download_folder(const std::optional<fs::path>& library) {
    if (library) return *library / "downloads";
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    // `mkdtemp` overwrites the six X in place, so the pattern must be a writable string. It
    // creates the folder too, with mode 0700.
    std::string pattern = ((ec ? fs::path("/tmp") : temp) / "zvk-update-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return failure(fmt::format("{}: {}", pattern, std::error_code(errno, std::generic_category()).message()));
    return fs::path(pattern);
}

}  // namespace zvk_launcher::updates
