#include "zvk_store/http/message.hpp"

namespace zvk_store::http {

Answer json_answer(unsigned status, const nlohmann::json& value) {
    // Stored texts were checked as UTF-8 on the way in; replacing keeps a
    // dump from ever throwing all the same.
    return Answer{status, "application/json", value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), {}};
}

Answer no_content() { return Answer{204, "", "", {}}; }

Answer error_answer(unsigned status, const std::string& text) {
    return json_answer(status, nlohmann::json{{"error", text}});
}

Answer problems_answer(const std::vector<std::string>& problems) {
    return json_answer(422, nlohmann::json{{"problems", problems}});
}

}  // namespace zvk_store::http
