#include "zvk_store/db/database.hpp"

#include <fmt/format.h>
#include <libpq-fe.h>
#include <soci/postgresql/soci-postgresql.h>
// SOCI puts SQLite's own declarations in namespace sqlite_api.
#include <soci/sqlite3/soci-sqlite3.h>

namespace zvk_store::db {
namespace {

// SOCI hands libpq keyword=value text; an address ("postgresql://...") is
// turned into that form by libpq's own parser.
std::string conninfo_of(const std::string& address) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(address.c_str(), &error);
    if (!options) {
        std::string text = error ? error : "not a PostgreSQL address";
        if (error) PQfreemem(error);
        throw std::runtime_error(text);
    }
    std::string out;
    for (const PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val || !*o->val) continue;
        out += out.empty() ? "" : " ";
        out += o->keyword;
        out += "='";
        for (const char* c = o->val; *c; ++c) {
            if (*c == '\\' || *c == '\'') out += '\\';
            out += *c;
        }
        out += "'";
    }
    PQconninfoFree(options);
    return out;
}

void open_session(soci::session& sql, Backend backend, const std::string& where) {
    if (backend == Backend::Sqlite) {
        // No "=" in SOCI's SQLite connect text means the whole text is the file.
        sql.open(*soci::factory_sqlite3(), "db=\"" + where + "\" timeout=30");
        sql << "PRAGMA journal_mode=WAL";
        sql << "PRAGMA synchronous=NORMAL";
    } else {
        sql.open(*soci::factory_postgresql(), conninfo_of(where));
    }
}

}  // namespace

zvk_core::Result<std::unique_ptr<Database>, DbError> Database::open(std::string_view address, std::size_t sessions) {
    Backend backend = Backend::Sqlite;
    std::string where(address);
    if (address.starts_with("postgresql://") || address.starts_with("postgres://")) {
        backend = Backend::Postgresql;
    } else if (address.starts_with("sqlite:")) {
        where = std::string(address.substr(7));
    }
    if (where.empty()) return zvk_core::fail(DbError{"no database given"});
    if (backend == Backend::Sqlite && where.find('"') != std::string::npos)
        return zvk_core::fail(DbError{"a SQLite file name may not hold \""});
    // SQLite's memory statistics take one process-wide lock on every
    // allocation, which the request threads would queue on. Only possible
    // before SQLite's first use; later it is left as it is.
    if (backend == Backend::Sqlite) sqlite_api::sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    std::unique_ptr<Database> db(new Database(backend, sessions == 0 ? 1 : sessions));
    try {
        for (std::size_t i = 0; i < (sessions == 0 ? 1 : sessions); ++i) open_session(db->pool_.at(i), backend, where);
        soci::session sql(db->pool_);
        migrate(sql, backend);
    } catch (const std::exception& e) {
        return zvk_core::fail(DbError{fmt::format("{}: {}", std::string(address.starts_with("postgres") ? "the PostgreSQL database" : where), e.what())});
    }
    return db;
}

WriteTransaction::WriteTransaction(soci::session& sql, Backend backend) : sql_(sql) {
    sql_ << (backend == Backend::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
}

WriteTransaction::~WriteTransaction() {
    if (done_) return;
    try {
        sql_ << "ROLLBACK";
    } catch (const std::exception&) {
        // The connection is gone; the server rolls back by itself.
    }
}

void WriteTransaction::commit() {
    sql_ << "COMMIT";
    done_ = true;
}

}  // namespace zvk_store::db
