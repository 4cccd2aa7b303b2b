#pragma once

#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "framework/translations.h"
#include "tests/http/http_fixture.h"

#include <QString>

#include <functional>
#include <vector>

namespace operations_one {

using Json = nlohmann::ordered_json;
using fakes::ApiAnswer;
using http_tests::run;
inline void run(QCoro::Task<>&& task) { testing_support::await(std::move(task)); }

// One operation of a family table: what the test calls, and the path and body the server must receive.
struct WireCase {
    const char* name;
    std::function<QCoro::Task<>()> call;
    QString path;
    QByteArray body;
};

// Wraps an operation of any result type for a table of wire cases.
template <typename F> std::function<QCoro::Task<>()> op(F operation)
{
    return [operation]() -> QCoro::Task<> { (void)co_await operation(); };
}

// The real client and repository against the fake API over HTTPS, with the preferences in a temporary
// file (the operations read "uuId" from them) and the English locale.
class OperationsTest : public http_tests::HttpFixture {
protected:
    void SetUp() override
    {
        HttpFixture::SetUp();
        ASSERT_TRUE(app::PreferencesStore::instance().load(folder.filePath(QStringLiteral("prefs.json"))));
        app::UserData::instance().setUuid(QStringLiteral("uuid-1"));
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
        server.setFallback([](const fakes::ApiRequest&) { return ApiAnswer::success(); });
    }

    void TearDown() override
    {
        app::PreferencesStore::instance().unload();
        HttpFixture::TearDown();
    }

    // The failure a task without a result ends with (the test fails when it succeeds).
    std::exception_ptr failure(QCoro::Task<>&& task)
    {
        try {
            run(std::move(task));
        } catch (...) {
            return std::current_exception();
        }
        ADD_FAILURE() << "the call succeeded";
        return nullptr;
    }

    // The message of the failure a task ends with.
    template <typename T> QString failureMessage(QCoro::Task<T>&& task)
    {
        try {
            std::rethrow_exception(failureOf(std::move(task)));
        } catch (const app::BaseException& error) {
            return error.message();
        } catch (...) {
        }
        return QStringLiteral("(no failure of the family)");
    }

    // Runs each case alone and checks that exactly one request with its path and body went out.
    void expectWire(const std::vector<WireCase>& cases)
    {
        for (const WireCase& c : cases) {
            server.clearRequests();
            run(c.call());
            ASSERT_EQ(server.requests().size(), 1) << c.name;
            EXPECT_EQ(server.requests().first().path, c.path) << c.name;
            EXPECT_EQ(server.requests().first().body, c.body) << c.name;
        }
    }
};

} // namespace operations_one
