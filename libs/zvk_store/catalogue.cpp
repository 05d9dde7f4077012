// The read-only catalogue: pages of packs and collections, one pack's
// versions, one collection with its items.
#include <fmt/format.h>

#include <algorithm>

#include "semver/version.hpp"
#include "zvk_store/routes.hpp"

namespace zvk_store::routes {
namespace {

// The row window for one page. The offset moves in steps of page_size while the limit is one
// larger, so the extra row read for one page is the first row of the next.
struct Paging {
    long long offset = 0;
    long long limit = page_size + 1;  // one more tells whether a further page exists
};

// "page" counted from 1; 0 or none is page 1.
std::optional<Paging> paging(const Call& call) {
    Paging p;
    auto it = call.request.query.find("page");
    if (it == call.request.query.end() || it->second.empty()) return p;
    auto n = decimal(it->second);
    if (!n) return std::nullopt;
    // The clamp keeps page - 1 from wrapping below zero and bounds the product that follows. Page
    // 0 becomes 1 with offset 0, page 3 gives 2 * page_size, and numbers past a million are read
    // as a million.
    const std::uint64_t page = std::clamp<std::uint64_t>(*n, 1, 1'000'000);
    p.offset = static_cast<long long>((page - 1) * page_size);
    return p;
}

// The search words folded, at most eight of them.
std::optional<std::vector<std::string>> search_words(const Call& call) {
    std::vector<std::string> words;
    auto it = call.request.query.find("q");
    if (it == call.request.query.end()) return words;
    if (it->second.size() > call.settings.max_query) return std::nullopt;
    const std::string folded = fold(it->second);
    std::size_t i = 0;
    // Each round skips blanks up to i, then moves j to the end of the word. Folded text "red  fox"
    // gives two patterns, one for "red" and one for "fox". After trailing blanks j equals i, so no
    // empty pattern is added; that matters because an empty one would match every row.
    while (i < folded.size() && words.size() < 8) {
        while (i < folded.size() && (folded[i] == ' ' || folded[i] == '\t' || folded[i] == '\n' || folded[i] == '\r')) ++i;
        std::size_t j = i;
        while (j < folded.size() && !(folded[j] == ' ' || folded[j] == '\t' || folded[j] == '\n' || folded[j] == '\r')) ++j;
        if (j > i) words.push_back(like_anywhere(folded.substr(i, j - i)));
        i = j;
    }
    return words;
}

// Builds one AND condition per word, so a row must match all of them. Only the column name and the
// word's index enter the SQL; the patterns are bound by the caller. For two words on c.search the
// placeholders are :w0 and :w1. The ESCAPE clause lets a pattern carry a literal % or _ behind a
// backslash.
std::string search_conditions(std::size_t words, const char* column) {
    std::string out;
    for (std::size_t i = 0; i < words; ++i) out += fmt::format(" AND {} LIKE :w{} ESCAPE '\\'", column, i);
    return out;
}

// One row of collection_select. owner_deleted is a flag read as an integer, and unlisted counts
// the items whose listing is not approved at present.
struct CollectionRow {
    std::string id, name, description, owner_id, owner_name, updated;
    int revision = 0, owner_deleted = 0;
    long long packs = 0, unlisted = 0;
};

// The column order here is a contract with bind_collection, which binds by position. The text ends
// after the join, with a space, so that callers can append their own WHERE directly.
const char* const collection_select =
    "SELECT c.id, c.name, c.description, c.owner_id, a.name, a.deleted, c.revision, c.updated,"
    " (SELECT COUNT(*) FROM collection_items i WHERE i.collection_id = c.id),"
    " (SELECT COUNT(*) FROM collection_items i JOIN listings l ON l.listing = i.listing"
    "   WHERE i.collection_id = c.id AND l.status <> 'approved')"
    " FROM collections c JOIN accounts a ON a.id = c.owner_id ";

// Ties each selected column to a field, in the order of collection_select; a column added or moved
// there must be added or moved here too. The statement keeps references into r, so r must stay in
// place while rows are fetched.
void bind_collection(soci::statement& st, CollectionRow& r) {
    st.exchange(soci::into(r.id));
    st.exchange(soci::into(r.name));
    st.exchange(soci::into(r.description));
    st.exchange(soci::into(r.owner_id));
    st.exchange(soci::into(r.owner_name));
    st.exchange(soci::into(r.owner_deleted));
    st.exchange(soci::into(r.revision));
    st.exchange(soci::into(r.updated));
    st.exchange(soci::into(r.packs));
    st.exchange(soci::into(r.unlisted));
}

// The public form of a collection without its items. A deleted owner's stored name is replaced by
// deleted_name, though the id stays. A collection with no items counts as complete, since none of
// its items is unlisted.
nlohmann::json collection_summary(const CollectionRow& r) {
    return {
        {"id", r.id},
        {"name", r.name},
        {"description", r.description},
        {"author", {{"id", r.owner_id}, {"name", r.owner_deleted ? std::string(deleted_name) : r.owner_name}}},
        {"revision", r.revision},
        {"packs", r.packs},
        {"complete", r.unlisted == 0},
        {"updated", r.updated},
    };
}

// The callback adds the query's input values, while the output columns are the same for every
// collection query.
template <class Bind>
std::vector<CollectionRow> fetch_collections(soci::session& sql, const std::string& query, Bind&& bind) {
    return fetch_rows<CollectionRow>(sql, query, bind_collection, bind);
}

}  // namespace

// Lists all of an owner's collections without paging, latest change first. The id settles the
// order of collections updated at the same time.
nlohmann::json owner_collections(soci::session& sql, const std::string& owner) {
    auto rows = fetch_collections(sql, std::string(collection_select) + "WHERE c.owner_id = :o ORDER BY c.updated DESC, c.id",
                                  [&](soci::statement& st) { st.exchange(soci::use(owner)); });
    nlohmann::json out = nlohmann::json::array();
    for (const auto& r : rows) out.push_back(collection_summary(r));
    return out;
}

http::Answer packs(Call& call) {
    const auto& q = call.request.query;
    auto page = paging(call);
    if (!page) return http::error_answer(400, "The page is not a number.");
    auto words = search_words(call);
    if (!words) return http::error_answer(400, "The search text is too long.");
    // The order is put into the SQL as text, so it is picked from fixed strings and never taken
    // from the request. Each choice ends with the listing number, which settles ties and keeps
    // rows from shifting between pages.
    std::string order = "l.listing DESC";
    if (auto s = q.find("sort"); s != q.end() && !s->second.empty()) {
        if (s->second == "rating")
            order = "l.rating_avg DESC, l.rating_count DESC, l.listing DESC";
        else if (s->second == "installs")
            order = "l.installs DESC, l.listing DESC";
        else if (s->second == "name")
            order = "l.name_key ASC, l.listing ASC";
        else if (s->second != "new")
            return http::error_answer(400, "The sort is none of new, rating, installs and name.");
    }
    std::optional<std::string> kind;
    if (auto k = q.find("kind"); k != q.end() && !k->second.empty()) {
        if (k->second != "Visual" && k->second != "Gameplay")
            return http::error_answer(400, "The kind is neither Visual nor Gameplay.");
        kind = k->second;
    }
    // The page's listing numbers come from the order's index alone; only
    // the page's own rows are then read whole, so a far page costs no
    // more than the first.
    std::string inner = "SELECT l.listing FROM listings l WHERE l.newest = 1 AND l.status = 'approved'";
    if (kind) inner += " AND l.kind = :kind";
    inner += search_conditions(words->size(), "l.search");
    inner += " ORDER BY " + order + " LIMIT :limit OFFSET :offset";
    // The order is given twice: inside it decides which listings fall on the page, and outside it
    // sorts them again, because IN keeps no order.
    const std::string query = std::string(listing_select) + "WHERE l.listing IN (" + inner + ") ORDER BY " + order;
    // Values are bound by position, so this must follow the placeholders in the text: kind if
    // given, the words, then limit and offset. A condition added to the inner query needs its
    // value at the same place here.
    auto rows = fetch_listings(call.sql, query, [&](soci::statement& st) {
        if (kind) st.exchange(soci::use(*kind));
        for (const auto& w : *words) st.exchange(soci::use(w));
        st.exchange(soci::use(page->limit));
        st.exchange(soci::use(page->offset));
    });
    return page_answer(std::move(rows), "packs", listed_json);
}

http::Answer pack(Call& call, const std::string& id) {
    long long listing = 0;
    std::string version;
    soci::statement st = (call.sql.prepare << "SELECT listing, version FROM listings WHERE pack_id = :p AND status = 'approved'",
                          soci::into(listing), soci::into(version), soci::use(id));
    // With false, no row is fetched yet, so the loop below sees the first one too. Each fetch
    // overwrites the same two variables, hence the copy into the vector.
    st.execute(false);
    std::vector<std::pair<long long, std::string>> versions;
    while (st.fetch()) versions.emplace_back(listing, version);
    // A pack whose listings all lack approval gets the same answer as an unknown id.
    if (versions.empty()) return not_found("The store has no such pack.");
    // Newest version first.
    std::sort(versions.begin(), versions.end(), [](const auto& a, const auto& b) {
        // Versions are compared as parsed values, because as text 1.9.0 would come ahead of
        // 1.10.0. Where two are equal, the higher listing number goes first.
        auto va = semver::Version::parse(a.second);
        auto vb = semver::Version::parse(b.second);
        if (va && vb && !(*va == *vb)) return *va > *vb;
        return a.first > b.first;
    });
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [n, v] : versions) list.push_back({{"listing", n}, {"version", v}});
    return http::json_answer(200, {{"id", id}, {"versions", std::move(list)}});
}

