/*
 * Puts libmicrohttpd in front of the store. Server::start binds an IPv4 address and starts the
 * daemon, whose threads call on_request several times for one request: first with the headers,
 * then with the pieces of the body, then once more at its end. An Exchange carries the state
 * between these calls, and on_completed frees it. The last call makes a plain Request of it and
 * sends back the store's Answer.
 */
#include "zvk_store/http/server.hpp"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <cstring>

#include "zvk_store/http/target.hpp"

namespace zvk_store::http {

// One request's state between libmicrohttpd's calls.
struct Exchange {
    std::string target;  // undecoded, as the client sent it
    std::optional<Target> parsed;
    std::string body;
    std::uint64_t limit = 0;
};

struct ServerAccess {
    static Store& store(Server& s) { return s.store_; }
};

namespace {

MHD_Result send(MHD_Connection* connection, const Answer& answer) {
    // The bytes are copied because the Answer may be gone before libmicrohttpd has sent them.
    MHD_Response* response =
        MHD_create_response_from_buffer(answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    if (!answer.content_type.empty()) MHD_add_response_header(response, "Content-Type", answer.content_type.c_str());
    for (const auto& [name, value] : answer.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
    const MHD_Result result = MHD_queue_response(connection, answer.status, response);
    MHD_destroy_response(response);
    return result;
}

// The query as the client sent it, rebuilt from libmicrohttpd's split of it
// (which decodes nothing, see keep_escaped), for parse_target.
MHD_Result add_argument(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto& query = *static_cast<std::string*>(cls);
    // Arguments come one at a time: a=1 and then b without a value give "?a=1&b".
    query += query.empty() ? "?" : "&";
    query += key ? key : "";
    if (value) query += std::string("=") + value;
    return MHD_YES;
}

// Path pieces are decoded by parse_target after splitting, not here.
size_t keep_escaped(void*, MHD_Connection*, char* s) { return std::strlen(s); }

// Runs once a request has ended, also when the connection broke off, so on_request never frees the
// Exchange itself. Deleting null, if none was made, does nothing.
void on_completed(void*, MHD_Connection*, void** context, MHD_RequestTerminationCode) {
    delete static_cast<Exchange*>(*context);
    *context = nullptr;
}

std::optional<std::string> header(MHD_Connection* c, const char* name) {
    const char* v = MHD_lookup_connection_value(c, MHD_HEADER_KIND, name);
    if (!v) return std::nullopt;
    return std::string(v);
}

std::string client_address(MHD_Connection* c) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) return "?";
    char text[INET6_ADDRSTRLEN] = "?";
    if (info->client_addr->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(info->client_addr)->sin_addr, text, sizeof text);
    else if (info->client_addr->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(info->client_addr)->sin6_addr, text, sizeof text);
    return text;
}

MHD_Result on_request(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                      const char* upload_data, size_t* upload_data_size, void** context) {
    auto& server = *static_cast<Server*>(cls);
    Store& store = ServerAccess::store(server);
    // Made on the first call, so that on_completed always sees it.
    auto* exchange = static_cast<Exchange*>(*context);
    if (!exchange) {
        exchange = new Exchange;
        *context = exchange;
        exchange->target = url ? url : "";
        std::string query;
        MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &add_argument, &query);
        exchange->target += query;
        exchange->parsed = parse_target(exchange->target);
        // The later calls use parsed without a test, so a request that does not decode has to end
        // here.
        if (!exchange->parsed) return send(connection, error_answer(400, "The address does not decode."));
        exchange->limit = store.body_limit(method, exchange->parsed->segments);
        if (auto length = header(connection, "Content-Length")) {
            char* end = nullptr;
            const unsigned long long n = std::strtoull(length->c_str(), &end, 10);
            // Refuses a body announced as too large before it is collected. A number beyond 64
            // bits comes out of strtoull as the largest one; a body sent in chunks without a
            // length is measured below.
            if (n > exchange->limit)
                return send(connection, error_answer(413, fmt::format("The body is larger than {} bytes.", exchange->limit)));
        }
        return MHD_YES;
    }
    if (*upload_data_size > 0) {
        // Tested before the append, so the kept body never exceeds the limit: with 900 bytes held,
        // a limit of 1000 and 200 more, 1100 is too many.
        if (exchange->body.size() + *upload_data_size > exchange->limit)
            return send(connection, error_answer(413, fmt::format("The body is larger than {} bytes.", exchange->limit)));
        exchange->body.append(upload_data, *upload_data_size);
        *upload_data_size = 0;
        return MHD_YES;
    }
    // No more upload data means that the body is complete. The Exchange's texts can be moved out,
    // since nothing reads them after this call.
    Request request;
    request.method = method;
    request.segments = std::move(exchange->parsed->segments);
    request.query = std::move(exchange->parsed->query);
    request.authorization = header(connection, "Authorization");
    request.content_type = header(connection, "Content-Type").value_or("");
    request.body = std::move(exchange->body);
    request.address = client_address(connection);
    return send(connection, store.handle(request));
}

}  // namespace

zvk_core::Result<std::unique_ptr<Server>, std::string> Server::start(Store& store, const std::string& host,
                                                                     std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        return zvk_core::fail(fmt::format("{} is not an IPv4 address", host));
    // On the heap, as the daemon keeps the raw pointer for on_request and needs it to stay put. If
    // the daemon does not start, the object is destroyed with daemon_ null.
    std::unique_ptr<Server> server(new Server(store));
    const Settings& s = store.settings();
    // The options are read as untyped variable arguments, so each number must be passed as the
    // exact type libmicrohttpd expects, hence the casts, and the list must end with
    // MHD_OPTION_END.
    server->daemon_ = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ERROR_LOG, port, nullptr, nullptr, &on_request,
        server.get(), MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&address), MHD_OPTION_THREAD_POOL_SIZE,
        static_cast<unsigned>(s.threads), MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(s.max_connections),
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(s.connection_timeout), MHD_OPTION_UNESCAPE_CALLBACK, &keep_escaped, nullptr, MHD_OPTION_NOTIFY_COMPLETED,
        &on_completed, nullptr, MHD_OPTION_LISTEN_BACKLOG_SIZE, 4096u, MHD_OPTION_END);
    if (!server->daemon_) return zvk_core::fail(fmt::format("could not listen on {}:{}", host, port));
    // With port 0 the system picks a free one; this asks which.
    const MHD_DaemonInfo* info = MHD_get_daemon_info(server->daemon_, MHD_DAEMON_INFO_BIND_PORT);
    server->port_ = info ? info->port : port;
    return server;
}

// Stopping waits for the daemon's threads, so no on_request still uses this object when it goes.
Server::~Server() {
    if (daemon_) MHD_stop_daemon(daemon_);
}

}  // namespace zvk_store::http
