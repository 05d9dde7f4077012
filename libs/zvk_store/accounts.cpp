// The signed-in account (read, rename, delete), public profiles, one's own
// ratings and submissions, and roles.
#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_store/routes.hpp"

namespace zvk_store::routes {

// The owner's view of an account. It gives the Discord name whatever show_discord says, while
// profile() honours that flag, so this must not be used to answer other people.
nlohmann::json me_json(Call& call, const Account& a) {
    int pictures = 0;
    // COUNT returns one row even when nothing matches, so pictures is set in either case.
    call.sql << "SELECT COUNT(*) FROM avatars WHERE account_id = :a", soci::into(pictures), soci::use(a.id);
    nlohmann::json out = {
        {"id", a.id},
        {"name", a.name},
        {"show_discord", a.show_discord},
        {"uploaded_avatar", pictures > 0},
        {"role", a.role},
        {"joined", a.joined},
    };
    if (a.discord_username) out["discord_username"] = *a.discord_username;
    // The stamps are compared as text, which works only while both share a format that sorts by
    // time. Once the wait is over the key is left out.
    if (a.name_locked_until && *a.name_locked_until > call.now) out["name_change_after"] = *a.name_locked_until;
    return out;
}

namespace {

constexpr int name_lock_days = 30;

// Only ASCII letters are folded: "Fox" and "fOX" agree, while other bytes must be identical. The
// size test spares the two lowered copies when the lengths differ.
bool same_but_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && zvk_core::ascii_lower(a) == zvk_core::ascii_lower(b);
}

// Strips just these four characters from both ends, so a name made of blanks becomes empty and is
// refused as such. A tab inside the name stays and is left to has_control.
std::string trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    // Returns a copy because edit_me passes a temporary string, which a returned view would
    // outlive.
    return std::string(s);
}

bool has_control(std::string_view s) {
    // The bytes are read as unsigned because, where char is signed, UTF-8 bytes from 0x80 up would
    // be negative and count as below 0x20.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

}  // namespace

http::Answer me(Call& call) {
    if (!call.account) return need_sign_in();
    return http::json_answer(200, me_json(call, *call.account));
}

// Both fields are optional. Every problem is gathered before the database is touched, so one bad
// field keeps the other from being saved too.
http::Answer edit_me(Call& call) {
    if (!call.account) return need_sign_in();
    auto body = object_body(call);
    if (body.refused) return *body.refused;
    // A working copy that follows each UPDATE, so the answer shows the new values without reading
    // the account again.
    Account a = *call.account;
    std::vector<std::string> problems;
    std::optional<std::string> new_name;
    std::optional<bool> show;
    if (auto it = body.value.find("name"); it != body.value.end()) {
        if (!it->is_string()) {
            problems.push_back("The name is not text.");
        } else {
            std::string name = trimmed(it->get<std::string>());
            if (name.empty())
                problems.push_back("The name is empty.");
            else if (name.size() > call.settings.max_account_name)
                problems.push_back(fmt::format("The name is longer than {} bytes.", call.settings.max_account_name));
            else if (has_control(name))
                problems.push_back("The name holds control characters.");
            else if (name != a.name) {
                // An unchanged name never gets here, so sending it back during the wait is no
                // error. While locked, "fox" to "Fox" still passes but "fox" to "wolf" is refused.
                const bool locked = a.name_locked_until && *a.name_locked_until > call.now;
                if (locked && !same_but_case(name, a.name))
                    problems.push_back(fmt::format("You can change your name again on {}.", a.name_locked_until->substr(0, 10)));
                else
                    new_name = name;
            }
        }
    }
    if (auto it = body.value.find("show_discord"); it != body.value.end()) {
        if (!it->is_boolean())
            problems.push_back("show_discord is not true or false.");
        else
            show = it->get<bool>();
    }
    if (!problems.empty()) return http::problems_answer(problems);
    db::WriteTransaction tr(call.sql, call.backend);
    if (new_name) {
        // A change of letter case alone is free; any other starts the wait.
        if (!same_but_case(*new_name, a.name)) {
            // Set on the copy first, because the statement below binds its value from there.
            a.name_locked_until = stamp_days_after(call.now, name_lock_days);
            call.sql << "UPDATE accounts SET name = :n, name_locked_until = :l WHERE id = :id", soci::use(*new_name),
                soci::use(*a.name_locked_until), soci::use(a.id);
        } else {
            // The lock column is left alone, so a change of case neither shortens nor extends a
            // wait already running.
            call.sql << "UPDATE accounts SET name = :n WHERE id = :id", soci::use(*new_name), soci::use(a.id);
        }
        // Must follow the branch above, which still needs the old name to tell a change of case
        // from a new name.
        a.name = *new_name;
    }
    if (show) {
        const int flag = *show ? 1 : 0;
        call.sql << "UPDATE accounts SET show_discord = :s WHERE id = :id", soci::use(flag), soci::use(a.id);
        a.show_discord = *show;
    }
    tr.commit();
    return http::json_answer(200, me_json(call, a));
}

