// The settings store on SQLite: one table of key and value, where the value keeps the kind it was
// written as (an integer or a text). Keys and values only ever reach SQL as bound parameters.

#include <sqlite3.h>

#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/settings.h"

namespace engine {
namespace {

// Each write is its own transaction, committed before the call returns. A commit has left the
// process by then, so a killed process loses nothing; the write-ahead log with a sync on every
// commit also keeps it through a power loss, at one sync per write where a rollback journal needs
// several. The next open replays a log that a crashed writer left behind.
constexpr const char* kSetUp =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=FULL;"
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;";

// A value column without a declared type keeps each value exactly as it was bound.
constexpr const char* kSelect = "SELECT value FROM settings WHERE key = ?1";
constexpr const char* kUpsert = "INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)";
constexpr const char* kDelete = "DELETE FROM settings WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM settings";

constexpr int kBusyTimeoutMs = 5000;

class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr) !=
            SQLITE_OK) {
            throw SettingsError(sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return statement_; }

  private:
    sqlite3_stmt* statement_ = nullptr;
};

// Binds parameters for one run of a statement and leaves it clean for the next run.
class Run {
  public:
    explicit Run(const Statement& statement) : statement_(statement.get()) {}
    ~Run() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // The text stays alive for the whole run, so SQLite need not copy it.
    Run& Bind(int index, std::string_view text) {
        // A null pointer would bind SQL NULL; an empty text is still a text.
        const char* data = text.empty() ? "" : text.data();
        Check(
            sqlite3_bind_text64(statement_, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8));
        return *this;
    }
    Run& Bind(int index, int value) {
        Check(sqlite3_bind_int(statement_, index, value));
        return *this;
    }

    // True while a row is available.
    bool Step() {
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW) {
            return true;
        }
        if (result != SQLITE_DONE) {
            Fail();
        }
        return false;
    }

    sqlite3_stmt* get() const { return statement_; }

  private:
    void Check(int result) const {
        if (result != SQLITE_OK) {
            Fail();
        }
    }
    [[noreturn]] void Fail() const {
        throw SettingsError(sqlite3_errmsg(sqlite3_db_handle(statement_)));
    }

    sqlite3_stmt* statement_;
};

struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
};

}  // namespace

struct SettingsStore::Database {
    // Declared first so it is closed last, after the statements are finalised.
    Connection connection;
    std::unique_ptr<Statement> select;
    std::unique_ptr<Statement> upsert;
    std::unique_ptr<Statement> erase;
    std::unique_ptr<Statement> eraseAll;

    explicit Database(const std::filesystem::path& file) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        if (sqlite3_open_v2(file.c_str(), &connection.db, flags, nullptr) != SQLITE_OK) {
            throw SettingsError(connection.db != nullptr ? sqlite3_errmsg(connection.db)
                                                         : "out of memory");
        }
        sqlite3_extended_result_codes(connection.db, 1);
        sqlite3_busy_timeout(connection.db, kBusyTimeoutMs);
        if (sqlite3_exec(connection.db, kSetUp, nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw SettingsError(sqlite3_errmsg(connection.db));
        }
        select = std::make_unique<Statement>(connection.db, kSelect);
        upsert = std::make_unique<Statement>(connection.db, kUpsert);
        erase = std::make_unique<Statement>(connection.db, kDelete);
        eraseAll = std::make_unique<Statement>(connection.db, kDeleteAll);
    }
};

namespace {

std::string Describe(const std::filesystem::path& file) {
    return "settings store " + file.string();
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) {
    if (file_.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(file_.parent_path(), error);
        if (error) {
            throw SettingsError("Cannot create the folder of the " + Describe(file_) + ": " +
                                error.message());
        }
    }
    try {
        db_ = std::make_unique<Database>(file_);
    } catch (const SettingsError& error) {
        throw SettingsError("Cannot open the " + Describe(file_) + ": " + error.what());
    }
}

SettingsStore::~SettingsStore() = default;
SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;

template <class Body>
auto SettingsStore::Guarded(const char* what, std::optional<std::string_view> key,
                            Body&& body) const {
    if (!db_) {
        throw SettingsError("The " + Describe(file_) + " has been moved away");
    }
    try {
        return body(*db_);
    } catch (const SettingsError& error) {
        std::string action = std::string("Cannot ") + what;
        if (key) {
            action += " '" + std::string(*key) + "'";
        }
        throw SettingsError(action + " in the " + Describe(file_) + ": " + error.what());
    }
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
    return Guarded("read", key, [&](Database& db) {
        Run run(*db.select);
        if (!run.Bind(1, key).Step() || sqlite3_column_type(run.get(), 0) != SQLITE_INTEGER) {
            return defaultValue;
        }
        const sqlite3_int64 value = sqlite3_column_int64(run.get(), 0);
        // Only this store writes the file, and it writes ints; anything wider is not one.
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
            return defaultValue;
        }
        return static_cast<int>(value);
    });
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    return Guarded("read", key, [&](Database& db) {
        Run run(*db.select);
        if (!run.Bind(1, key).Step() || sqlite3_column_type(run.get(), 0) != SQLITE_TEXT) {
            return std::string(defaultValue);
        }
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(run.get(), 0));
        const int size = sqlite3_column_bytes(run.get(), 0);
        return text != nullptr ? std::string(text, static_cast<std::size_t>(size)) : std::string();
    });
}

bool SettingsStore::HasKey(std::string_view key) const {
    return Guarded("read", key, [&](Database& db) {
        Run run(*db.select);
        return run.Bind(1, key).Step();
    });
}

void SettingsStore::SetInt(std::string_view key, int value) {
    Guarded("write", key, [&](Database& db) {
        Run run(*db.upsert);
        run.Bind(1, key).Bind(2, value).Step();
    });
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
    Guarded("write", key, [&](Database& db) {
        Run run(*db.upsert);
        run.Bind(1, key).Bind(2, value).Step();
    });
}

void SettingsStore::DeleteKey(std::string_view key) {
    Guarded("delete", key, [&](Database& db) {
        Run run(*db.erase);
        run.Bind(1, key).Step();
    });
}

void SettingsStore::DeleteAll() {
    Guarded("delete every key", std::nullopt, [&](Database& db) {
        Run run(*db.eraseAll);
        run.Step();
    });
}

}  // namespace engine
