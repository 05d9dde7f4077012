// Account pictures: uploaded PNG or JPEG files of 256 x 256 pixels, kept
// as base64 text so that both databases store them alike; without one, the
// sign-in provider's avatar.
#include "zvk_store/picture.hpp"
#include "zvk_store/routes.hpp"
#include "zvk_store/tokens.hpp"

namespace zvk_store::routes {

http::Answer put_avatar(Call& call) {
    if (!call.account) return need_sign_in();
    auto type = check_picture(call.request.body);
    if (!type) return http::problems_answer({type.error()});
    const std::string data = base64(call.request.body);
    db::WriteTransaction tr(call.sql, call.backend);
    call.sql << "DELETE FROM avatars WHERE account_id = :a", soci::use(call.account->id);
    call.sql << "INSERT INTO avatars (account_id, content_type, data) VALUES (:a, :t, :d)", soci::use(call.account->id),
        soci::use(*type), soci::use(data);
    tr.commit();
    return http::no_content();
}

http::Answer delete_avatar(Call& call) {
    if (!call.account) return need_sign_in();
    call.sql << "DELETE FROM avatars WHERE account_id = :a", soci::use(call.account->id);
    return http::no_content();
}

http::Answer avatar(Call& call, const std::string& id) {
    std::string type, data;
    call.sql << "SELECT content_type, data FROM avatars WHERE account_id = :a", soci::into(type), soci::into(data),
        soci::use(id);
    if (!call.sql.got_data()) {
        // No upload: the provider's avatar, re-encoded when it was fetched.
        call.sql << "SELECT data FROM provider_avatars WHERE account_id = :a", soci::into(data), soci::use(id);
        if (!call.sql.got_data()) return not_found("The account has no picture.");
        type = "image/png";
    }
    auto bytes = from_base64(data);
    if (!bytes) return http::error_answer(500, "The stored picture does not read.");
    return http::Answer{200, type, std::move(*bytes), {}};
}

}  // namespace zvk_store::routes
