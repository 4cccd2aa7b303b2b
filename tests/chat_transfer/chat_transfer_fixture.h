/*
 * Prepares an open conversation from which a transfer can be made, with the wallet's requests
 * answered by the API fake. Set-up registers the repository and the main chat controller, gives
 * default answers for a payable wallet, redirects both logs into one list and shows a navigator
 * inside the test window. Tests then act through the payment sheet helpers and read back request
 * bodies, peer messages and log lines. Tear-down takes the pieces away in an order that lets
 * running work finish while the objects it needs still exist.
 */
#pragma once

#include "tests/chat_area/chat_area_fixture.h"

#include "app/conversation/chat_side_controllers.h"
#include "app/core/console_log.h"
#include "app/core/file_utils.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "app/ui_kit/chat_area_panes.h"
#include "app/ui_kit/payment_sheet.h"
#include "app/ui_kit/page_sources.h"
#include "app/wallet/transfer_success.h"

#include <QLabel>
#include <QLineEdit>

namespace chat_transfer_test {

using namespace chat_area_test;

inline const QString kPasswordExistRoute = QStringLiteral("payment/wallet/check/passwd_exist");
inline const QString kPinCheckRoute = QStringLiteral("payment/wallet/check/password");
inline const QString kFeeRoute = QStringLiteral("payment/trade/query/fee/config");
inline const QString kFriendRoute = QStringLiteral("manage/friend/friend_info/uuid");
inline const QString kCreateOrderRoute = QStringLiteral("payment/trade/chat/create/order");
inline const QString kConfirmOrderRoute = QStringLiteral("payment/trade/chat/confirm/order");
inline const QString kOrderDetailRoute = QStringLiteral("payment/trade/chat/order_detail");
inline const QString kPin = QStringLiteral("480213");

// The open conversation of the chat area's tests with the wallet's operations on the API fake, a navigator
// of plain pages, the repository registered for the page controllers and everything logged kept.
class ChatTransferTest : public ChatAreaTest {
protected:
    void SetUp() override {
        // The base fixture supplies the peer, client, server and window used below, so it has to
        // run first.
        ChatAreaTest::SetUp();
        peer->nickName = QStringLiteral("Ada");
        peer->uuid = QStringLiteral("peer-uuid");
        framework::Registry::instance().put<app::RepositoryImpl>(
            std::make_unique<app::RepositoryImpl>(*client,
                                                  [] {
                                                      // The session holds functions and not values, so the
                                                      // token and user id are read from UserData whenever
                                                      // they are asked for.
                                                      return app::HttpSession{
                                                          [] { return app::UserData::instance().token(); },
                                                          [] { return app::UserData::instance().userId(); }};
                                                  }),
            QString::fromLatin1(app::Repository::kTag));
        framework::Registry::instance().put(std::make_unique<app::PcMainChatController>());
        // Default answers for the straight path: a password exists and the PIN check succeeds with
        // its check_random. A test that needs another outcome sets its own answer for the route.
        server.on(kPasswordExistRoute, ApiAnswer::success(Json{{"passwd_exist", true}}));
        server.on(kFeeRoute, ApiAnswer::success(Json{{"fee_data", {{"fee_type", 3}, {"fee_amount", 100}, {"service_amount", 5}}}}));
        server.on(kFriendRoute, ApiAnswer::success(Json{{"userId", 8}, {"randomNo", "IM-0008"}, {"open_wallet", 2}}));
        server.on(kPinCheckRoute, ApiAnswer::success(Json{{"is_verify", true}, {"check_random", "tok-check-5"}}));
        // Lines logged by the base set-up are dropped, and from here on the file log and the
        // console log end up in the same list.
        logged.clear();
        app::FileUtils::setStore({[this](const QString& line) { logged << line; }, [] {}});
        app::ConsoleLog::setSink([this](const QString& line, bool) { logged << line; });
        QList<framework::RoutePage> pages;
        pages.append({QStringLiteral("/main"), [] { return new QLabel(QStringLiteral("/main")); }});
        pages.append({QStringLiteral("/payment_password"), [] { return new QLabel(QStringLiteral("/payment_password")); }});
        // Only the transfer page is the real one, with its own binding. The other routes are
        // labels showing their path, enough to tell where a navigation ended.
        const app::PageSources::PageSource transfer = app::PageSources::find(QStringLiteral("/transfer_money"));
        pages.append({QStringLiteral("/transfer_money"), transfer.page, transfer.binding});
        routes = std::make_unique<framework::Navigator>(pages);
        framework::Navigator::setInstance(routes.get());
        routes->view()->setParent(window.get());
        routes->view()->resize(900, 760);
        // Qt hides a widget when its parent changes, so show() has to come after setParent().
        routes->view()->show();
        routes->open(QStringLiteral("/main"));
        // Opening the main route may have caused requests. They are forgotten, so that a test
        // counts only its own.
        server.clearRequests();
    }

    void TearDown() override {
        framework::Registry& registry = framework::Registry::instance();
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->dismissAll();
        }
        // The global pointer is cleared before the navigator is destroyed, so that nothing can
        // reach it through a dangling instance. The drain below then lets pending work finish
        // while the controllers and the repository are still registered.
        framework::Navigator::setInstance(nullptr);
        routes.reset();
        drain();
        registry.remove<app::SuccessTransferController>({}, true);
        registry.remove<app::PcMainChatController>({}, true);
        // Needs the tag it was registered under. The repository was built on the base fixture's
        // client, so it leaves before the base is taken down.
        registry.remove<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag), true);
        // The sink holds a pointer to this fixture and must not outlive it.
        app::ConsoleLog::setSink({});
        ChatAreaTest::TearDown();
    }

    // The request bodies sent to a path so far.
    Json lastBody(const QString& path) const {
        // Only the newest request is returned. With none sent the result is a null Json, so a
        // comparison fails instead of last() being called on an empty list.
        const QList<fakes::ApiRequest> sent = server.requestsTo(path);
        return sent.isEmpty() ? Json() : sent.last().json();
    }

    // The messages of a kind published on the peer channel.
    std::vector<Json> publishedOfKind(const std::string& kind) {
        std::vector<Json> found;
        for (const Json& map : publishedOn(kPeerChannel)) {
            // A message without mType reads as an empty kind and is passed over rather than
            // throwing.
            if (map.value("mType", std::string()) == kind) {
                found.push_back(map);
            }
        }
        return found;
    }

    // The payment sheet's content on screen, or null.
    app::PasswordInputSheetContent* sheet() const {
        // The search covers the window's whole widget tree, and contents that are still there but
        // hidden do not count.
        for (auto* content : window->findChildren<app::PasswordInputSheetContent*>()) {
            if (content->isVisible()) {
                return content;
            }
        }
        return nullptr;
    }

    void typePin(const QString& digits) {
        app::PasswordInputSheetContent* content = sheet();
        // A failed assertion leaves only this helper. The test goes on, with the failure recorded.
        ASSERT_NE(content, nullptr);
        content->pinInput()->field()->setFocus();
        QTest::keyClicks(content->pinInput()->field(), digits);
    }

    void press(QWidget* button) {
        ASSERT_NE(button, nullptr);
        // Clicks the middle of the button and drains, so the effects of the click can be checked
        // as soon as the helper returns.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() / 2, button->height() / 2));
        drain();
    }

    bool loggedAny(const QString& secret) const {
        for (const QString& line : logged) {
            // Matches a part of the line, so a value inside a longer message is found too.
            if (line.contains(secret)) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<framework::Navigator> routes;
    QStringList logged;
};

} // namespace chat_transfer_test
