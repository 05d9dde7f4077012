// The schema, one numbered migration after another. A migration is never
// changed once released: a change is a new migration at the end.
#include <string>
#include <vector>

#include "zvk_store/db/database.hpp"

namespace zvk_store::db {
namespace {

// "{id}" stands for the backend's own automatically numbered key column.
const std::vector<std::vector<std::string>>& migrations() {
    // Built once, on the first call. Position gives the number: the list at index 0 is migration
    // 1, the next one 2, so inserting or swapping lists would renumber what databases have already
    // recorded. Statements run top to bottom, which is why a table stands before its indexes and
    // migration 2 may alter the tables of migration 1.
    static const std::vector<std::vector<std::string>> all = {
        // 1: accounts, listings, ratings, installs, reports, reviews, collections
        {
            "CREATE TABLE accounts (id TEXT PRIMARY KEY, name TEXT NOT NULL, role TEXT NOT NULL,"
            " discord_username TEXT, show_discord INTEGER NOT NULL DEFAULT 0, joined TEXT NOT NULL,"
            " name_locked_until TEXT, deleted INTEGER NOT NULL DEFAULT 0)",
            "CREATE TABLE tokens (token_hash TEXT PRIMARY KEY, account_id TEXT NOT NULL, created TEXT NOT NULL)",
            "CREATE INDEX tokens_account ON tokens (account_id)",
            "CREATE TABLE avatars (account_id TEXT PRIMARY KEY, content_type TEXT NOT NULL, data TEXT NOT NULL)",
            "CREATE TABLE listings (listing {id}, pack_id TEXT NOT NULL, name TEXT NOT NULL,"
            " version TEXT NOT NULL, kind TEXT NOT NULL, description TEXT NOT NULL, engine TEXT NOT NULL,"
            " licence TEXT NOT NULL, credits TEXT NOT NULL, own_work INTEGER NOT NULL, recipes INTEGER NOT NULL,"
            " requires TEXT NOT NULL, conflicts TEXT NOT NULL, screenshots TEXT NOT NULL, url TEXT NOT NULL,"
            " sha256 TEXT NOT NULL, size BIGINT NOT NULL, author_id TEXT NOT NULL, status TEXT NOT NULL,"
            " note TEXT NOT NULL DEFAULT '', submitted TEXT NOT NULL, updated TEXT NOT NULL,"
            " installs BIGINT NOT NULL DEFAULT 0, rating_sum BIGINT NOT NULL DEFAULT 0,"
            " rating_count BIGINT NOT NULL DEFAULT 0, rating_avg DOUBLE PRECISION NOT NULL DEFAULT -1,"
            " newest INTEGER NOT NULL DEFAULT 0,"
            " search TEXT NOT NULL, name_key TEXT NOT NULL)",
            "CREATE INDEX listings_pack ON listings (pack_id, status)",
            // One index per catalogue order, so that a page is read in order
            // instead of sorting every listing.
            "CREATE INDEX listings_by_new ON listings (newest, status, listing)",
            "CREATE INDEX listings_by_installs ON listings (newest, status, installs, listing)",
            "CREATE INDEX listings_by_rating ON listings (newest, status, rating_avg, rating_count, listing)",
            "CREATE INDEX listings_by_name ON listings (newest, status, name_key, listing)",
            "CREATE INDEX listings_author ON listings (author_id)",
            "CREATE INDEX listings_status ON listings (status, listing)",
            "CREATE TABLE ratings (account_id TEXT NOT NULL, listing BIGINT NOT NULL, stars INTEGER NOT NULL,"
            " at TEXT NOT NULL, PRIMARY KEY (account_id, listing))",
            "CREATE INDEX ratings_listing ON ratings (listing)",
            "CREATE TABLE installs (account_id TEXT NOT NULL, listing BIGINT NOT NULL, at TEXT NOT NULL,"
            " PRIMARY KEY (account_id, listing))",
            "CREATE TABLE reports (id {id}, target_kind TEXT NOT NULL, target_id TEXT NOT NULL,"
            " reason TEXT NOT NULL, note TEXT NOT NULL, reporter_id TEXT NOT NULL, at TEXT NOT NULL,"
            " state TEXT NOT NULL, action TEXT NOT NULL DEFAULT '', resolved_by TEXT, resolved_at TEXT)",
            "CREATE INDEX reports_state ON reports (state, id)",
            // Who decided what and when: reviews, report resolutions, role changes.
            "CREATE TABLE audit (id {id}, at TEXT NOT NULL, actor_id TEXT NOT NULL, subject_kind TEXT NOT NULL,"
            " subject_id TEXT NOT NULL, decision TEXT NOT NULL, note TEXT NOT NULL)",
            "CREATE TABLE collections (id TEXT PRIMARY KEY, owner_id TEXT NOT NULL, name TEXT NOT NULL,"
            " description TEXT NOT NULL, revision INTEGER NOT NULL, created TEXT NOT NULL, updated TEXT NOT NULL,"
            " search TEXT NOT NULL, name_key TEXT NOT NULL, UNIQUE (owner_id, name))",
            "CREATE TABLE collection_items (collection_id TEXT NOT NULL, position INTEGER NOT NULL,"
            " listing BIGINT NOT NULL, enabled INTEGER NOT NULL, PRIMARY KEY (collection_id, position))",
        },
        // 2: browser sign-in through an OAuth provider; tokens end after
        // long disuse. States and codes are kept by their SHA-256 only.
        {
            "ALTER TABLE accounts ADD COLUMN provider_id TEXT",
            "ALTER TABLE accounts ADD COLUMN avatar_url TEXT",
            "CREATE UNIQUE INDEX accounts_provider ON accounts (provider_id)",
            "CREATE INDEX accounts_name ON accounts (name)",
            "ALTER TABLE tokens ADD COLUMN last_used TEXT",
            "CREATE TABLE sign_in_states (state_hash TEXT PRIMARY KEY, port INTEGER NOT NULL,"
            " challenge TEXT NOT NULL, expires TEXT NOT NULL, used INTEGER NOT NULL DEFAULT 0)",
            "CREATE INDEX sign_in_states_expires ON sign_in_states (expires)",
            "CREATE TABLE sign_in_codes (code_hash TEXT PRIMARY KEY, account_id TEXT NOT NULL,"
            " challenge TEXT NOT NULL, state_hash TEXT NOT NULL, expires TEXT NOT NULL,"
            " used INTEGER NOT NULL DEFAULT 0)",
            "CREATE INDEX sign_in_codes_expires ON sign_in_codes (expires)",
            // The provider's avatar as the store re-encoded it (PNG, base64).
            "CREATE TABLE provider_avatars (account_id TEXT PRIMARY KEY, data TEXT NOT NULL)",
        },
    };
    return all;
}

// Replaces each {id} by the key column's type and constraint. All other text goes to both backends
// alike and so has to be SQL that both accept.
std::string for_backend(const std::string& statement, Backend backend) {
    const std::string key = "{id}";
    // SQLite allows AUTOINCREMENT only on a column spelled INTEGER, which holds 64 bits there.
    // PostgreSQL's INTEGER has 32, hence BIGSERIAL, which matches the BIGINT columns that refer to
    // a listing.
    const std::string column =
        backend == Backend::Sqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGSERIAL PRIMARY KEY";
    std::string out = statement;
    // The search goes on behind the inserted text, so that text is not scanned again. For SQLite
    // "id {id}, at TEXT" turns into "id INTEGER PRIMARY KEY AUTOINCREMENT, at TEXT"; a statement
    // without the key comes back unchanged.
    for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + column.size()))
        out.replace(at, key.size(), column);
    return out;
}

}  // namespace

