// The reviewers' desk: the queue of submissions, decisions on them, open
// reports and their resolution. Every decision goes to the audit table.
#include <fmt/format.h>

#include "zvk_store/routes.hpp"

namespace zvk_store::routes {
namespace {

// Gives the refusal to send, or nothing when the caller may go on. The missing account is tested
// first because the role check dereferences it. Once this gives nothing, `call.account` is set,
// and `audit` and `resolve_report` rely on that when they read the account's id and role.
std::optional<http::Answer> need_reviewer(const Call& call) {
    if (!call.account) return need_sign_in();
    if (!may_review(*call.account)) return forbidden("Only reviewers and admins may do that.");
    return std::nullopt;
}

// `decimal` takes up to 19 digits, so 9999999999999999999 gets through it although it is above
// INT64_MAX. The bound keeps the cast from turning such a number negative. Empty text, "-1" and
// "12a" give none.
std::optional<long long> number_of(const std::string& text) {
    auto n = decimal(text);
    if (!n || *n > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<long long>(*n);
}

// What a report is about, in words, when that still exists.
std::optional<std::string> about(soci::session& sql, const std::string& kind, const std::string& id) {
    std::string text;
    if (kind == "listing") {
        // A report keeps its target's id as text, while listings are keyed by number. An id that
        // is no number cannot match a row, so it counts as a target that is gone.
        auto n = number_of(id);
        if (!n) return std::nullopt;
        std::string name, version;
        sql << "SELECT name, version FROM listings WHERE listing = :n", soci::into(name), soci::into(version), soci::use(*n);
        if (!sql.got_data()) return std::nullopt;
        return name + " " + version;
    }
    if (kind == "collection") {
        sql << "SELECT name FROM collections WHERE id = :id", soci::into(text), soci::use(id);
    } else {
        int deleted = 1;
        sql << "SELECT name, deleted FROM accounts WHERE id = :id", soci::into(text), soci::into(deleted), soci::use(id);
        if (sql.got_data() && deleted) return std::string(deleted_name);
    }
    if (!sql.got_data()) return std::nullopt;
    return text;
}

}  // namespace

// Gives the pending listings in order of listing number, the lowest first, with one extra count
// query for each row.
http::Answer review_queue(Call& call) {
    if (auto refused = need_reviewer(call)) return *refused;
    // `listing_select` ends in a space, so the WHERE clause can be joined straight on. The clause
    // has no placeholders, hence the binder that does nothing.
    auto rows = fetch_listings(call.sql, std::string(listing_select) + "WHERE l.status = 'pending' ORDER BY l.listing",
                               [](soci::statement&) {});
    nlohmann::json out = nlohmann::json::array();
    for (const auto& r : rows) {
        // Counts the approved listings of the same pack with a lower number. With listing 3
        // approved, 5 rejected and 9 pending, listing 9 shows 1. Zero means that no earlier
        // listing of the pack stands approved now; removed ones do not count.
        int before = 0;
        call.sql << "SELECT COUNT(*) FROM listings WHERE pack_id = :p AND status = 'approved' AND listing < :n",
            soci::into(before), soci::use(r.pack_id), soci::use(r.listing);
        out.push_back({
            {"listing", r.listing},
            {"id", r.pack_id},
            {"name", r.name},
            {"version", r.version},
            {"kind", r.kind},
            {"engine", r.engine},
            {"requires", text_list(r.requires_)},
            {"conflicts", text_list(r.conflicts)},
            {"description", r.description},
            {"licence", r.licence},
            {"url", r.url},
            {"sha256", r.sha256},
            {"size", r.size},
            {"screenshots", text_list(r.screenshots)},
            {"provenance", {{"own_work", r.own_work != 0}, {"recipes", r.recipes != 0}, {"credits", r.credits}}},
            {"submitted", r.submitted},
            {"author", author_json(r)},
            {"listed_before", before},
        });
    }
    return http::json_answer(200, out);
}

// Settles a pending listing. The role, the number and the body are checked before the write
// transaction opens, so a malformed request does not start one; what depends on the stored row is
// checked inside it.
http::Answer decide(Call& call, const std::string& listing_text) {
    if (auto refused = need_reviewer(call)) return *refused;
    auto listing = number_of(listing_text);
    if (!listing) return not_found("The store has no such listing.");
    auto body = object_body(call);
    if (body.refused) return *body.refused;
    std::vector<std::string> problems;
    std::string decision, note;
    // A bad decision is noted rather than answered at once, so that one 422-style answer can list
    // it together with a problem in the note.
    if (auto it = body.value.find("decision"); it != body.value.end() && it->is_string() &&
                                               (*it == "approve" || *it == "reject"))
        decision = it->get<std::string>();
    else
        problems.push_back("The decision is neither approve nor reject.");
    optional_text(body.value, "note", call.settings.max_note, problems, note);
    if (!problems.empty()) return http::problems_answer(problems);
    db::WriteTransaction tr(call.sql, call.backend);
    std::string status, pack_id;
    call.sql << "SELECT status, pack_id FROM listings WHERE listing = :n", soci::into(status), soci::into(pack_id),
        soci::use(*listing);
    if (!call.sql.got_data()) return not_found("The store has no such listing.");
    // A listing is decided once: after the update its status is no longer pending, and a second
    // decision gets the 409.
    if (status != "pending") return http::error_answer(409, fmt::format("Listing {} is not waiting for review.", *listing));
    // The request speaks in verbs and the table in states. The audit row keeps the verb.
    const std::string next = decision == "approve" ? "approved" : "rejected";
    call.sql << "UPDATE listings SET status = :s, note = :n, updated = :at WHERE listing = :l", soci::use(next),
        soci::use(note), soci::use(call.now), soci::use(*listing);
    // Must follow the update, because `refresh_newest` reads the approved rows. A rejected listing
    // was pending before, so the set of approved versions is unchanged and needs no refresh.
    // Approving 1.1.0 beside an approved 1.2.0 leaves 1.2.0 the newest.
    if (decision == "approve") refresh_newest(call.sql, pack_id);
    audit(call, "listing", std::to_string(*listing), decision, note);
    tr.commit();
    return http::no_content();
}

http::Answer open_reports(Call& call) {
    if (auto refused = need_reviewer(call)) return *refused;
    long long id = 0;
    std::string kind, target, reason, note, at, reporter;
    int reporter_deleted = 0;
    soci::statement st = (call.sql.prepare << "SELECT r.id, r.target_kind, r.target_id, r.reason, r.note, r.at, a.name,"
                                              " a.deleted FROM reports r JOIN accounts a ON a.id = r.reporter_id"
                                              " WHERE r.state = 'open' ORDER BY r.id",
                          soci::into(id), soci::into(kind), soci::into(target), soci::into(reason), soci::into(note),
                          soci::into(at), soci::into(reporter), soci::into(reporter_deleted));
    st.execute(false);
    // The rows are read out in full first, because `about` runs queries of its own on the same
    // session and would otherwise do so in the middle of the fetch.
    std::vector<nlohmann::json> rows;
    while (st.fetch()) {
        rows.push_back({{"id", id}, {"target_kind", kind}, {"target_id", target}, {"reason", reason}, {"note", note},
                        {"at", at}, {"reporter", reporter_deleted ? std::string(deleted_name) : reporter},
                        {"state", "open"}});
    }
    nlohmann::json out = nlohmann::json::array();
    for (auto& r : rows) {
        // The "about" member is left out when the target no longer exists, so a reader of the
        // answer must allow for its absence.
        if (auto what = about(call.sql, r["target_kind"].get<std::string>(), r["target_id"].get<std::string>()))
            r["about"] = *what;
        out.push_back(std::move(r));
    }
    return http::json_answer(200, out);
}

// Applies one action to the report's target, then closes the report and writes the audit row in
// the same transaction. A target that has vanished meanwhile is no error: the report is still
// closed with the outcome asked for.
http::Answer resolve_report(Call& call, const std::string& id_text) {
    if (auto refused = need_reviewer(call)) return *refused;
    auto id = number_of(id_text);
    if (!id) return not_found("The store has no such report.");
    auto body = object_body(call);
    if (body.refused) return *body.refused;
    auto it = body.value.find("action");
    // Past this check the action is one of the four, so the branches below need no final else;
    // "dismiss" matches none of them and keeps the default outcome.
    if (it == body.value.end() || !it->is_string() ||
        (*it != "dismiss" && *it != "remove" && *it != "reset-picture" && *it != "close"))
        return http::problems_answer({"The action is none of dismiss, remove, reset-picture and close."});
    const std::string action = it->get<std::string>();
    // `need_reviewer` lets reviewers through as well, so the stricter rule for closing accounts is
    // tested here.
    if (action == "close" && call.account->role != "admin") return forbidden("Only an admin may close an account.");
    db::WriteTransaction tr(call.sql, call.backend);
    std::string kind, target, state;
    call.sql << "SELECT target_kind, target_id, state FROM reports WHERE id = :id", soci::into(kind), soci::into(target),
        soci::into(state), soci::use(*id);
    if (!call.sql.got_data()) return not_found("The store has no such report.");
    if (state != "open") return http::error_answer(409, fmt::format("Report {} is closed already.", *id));
    std::string done = "dismissed";
    if (action == "remove") {
        if (kind == "listing") {
            auto n = number_of(target);
            std::string pack_id;
            if (n) {
                call.sql << "SELECT pack_id FROM listings WHERE listing = :n", soci::into(pack_id), soci::use(*n);
                if (call.sql.got_data()) {
                    // The row stays and changes its status. The refresh then picks among the
                    // versions still approved: with 1.0.0 and 2.0.0 approved, removing 2.0.0 makes
                    // 1.0.0 the newest.
                    call.sql << "UPDATE listings SET status = 'removed', newest = 0, updated = :at WHERE listing = :n",
                        soci::use(call.now), soci::use(*n);
                    refresh_newest(call.sql, pack_id);
                }
            }
        } else if (kind == "collection") {
            // Items go before their collection, so that no item is left pointing at a missing one.
            call.sql << "DELETE FROM collection_items WHERE collection_id = :c", soci::use(target);
            call.sql << "DELETE FROM collections WHERE id = :c", soci::use(target);
        } else {
            return http::problems_answer({"An account is not removed: close it."});
        }
        done = "removed";
    } else if (action == "reset-picture") {
        if (kind != "account") return http::problems_answer({"Only an account has a picture to reset."});
        call.sql << "DELETE FROM avatars WHERE account_id = :a", soci::use(target);
        done = "picture reset";
    } else if (action == "close") {
        if (kind != "account") return http::problems_answer({"Only an account can be closed."});
        // `read_account` gives nothing for an account already closed, so a second report on the
        // same account is settled without closing it again.
        if (read_account(call.sql, target)) close_account(call, target);
        done = "closed";
    }
    // `state` takes the outcome, such as "picture reset", and `action` the word that was sent. As
    // the state is no longer "open", the report leaves the list and cannot be resolved twice.
    call.sql << "UPDATE reports SET state = :s, action = :a, resolved_by = :who, resolved_at = :at WHERE id = :id",
        soci::use(done), soci::use(action), soci::use(call.account->id), soci::use(call.now), soci::use(*id);
    audit(call, "report", std::to_string(*id), action, kind + " " + target);
    tr.commit();
    return http::no_content();
}

}  // namespace zvk_store::routes
