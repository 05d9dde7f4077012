#pragma once
// The store's one database: SQLite by default (one file, WAL mode), or
// PostgreSQL when several store processes share it. Every request thread
// borrows one session of the pool for the length of its request.
//
// Thread contract: `pool()` may be used from any thread; a borrowed
// session belongs to its borrower until it is given back.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <soci/soci.h>

#include "zvk_core/result.hpp"

namespace zvk_store::db {

enum class Backend { Sqlite, Postgresql };

struct DbError {
    std::string message;
    std::string text() const { return message; }
};

class Database {
public:
    // "sqlite:PATH", a bare path (SQLite too) or "postgresql://..." (a
    // libpq address). Applies the migrations the database lacks before it
    // returns.
    static zvk_core::Result<std::unique_ptr<Database>, DbError> open(std::string_view address, std::size_t sessions);

    Backend backend() const { return backend_; }
    soci::connection_pool& pool() { return pool_; }

private:
    Database(Backend backend, std::size_t sessions) : backend_(backend), pool_(sessions) {}
    Backend backend_;
    soci::connection_pool pool_;
};

// A write transaction that takes SQLite's write lock at once (so that two
// writers wait for each other instead of failing), rolled back unless
// committed.
class WriteTransaction {
public:
    WriteTransaction(soci::session& sql, Backend backend);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void commit();

private:
    soci::session& sql_;
    bool done_ = false;
};

// Applies the numbered migrations the database has not had yet, all in one
// transaction. Called by `open`.
void migrate(soci::session& sql, Backend backend);

// The newest migration's number.
int schema_version();

}  // namespace zvk_store::db