int schema_version() { return static_cast<int>(migrations().size()); }

// Reads the highest recorded number, then runs and records each later migration in order. An
// up-to-date database just gets its version table made sure of. One that records a higher number
// than this program knows is left as it is, without an error.
void migrate(soci::session& sql, Backend backend) {
    // Opened before the version is read, so that on SQLite a second process can't read the old
    // number while the first is still migrating. An error thrown by a statement leaves through the
    // destructor, which rolls everything back.
    WriteTransaction tr(sql, backend);
    // Store processes that start together on one PostgreSQL database
    // migrate one after the other.
    if (backend == Backend::Postgresql) sql << "SELECT pg_advisory_xact_lock(135113)";
    // The SELECT below would fail on a brand-new database without this. It comes after the
    // advisory lock because two PostgreSQL sessions creating one table at the same moment can
    // collide even with IF NOT EXISTS.
    sql << "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER NOT NULL)";
    int current = 0;
    // MAX over an empty table yields one row holding NULL. Soci reports that through the
    // indicator; without one it would throw.
    soci::indicator ind = soci::i_ok;
    sql << "SELECT MAX(version) FROM schema_migrations", soci::into(current, ind);
    if (ind == soci::i_null) current = 0;
    const auto& all = migrations();
    // The number of migrations done is also the index of the next one. With current at 1 the loop
    // starts at all[1], which is migration 2, and records 2; a new database starts at 0 and
    // records 1 and 2.
    for (int n = current; n < static_cast<int>(all.size()); ++n) {
        for (const auto& statement : all[static_cast<std::size_t>(n)]) sql << for_backend(statement, backend);
        const int version = n + 1;
        sql << "INSERT INTO schema_migrations (version) VALUES (:v)", soci::use(version);
    }
    // Both backends roll back table changes too, so a failure in migration 2 on a new database
    // also undoes migration 1, and the next start begins again from nothing.
    tr.commit();
}

}  // namespace zvk_store::db
