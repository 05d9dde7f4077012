// Ratings, install counts and reports: each kept once per account, so a
// second rating replaces the first and a second install is not counted.
#include <fmt/format.h>

#include "zvk_store/routes.hpp"

namespace zvk_store::routes {
namespace {

// Rating and installing are open to approved listings only. Both callers ask inside their write
// transaction, so on SQLite the status can't change before they commit.
bool approved_listing(soci::session& sql, long long listing) {
    int n = 0;
    sql << "SELECT COUNT(*) FROM listings WHERE listing = :n AND status = 'approved'", soci::into(n), soci::use(listing);
    return n > 0;
}

// Whether the report's target exists; the id as stored.
bool target_exists(soci::session& sql, const std::string& kind, const std::string& id) {
    int n = 0;
    if (kind == "listing") {
        // A listing's key is a signed 64-bit number. Text that decimal refuses, or a number such
        // as 9223372036854775808, which the cast would turn negative, simply names no listing.
        auto listing = decimal(id);
        if (!listing || *listing > static_cast<std::uint64_t>(INT64_MAX)) return false;
        const long long v = static_cast<long long>(*listing);
        sql << "SELECT COUNT(*) FROM listings WHERE listing = :n", soci::into(n), soci::use(v);
    } else if (kind == "collection") {
        sql << "SELECT COUNT(*) FROM collections WHERE id = :id", soci::into(n), soci::use(id);
    } else {
        // Reached for "account" alone, because report lets just three kinds through. A deleted
        // account counts as absent, while a listing is found whatever its status.
        sql << "SELECT COUNT(*) FROM accounts WHERE id = :id AND deleted = 0", soci::into(n), soci::use(id);
    }
    return n > 0;
}

}  // namespace

http::Answer rate(Call& call, const std::string& listing_text) {
    if (!call.account) return need_sign_in();
    auto listing = decimal(listing_text);
    if (!listing || *listing > static_cast<std::uint64_t>(INT64_MAX)) return not_found("The store has no such listing.");
    auto body = object_body(call);
    if (body.refused) return *body.refused;
    auto stars = unsigned_member(body.value, "stars");
    if (!stars || *stars < 1 || *stars > 5) return http::problems_answer({"The stars are not a whole number from 1 to 5."});
    const long long n = static_cast<long long>(*listing);
    const int s = static_cast<int>(*stars);
    db::WriteTransaction tr(call.sql, call.backend);
    if (!approved_listing(call.sql, n)) return not_found("The store has no such listing.");
    lock_listing(call, n);
    // The pair of account and listing is the table's primary key, so a 5 followed by a 3 from one
    // account leaves one row, with 3 stars and the later time. The name excluded stands for the
    // row the INSERT tried to add.
    call.sql << "INSERT INTO ratings (account_id, listing, stars, at) VALUES (:a, :n, :s, :at)"
                " ON CONFLICT (account_id, listing) DO UPDATE SET stars = excluded.stars, at = excluded.at",
        soci::use(call.account->id), soci::use(n), soci::use(s), soci::use(call.now);
    // Runs on the same session before the commit, so what it writes is kept together with the
    // rating or not at all.
    refresh_rating(call.sql, n);
    tr.commit();
    return http::no_content();
}

http::Answer install(Call& call) {
    if (!call.account) return need_sign_in();
    auto body = object_body(call);
    if (body.refused) return *body.refused;
    auto listing = unsigned_member(body.value, "listing");
    if (!listing) return http::problems_answer({"The listing is not a number."});
    if (*listing > static_cast<std::uint64_t>(INT64_MAX)) return not_found("The store has no such listing.");
    const long long n = static_cast<long long>(*listing);
    db::WriteTransaction tr(call.sql, call.backend);
    if (!approved_listing(call.sql, n)) return not_found("The store has no such listing.");
    // A statement object rather than a plain call.sql <<, because the affected row count is read
    // from it afterwards.
    soci::statement st = (call.sql.prepare << "INSERT INTO installs (account_id, listing, at) VALUES (:a, :n, :at)"
                                              " ON CONFLICT (account_id, listing) DO NOTHING",
                          soci::use(call.account->id), soci::use(n), soci::use(call.now));
    st.execute(true);
    // Zero rows means that this account had installed the listing before: the count stays and the
    // answer is still 204, so a client may repeat the request. The new row and the raised count
    // share one transaction, which keeps them in step.
    if (st.get_affected_rows() > 0)
        call.sql << "UPDATE listings SET installs = installs + 1 WHERE listing = :n", soci::use(n);
    tr.commit();
    return http::no_content();
}

// Gathers the problems of the target, reason and note and answers them in one 422, rather than
// stopping at the first.
http::Answer report(Call& call) {
    if (!call.account) return need_sign_in();
    auto body = object_body(call);
    if (body.refused) return *body.refused;
    const auto& v = body.value;
    std::vector<std::string> problems;
    std::string kind, id, reason, note;
    if (auto it = v.find("target_kind"); it != v.end() && it->is_string() &&
                                         (*it == "listing" || *it == "collection" || *it == "account"))
        kind = it->get<std::string>();
    else
        problems.push_back("The target_kind is none of listing, collection and account.");
    // The launcher sends an all-digit id as a number.
    if (auto it = v.find("target_id"); it != v.end() && it->is_string())
        id = it->get<std::string>();
    else if (it != v.end() && it->is_number_unsigned())
        id = std::to_string(it->get<std::uint64_t>());
    else
        problems.push_back("The target_id is neither text nor a number.");
    // The size counts bytes, not characters: 40 letters of two bytes each make 80 and are refused.
    if (auto it = v.find("reason"); it != v.end() && it->is_string() && !it->get<std::string>().empty() &&
                                    it->get<std::string>().size() <= 64)
        reason = it->get<std::string>();
    else
        problems.push_back("The reason is not a text of 1 to 64 bytes.");
    optional_text(v, "note", call.settings.max_note, problems, note);
    if (!problems.empty()) return http::problems_answer(problems);
    // With problems empty, kind holds one of the three words, which target_exists and this text
    // rely on. The length is tested first, so an overlong id costs no query.
    if (id.size() > 100 || !target_exists(call.sql, kind, id)) return not_found(fmt::format("The store has no such {}.", kind));
    db::WriteTransaction tr(call.sql, call.backend);
    // One open report per account and target: a second one replaces it.
    long long existing = 0;
    // Only an open report matches. Once its state is another, the same account's next report on
    // that target gets a row of its own.
    call.sql << "SELECT id FROM reports WHERE reporter_id = :r AND target_kind = :k AND target_id = :t AND state = 'open'",
        soci::into(existing), soci::use(call.account->id), soci::use(kind), soci::use(id);
    if (call.sql.got_data()) {
        call.sql << "UPDATE reports SET reason = :r, note = :n, at = :at WHERE id = :id", soci::use(reason),
            soci::use(note), soci::use(call.now), soci::use(existing);
    } else {
        call.sql << "INSERT INTO reports (target_kind, target_id, reason, note, reporter_id, at, state)"
                    " VALUES (:k, :t, :r, :n, :who, :at, 'open')",
            soci::use(kind), soci::use(id), soci::use(reason), soci::use(note), soci::use(call.account->id),
            soci::use(call.now);
    }
    tr.commit();
    return http::no_content();
}

}  // namespace zvk_store::routes
