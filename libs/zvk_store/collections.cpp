// Publishing and deleting collections. A collection is named by its owner;
// publishing the same name again replaces its items and raises its revision.
#include <fmt/format.h>

#include <set>

#include "zvk_store/routes.hpp"
#include "zvk_store/tokens.hpp"

namespace zvk_store::routes {

// Checks in two stages: the body's shape first, without a transaction, then the listings inside
// one. Each stage gathers its problems and answers them together, so a publisher sees several
// mistakes at once. Nothing is written until both stages have passed.
http::Answer publish_collection(Call& call) {
    if (!call.account) return need_sign_in();
    auto body = object_body(call);
    if (body.refused) return *body.refused;
    const auto& v = body.value;
    const auto& s = call.settings;
    std::vector<std::string> problems;
    std::string name, description;
    if (auto it = v.find("name"); it != v.end() && it->is_string() && !it->get<std::string>().empty())
        name = it->get<std::string>();
    else
        problems.push_back("The collection has no name.");
    if (name.size() > s.max_name) problems.push_back(fmt::format("The name is longer than {} bytes.", s.max_name));
    if (auto it = v.find("description"); it != v.end()) {
        if (!it->is_string())
            problems.push_back("The description is not text.");
        else
            description = it->get<std::string>();
    }
    if (description.size() > s.max_description)
        problems.push_back(fmt::format("The description is longer than {} bytes.", s.max_description));
    // Pairs of listing number and enabled flag, the flag as 0 or 1 for its integer column.
    std::vector<std::pair<long long, int>> items;
    auto list = v.find("items");
    if (list == v.end() || !list->is_array()) {
        problems.push_back("The items are not a list.");
    } else if (list->size() > s.max_collection_items) {
        problems.push_back(fmt::format("A collection holds at most {} packs.", s.max_collection_items));
    } else {
        std::set<long long> seen;
        for (const auto& item : *list) {
            auto listing = item.is_object() ? unsigned_member(item, "listing") : std::nullopt;
            auto enabled = item.is_object() ? item.find("enabled") : item.end();
            // The number is parsed unsigned but stored signed, so anything above
            // 9223372036854775807 is refused before the cast. For an item that is not an object,
            // listing is empty and the test stops there, before the iterators are compared.
            if (!listing || *listing > static_cast<std::uint64_t>(INT64_MAX) || !item.is_object() ||
                enabled == item.end() || !enabled->is_boolean()) {
                problems.push_back("An item is not a listing number with enabled true or false.");
                continue;
            }
            const long long n = static_cast<long long>(*listing);
            // insert reports false for a number already seen. Listings 7, 9, 7 give one problem,
            // for the second 7.
            if (!seen.insert(n).second) {
                problems.push_back(fmt::format("Listing {} is in the collection twice.", n));
                continue;
            }
            items.emplace_back(n, enabled->get<bool>() ? 1 : 0);
        }
    }
    if (!problems.empty()) return http::problems_answer(problems);
    // The transaction covers the checks as well as the writes. On SQLite it takes the write lock
    // at once, so a listing's status and the collection's revision can't change between being read
    // and being used.
    db::WriteTransaction tr(call.sql, call.backend);
    for (const auto& [n, enabled] : items) {
        int found = 0;
        call.sql << "SELECT COUNT(*) FROM listings WHERE listing = :n AND status = 'approved'", soci::into(found),
            soci::use(n);
        if (!found) problems.push_back(fmt::format("Listing {} is not in the store.", n));
    }
    // Returning without a commit makes the transaction's destructor roll back.
    if (!problems.empty()) return http::problems_answer(problems);
    std::string id;
    int revision = 0;
    // Owner and name together identify a collection, so the same name under another account is a
    // different one. No other statement may run on this session before got_data is asked below, as
    // it reports on the latest one.
    call.sql << "SELECT id, revision FROM collections WHERE owner_id = :o AND name = :n", soci::into(id),
        soci::into(revision), soci::use(call.account->id), soci::use(name);
    // Search words are split at line breaks, so the one between name and description keeps a word
    // from matching across the two.
    const std::string search = fold(name + "\n" + description);
    const std::string key = fold(name);
    if (call.sql.got_data()) {
        // A collection at revision 3 becomes 4 and keeps its id and creation time. The name key is
        // left alone, because the row was found by this very name.
        ++revision;
        call.sql << "UPDATE collections SET description = :d, revision = :r, updated = :at, search = :s WHERE id = :id",
            soci::use(description), soci::use(revision), soci::use(call.now), soci::use(search), soci::use(id);
        // The old items go first, since the loop below writes the whole list anew from position 0.
        call.sql << "DELETE FROM collection_items WHERE collection_id = :id", soci::use(id);
    } else {
        auto fresh = new_id('c');
        if (!fresh) return http::error_answer(500, fresh.error().text());
        id = *fresh;
        revision = 1;
        call.sql << "INSERT INTO collections (id, owner_id, name, description, revision, created, updated, search, name_key)"
                    " VALUES (:id, :o, :n, :d, :r, :c, :u, :s, :k)",
            soci::use(id), soci::use(call.account->id), soci::use(name), soci::use(description), soci::use(revision),
            soci::use(call.now), soci::use(call.now), soci::use(search), soci::use(key);
    }
    // The position records the order of the request's list; reading a collection sorts by it.
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int position = static_cast<int>(i);
        call.sql << "INSERT INTO collection_items (collection_id, position, listing, enabled) VALUES (:c, :p, :l, :e)",
            soci::use(id), soci::use(position), soci::use(items[i].first), soci::use(items[i].second);
    }
    tr.commit();
    return http::json_answer(201, {{"id", id}});
}

// The owner is read in the same transaction as the deletes. An unknown id is answered before
// ownership is compared, and both refusals leave the rows untouched through the rollback.
http::Answer delete_collection(Call& call, const std::string& id) {
    if (!call.account) return need_sign_in();
    db::WriteTransaction tr(call.sql, call.backend);
    std::string owner;
    call.sql << "SELECT owner_id FROM collections WHERE id = :id", soci::into(owner), soci::use(id);
    if (!call.sql.got_data()) return not_found("The store has no such collection.");
    if (owner != call.account->id) return forbidden("Only its owner may delete a collection.");
    // Items go before the collection they point to, so no item is ever left without its
    // collection.
    call.sql << "DELETE FROM collection_items WHERE collection_id = :id", soci::use(id);
    call.sql << "DELETE FROM collections WHERE id = :id", soci::use(id);
    tr.commit();
    return http::no_content();
}

}  // namespace zvk_store::routes