http::Answer collections(Call& call) {
    const auto& q = call.request.query;
    auto page = paging(call);
    if (!page) return http::error_answer(400, "The page is not a number.");
    auto words = search_words(call);
    if (!words) return http::error_answer(400, "The search text is too long.");
    std::string order = "c.updated DESC, c.id";
    if (auto s = q.find("sort"); s != q.end() && !s->second.empty()) {
        if (s->second == "name")
            order = "c.name_key ASC, c.id";
        else if (s->second != "new")
            return http::error_answer(400, "The sort is neither new nor name.");
    }
    // The always-true condition gives the search conditions, which each begin with AND, something
    // to follow; with no words the query is still valid.
    std::string query = std::string(collection_select) + "WHERE 1 = 1" + search_conditions(words->size(), "c.search") +
                        " ORDER BY " + order + " LIMIT :limit OFFSET :offset";
    auto rows = fetch_collections(call.sql, query, [&](soci::statement& st) {
        for (const auto& w : *words) st.exchange(soci::use(w));
        st.exchange(soci::use(page->limit));
        st.exchange(soci::use(page->offset));
    });
    return page_answer(std::move(rows), "collections", collection_summary);
}

// Gives the summary plus the items in their published order. Items whose listing is no longer
// approved stay in the answer with "listed" false, so they agree with the "complete" value of the
// summary.
http::Answer collection(Call& call, const std::string& id) {
    auto rows = fetch_collections(call.sql, std::string(collection_select) + "WHERE c.id = :id",
                                  [&](soci::statement& st) { st.exchange(soci::use(id)); });
    if (rows.empty()) return not_found("The store has no such collection.");
    nlohmann::json out = collection_summary(rows.front());
    int enabled = 0;
    long long listing = 0, size = 0;
    std::string pack_id, name, version, kind, engine, url, sha256, status;
    soci::statement st =
        (call.sql.prepare << "SELECT i.enabled, l.listing, l.pack_id, l.name, l.version, l.kind, l.engine, l.url,"
                             " l.sha256, l.size, l.status FROM collection_items i JOIN listings l ON l.listing = i.listing"
                             " WHERE i.collection_id = :id ORDER BY i.position",
         soci::into(enabled), soci::into(listing), soci::into(pack_id), soci::into(name), soci::into(version),
         soci::into(kind), soci::into(engine), soci::into(url), soci::into(sha256), soci::into(size),
         soci::into(status), soci::use(id));
    st.execute(false);
    nlohmann::json items = nlohmann::json::array();
    // The output variables are reused for every row, so each item must be built before the next
    // fetch.
    while (st.fetch()) {
        items.push_back({{"enabled", enabled != 0}, {"listing", listing}, {"id", pack_id}, {"name", name},
                         {"version", version}, {"kind", kind}, {"engine", engine}, {"url", url},
                         {"sha256", sha256}, {"size", size}, {"listed", status == "approved"}});
    }
    out["items"] = std::move(items);
    return http::json_answer(200, out);
}

}  // namespace zvk_store::routes
