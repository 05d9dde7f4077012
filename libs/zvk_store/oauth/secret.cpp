/*
 * Finds the client secret by trying the environment first and then the settings' file. The file is
 * looked at before it is read, and each failure text names the path or the variable but not the
 * secret.
 */
#include "zvk_store/oauth/secret.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "zvk_core/files.hpp"

namespace zvk_store::oauth {

zvk_core::Result<std::string, std::string> read_client_secret(const OAuthSettings& settings) {
    if (settings.client_id.empty()) return std::string();
    // A variable that is set but empty counts as unset and falls through to the file.
    if (const char* value = std::getenv(secret_variable); value && *value) return std::string(value);
    if (settings.secret_file.empty())
        return zvk_core::fail(fmt::format("oauth: a client id is set but no secret: set {} or secret_file", secret_variable));
    const std::string& path = settings.secret_file;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return zvk_core::fail(fmt::format("{}: {}", path, std::strerror(errno)));
    if (!S_ISREG(st.st_mode)) return zvk_core::fail(fmt::format("{}: not a regular file", path));
    // Any bit for group or others refuses the file: 0640 leaves 040 and fails, 0600 leaves 0 and
    // passes.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return zvk_core::fail(fmt::format("{}: the secret file is open to others; chmod 600 it", path));
    auto bytes = zvk_core::read_regular_file(path, 4096);
    if (!bytes) return zvk_core::fail(fmt::format("{}: {}", path, bytes.error().text()));
    // Editors tend to end a file with a line break, which is no part of the secret; blanks are
    // kept.
    std::string secret(bytes->begin(), bytes->end());
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
    if (secret.empty()) return zvk_core::fail(fmt::format("{}: the secret file is empty", path));
    return secret;
}

}  // namespace zvk_store::oauth