http::Answer delete_me(Call& call) {
    if (!call.account) return need_sign_in();
    // Groups whatever close_account writes, so that it takes effect with the one commit.
    db::WriteTransaction tr(call.sql, call.backend);
    close_account(call, call.account->id);
    tr.commit();
    return http::no_content();
}

// Open to callers who are not signed in, so it adds to the public fields only what the owner has
// chosen to show.
http::Answer profile(Call& call, const std::string& id) {
    auto a = read_account(call.sql, id);
    if (!a) return not_found("The store has no such account.");
    auto rows = fetch_listings(call.sql,
                               std::string(listing_select) +
                                   "WHERE l.author_id = :a AND l.newest = 1 AND l.status = 'approved' ORDER BY l.listing DESC",
                               [&](soci::statement& st) { st.exchange(soci::use(id)); });
    nlohmann::json packs = nlohmann::json::array();
    for (const auto& r : rows) packs.push_back(listed_json(r));
    nlohmann::json out = {
        {"id", a->id},
        {"name", a->name},
        {"joined", a->joined},
        {"role", a->role},
        {"packs", std::move(packs)},
        {"collections", owner_collections(call.sql, id)},
    };
    if (a->discord_username && a->show_discord) out["discord_username"] = *a->discord_username;
    return http::json_answer(200, out);
}

http::Answer my_ratings(Call& call) {
    if (!call.account) return need_sign_in();
    std::string pack_id;
    long long listing = 0;
    int stars = 0;
    // Each fetch overwrites the same three variables, so the loop copies them into the array
    // before the next one. The inner join drops a rating whose listing no longer exists.
    soci::statement st = (call.sql.prepare << "SELECT l.pack_id, r.listing, r.stars FROM ratings r"
                                              " JOIN listings l ON l.listing = r.listing WHERE r.account_id = :a"
                                              " ORDER BY r.listing",
                          soci::into(pack_id), soci::into(listing), soci::into(stars), soci::use(call.account->id));
    // With false, execute runs the query without fetching. With true it would take the first row
    // before the loop starts, and that rating would be lost.
    st.execute(false);
    // An explicit array, so that no ratings gives [] and not null.
    nlohmann::json out = nlohmann::json::array();
    while (st.fetch()) out.push_back({{"pack", pack_id}, {"listing", listing}, {"stars", stars}});
    return http::json_answer(200, out);
}

http::Answer my_listings(Call& call) {
    if (!call.account) return need_sign_in();
    // Unlike profile(), this has no filter on status or newest, so authors see all their
    // submissions, whatever became of them.
    auto rows = fetch_listings(call.sql, std::string(listing_select) + "WHERE l.author_id = :a ORDER BY l.listing DESC",
                               [&](soci::statement& st) { st.exchange(soci::use(call.account->id)); });
    nlohmann::json out = nlohmann::json::array();
    for (const auto& r : rows) {
        nlohmann::json s = {{"listing", r.listing}, {"id", r.pack_id},     {"name", r.name},
                            {"version", r.version}, {"status", r.status}, {"submitted", r.submitted}};
        if (!r.note.empty()) s["note"] = r.note;
        out.push_back(std::move(s));
    }
    return http::json_answer(200, out);
}

http::Answer set_role(Call& call, const std::string& id) {
    if (!call.account) return need_sign_in();
    if (call.account->role != "admin") return forbidden("Only an admin may change roles.");
    auto body = object_body(call);
    if (body.refused) return *body.refused;
    auto it = body.value.find("role");
    // The order matters: the end test guards the dereference, and the comparisons follow the type
    // test. Roles must match exactly, so "Admin" is refused.
    if (it == body.value.end() || !it->is_string() ||
        (*it != "player" && *it != "reviewer" && *it != "admin"))
        return http::problems_answer({"The role is none of player, reviewer and admin."});
    const std::string role = it->get<std::string>();
    db::WriteTransaction tr(call.sql, call.backend);
    // Checked inside the transaction, before the write: an UPDATE that matches no row raises no
    // error, and the audit would then record a change that never happened.
    if (!read_account(call.sql, id)) return not_found("The store has no such account.");
    call.sql << "UPDATE accounts SET role = :r WHERE id = :id", soci::use(role), soci::use(id);
    // Written before the commit, so the role and its audit entry, such as "role reviewer", are
    // stored together.
    audit(call, "account", id, "role " + role, "");
    tr.commit();
    return http::no_content();
}

}  // namespace zvk_store::routes
