#pragma once

#include "app/service/database/database_tool.h"
#include "tests/support/test_support.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace database_test {

using app::DataBaseTool;
using app::Row;
using app::Rows;
using testing_support::await;

inline constexpr const char* kChannel = "chuser0001";

// The time token of the first test message: above 2^53, where a double cannot hold neighbouring tokens apart.
inline constexpr qint64 kBaseToken = 17000000000000000;
// A time token after every test message: paging "from now".
inline constexpr qint64 kNowToken = 99999999999999999;

// The failure a task ends with (null when it succeeds). The shared await helper does not return when the
// awaited task throws, so failures are caught inside a coroutine of our own.
template <typename T> std::exception_ptr failureOf(QCoro::Task<T>&& task) {
    std::exception_ptr failure;
    auto run = [](QCoro::Task<T> inner, std::exception_ptr& out) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            out = std::current_exception();
        }
    };
    await(run(std::move(task), failure));
    return failure;
}

template <typename Error, typename T> bool failsWith(QCoro::Task<T>&& task) {
    const auto failure = failureOf(std::move(task));
    if (!failure) {
        return false;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const Error&) {
        return true;
    } catch (...) {
        return false;
    }
}

// A database in a fresh temporary folder whose app-log lines are kept for inspection.
class DatabaseFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QStringList logLines;
    DataBaseTool db{dir.path(), [this](const QString& text) { logLines << text; }};

    QString filePath(const QString& channel = QString::fromLatin1(kChannel)) const {
        return dir.filePath(channel + QStringLiteral(".db"));
    }
    void open(const QString& channel = QString::fromLatin1(kChannel)) {
        await(db.openDataBase(channel, QStringLiteral("1001")));
    }
    bool logged(const QString& text) const { return logLines.contains(text); }
    bool loggedStartingWith(const QString& prefix) const {
        for (const auto& line : logLines) {
            if (line.startsWith(prefix)) {
                return true;
            }
        }
        return false;
    }
};

// An independent connection to a file, to prepare or inspect it beside the tool.
inline SQLite::Database rawFile(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    return SQLite::Database(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
}

inline int userVersion(SQLite::Database& file) {
    return file.execAndGet("PRAGMA user_version").getInt();
}

inline std::vector<std::string> columnsOf(SQLite::Database& file, const std::string& table) {
    std::vector<std::string> names;
    SQLite::Statement query(file, "SELECT name FROM pragma_table_info(?)");
    query.bind(1, table);
    while (query.executeStep()) {
        names.push_back(query.getColumn(0).getString());
    }
    return names;
}

inline std::vector<std::string> tablesOf(SQLite::Database& file) {
    std::vector<std::string> names;
    SQLite::Statement query(file, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    while (query.executeStep()) {
        names.push_back(query.getColumn(0).getString());
    }
    return names;
}

inline std::vector<std::string> namesOf(const app::TableFields& fields) {
    std::vector<std::string> names;
    for (const auto& field : fields) {
        names.push_back(field.name);
    }
    return names;
}

// The time tokens of a list of rows, in list order.
inline std::vector<std::string> tokensOf(const Rows& rows) {
    std::vector<std::string> tokens;
    for (const auto& row : rows) {
        tokens.push_back(row.at("timeToken").get<std::string>());
    }
    return tokens;
}

} // namespace database_test
