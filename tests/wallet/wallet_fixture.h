/*
 * Sets up what the wallet tests share: the routes they answer and count, builders for balance and
 * notice replies, and a fixture over the settings one. SetUp gives each route the wallet asks at
 * its start a plain default, so a test replaces just the replies it cares about, before it builds
 * the controller or frame that asks for them. From there a test changes values or taps a widget,
 * lets the event loop run, and reads the widgets or the requests the server recorded.
 */
#pragma once

#include "tests/settings/settings_fixture.h"

#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/wallet_controller.h"
#include "framework/running_tasks.h"

#include <QTest>

namespace wallet_tests {

using fakes::ApiAnswer;
using Json = nlohmann::ordered_json;
namespace prefs = app::prefs;

inline const QString kWalletRoute = QStringLiteral("payment/wallet/wallet_info");
inline const QString kMessagesRoute = QStringLiteral("payment/msg/message_list");
inline const QString kReadRoute = QStringLiteral("payment/msg/make_read_message");
inline const QString kChatOrderRoute = QStringLiteral("payment/trade/chat/order_detail");
inline const QString kCmsOrderRoute = QStringLiteral("payment/trade/cms/order_detail");

// A balance reply's data.
inline Json walletData(qint64 gold, qint64 goldLock = 0)
{
    // Amounts are whole hundredths: a gold of 12345 reads 123.45 on the balance card.
    return Json{{"gold", gold}, {"gold_lock", goldLock}, {"withdraw_limit", 0}, {"gold_type", 0}};
}

// One notice as the server lists it.
inline Json notice(qint64 id, qint64 code, std::optional<qint64> isRead = 1, std::optional<qint64> processed = {},
                   qint64 channelType = 3)
{
    Json entry{{"id", id},
               {"message_code", code},
               {"message_title", "Order " + std::to_string(id)},
               {"message_content", "The order " + std::to_string(id) + " changed."},
               {"create_time", "2025-03-03T00:05:00"},
               {"extra_id", id * 10},
               {"channel_type", channelType}};
    // An empty optional leaves the key out of the entry altogether, which is not the same reply as
    // a null or a zero.
    if (isRead) {
        entry["is_read"] = *isRead;
    }
    if (processed) {
        entry["processed"] = *processed;
    }
    return entry;
}

inline Json noticePage(std::initializer_list<Json> entries)
{
    return Json{{"list", Json(entries)}, {"pageNum", 1}, {"pageSize", 20}, {"total", entries.size()}};
}

// The wallet's controllers against the fake API, a signed-in user "42" and the settings home beside them.
class WalletFixture : public settings_tests::SettingsFixture {
protected:
    void SetUp() override
    {
        // The base goes first, since signing in and the answers below build on what it sets up. A
        // test's later server.on for one of these routes takes the place of the default.
        SettingsFixture::SetUp();
        signIn();
        server.on(kWalletRoute, ApiAnswer::success(walletData(0)));
        server.on(kMessagesRoute, ApiAnswer::success(noticePage({})));
        server.on(settings_tests::kUnreadRoute, ApiAnswer::success(Json{{"no_read_count", 0}}));
    }

    // The desktop wallet controller registered as the frame registers it, its start loads answered.
    app::PcWalletController& registerWallet()
    {
        auto& wallet = framework::Registry::instance().put<app::PcWalletController>(
            std::make_unique<app::PcWalletController>());
        // Both requests must have been seen before the tasks are counted: a count of zero would
        // also hold before the loads had begun.
        EXPECT_TRUE(testing_support::waitUntil(
            [&] { return !server.requestsTo(kWalletRoute).isEmpty() && !server.requestsTo(kMessagesRoute).isEmpty(); }));
        EXPECT_TRUE(testing_support::waitUntil([this] {
            return framework::runningTasks(QStringLiteral("desktop wallet balance"), taskStart) == 0 &&
                   framework::runningTasks(QStringLiteral("desktop wallet notices"), taskStart) == 0;
        })) << "the start loads were answered";
        return wallet;
    }

    // Lets the replies in flight land.
    void settle()
    {
        // Twenty turns of 5 ms, about 100 ms in all, also give an unwanted request time to show up
        // before a test checks that none was sent.
        for (int turn = 0; turn < 20; ++turn) {
            testing_support::spin(std::chrono::milliseconds(5));
        }
    }

    void tap(QWidget* widget)
    {
        // A failed ASSERT leaves this helper but not the test that called it, so the caller goes
        // on without the click.
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
        timers.advance(400); // past the throttle
        testing_support::spin();
    }

    // Whether a loading box is on screen.
    bool anyLoadingShown() const
    {
        for (app::LoadingBox* box : window->findChildren<app::LoadingBox*>()) {
            if (box->isVisible()) {
                return true;
            }
        }
        return false;
    }

    // Expected texts go through the same translation call, so a check follows whichever table is
    // in force.
    static QString shown(const char* key) { return framework::translate(QString::fromLatin1(key)); }

    // The tasks started before this test are not its own.
    const quint64 taskStart = framework::taskMark();
};

} // namespace wallet_tests
