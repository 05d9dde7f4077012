/*
 * Sends one request through a fresh libcurl handle and gathers the answer in an HttpReply. The GET
 * and JSON helpers just fill in an HttpRequest and pass it to http_call. A transport failure is
 * told through the error text with status 0, while an HTTP error status counts as an answer.
 */
#include "testing/store/http_client.hpp"

#include <curl/curl.h>

#include <memory>

namespace zvk_testing {
namespace {

// libcurl may call this several times for one body, so it appends. Returning a different count
// would make libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

}  // namespace

HttpReply http_call(const HttpRequest& request) {
    HttpReply reply;
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        reply.error = "no curl";
        return reply;
    }
    curl_slist* headers = nullptr;
    std::string auth;
    if (request.token) {
        auth = "Authorization: Bearer " + *request.token;
        headers = curl_slist_append(headers, auth.c_str());
    }
    const std::string type = "Content-Type: " + request.content_type;
    if (request.body) headers = curl_slist_append(headers, type.c_str());
    // An empty value removes the header, so a large body is not held back waiting for "100
    // Continue".
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl.get(), CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, request.method.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.body);
    if (request.body) {
        // libcurl keeps this pointer without copying; the request outlives the transfer. The
        // explicit size lets a body contain zero bytes.
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, request.body->data());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    }
    const CURLcode code = curl_easy_perform(curl.get());
    // The list has to live until the transfer is over, and is freed before either return.
    curl_slist_free_all(headers);
    if (code != CURLE_OK) {
        reply.error = curl_easy_strerror(code);
        return reply;
    }
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
    // The strings handed out here belong to the handle, so they are copied before it is cleaned
    // up; null leaves the field empty.
    char* content_type = nullptr;
    curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &content_type);
    if (content_type) reply.content_type = content_type;
    char* location = nullptr;
    curl_easy_getinfo(curl.get(), CURLINFO_REDIRECT_URL, &location);
    if (location) reply.location = location;
    return reply;
}

HttpReply http_get(const std::string& url, const std::optional<std::string>& token) {
    return http_call({.method = "GET", .url = url, .token = token, .body = std::nullopt});
}

HttpReply http_send(const std::string& method, const std::string& url, const std::optional<std::string>& token,
                    const nlohmann::json& body) {
    return http_call({.method = method, .url = url, .token = token, .body = body.dump()});
}

}  // namespace zvk_testing
