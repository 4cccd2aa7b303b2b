/*
 * Builds sample answers and route arguments for the top-up page tests and prepares the fake server
 * before each test. The JSON builders supply what the server sends, while the argument builders
 * hand pages typed records that describe the same club, so ids agree on both paths. SetUp needs
 * the base setup to run first, then registers default answers and a hook that collects web
 * addresses. TearDown removes that hook before the base is torn down.
 */
#pragma once

#include "tests/wallet/wallet_fixture.h"

#include "app/service/http/check_net_work.h"
#include "app/service/records/contact_records.h"
#include "app/service/records/top_up_members.h"
#include "app/top_up/top_up_routes.h"
#include "app/web/web_view_util.h"

#include <QApplication>
#include <QMouseEvent>
#include <QUrl>

namespace top_up_tests {

using namespace wallet_tests;

inline const QString kMembersRoute = QStringLiteral("payment/pre/pay/user_list");
inline const QString kSwitchRoute = QStringLiteral("payment/pre/pay/handle/user");
inline const QString kFeeRoute = QStringLiteral("payment/trade/query/fee/config");
inline const QString kRangeRoute = QStringLiteral("payment/channel/link/amount/limit");
inline const QString kCreateRoute = QStringLiteral("payment/trade/chat/create/pre_pay_order");
inline const QString kDetailRoute = QStringLiteral("payment/trade/chat/pre_pay_order/detail");
inline const QString kReceiptRoute = QStringLiteral("payment/trade/order/confirm/receive/amount");

// This id appears as friend_user_id in each member and as userId in the club account, so the two
// must change together.
constexpr qint64 kClubUserId = 9;
constexpr qint64 kClubRandomId = 77501;

// A club member as the picker's list answers him.
inline Json clubMember(qint64 id, const std::string& name, qint64 isLocal, qint64 status = 1)
{
    // The ids are derived so that they differ: id 1 gives th_user_id 601 and th_user_random_id
    // 70000601, which shows which one a page sent.
    return Json{{"id", id},          {"user_id", 42},          {"friend_user_id", kClubUserId},
                {"th_user_id", 600 + id}, {"th_user_random_id", 70000600 + id}, {"th_user_name", name},
                {"th_user_avatar", ""}, {"is_local", isLocal}, {"status", status}};
}

inline Json memberPage(Json list)
{
    // Counted before the list is moved into the answer; after the move its size could not be
    // relied on.
    const auto total = static_cast<qint64>(list.size());
    return Json{{"th_club_name", "Harbour Club"}, {"th_club_id", 501}, {"th_club_random_id", kClubRandomId},
                {"list", std::move(list)},        {"pageNum", 0},      {"pageSize", 20},
                {"total", total}};
}

// The worked example's fee configuration: 1.5 %, 2.00 a order, at least 3.00 up to 100.00.
inline Json feeData(qint64 feeType)
{
    // Amounts are in hundredths, so 300 is 3.00 and 10000 is 100.00, while service_amount is in
    // tenths of a percent, so 15 is 1.5 %.
    return Json{{"fee_data", Json{{"fee_type", feeType},
                                  {"service_amount", 15},
                                  {"min_fee_amount", 300},
                                  {"min_amount", 10000},
                                  {"fee_amount", 200}}}};
}

inline app::FriendList clubAccount()
{
    app::FriendList club;
    club.userId = kClubUserId;
    club.nickName = QStringLiteral("Harbour Club");
    club.chatChannelName = QStringLiteral("ch_42_9");
    return club;
}

// Gives -1 for a missing key, a text such as "10", a fraction, or a body that is no object.
inline qint64 integerOf(const Json& body, const char* key)
{
    const auto found = body.find(key);
    return found != body.end() && found->is_number_integer() ? found->get<qint64>() : -1;
}

// The top-up pages on the app's route table against the fake API, with the club account "9" and its
// members, the fees of the worked example and the limits 10.00 to 5,000.00.
class TopUpFixture : public WalletFixture {
protected:
    void SetUp() override
    {
        WalletFixture::SetUp();
        server.on(kMembersRoute, ApiAnswer::success(memberPage(Json::array())));
        // The answer repeats the fee_type of the request, so each type asked for gets a matching
        // configuration; a request without one gets -1.
        server.on(kFeeRoute, [](const fakes::ApiRequest& request) {
            return ApiAnswer::success(feeData(integerOf(request.json(), "fee_type")));
        });
        server.on(kRangeRoute, ApiAnswer::success(Json{{"min_amount", 1000}, {"man_amount", 500000}}));
        // Orders are refused by default, so a test that needs a created order has to register its
        // own answer.
        server.on(kCreateRoute, ApiAnswer::failure(1, QStringLiteral("order refused")));
        app::WebViewUtil::instance().setWindowOpener([this](const QUrl& url) { webAddresses << url; });
        // The stored copies of the cache-first requests are read only while the network counts as connected.
        app::CheckNetWork::instance().status.setValue(app::NetworkStatus::connected);
    }

    void TearDown() override
    {
        // The opener captures this fixture but is held by a singleton that outlives it, so it must
        // be cleared here.
        app::WebViewUtil::instance().setWindowOpener({});
        WalletFixture::TearDown();
    }

    static QVariantMap pickerArguments()
    {
        return {{QStringLiteral("friendModel"), QVariant::fromValue(clubAccount())}};
    }

    static app::ClubMemberModel chosenMember()
    {
        return app::ClubMemberModel::fromJson(clubMember(1, "Marco Rossi", 1));
    }

    static QVariantMap amountArguments()
    {
        // The clubId argument carries the random id 77501, not the 501 sent as th_club_id.
        return {{QStringLiteral("friendModel"), QVariant::fromValue(clubAccount())},
                {QStringLiteral("selectMemberList"), QVariant::fromValue(QList<app::ClubMemberModel>{chosenMember()})},
                {QStringLiteral("clubName"), QStringLiteral("Harbour Club")},
                {QStringLiteral("clubId"), QVariant::fromValue<qint64>(kClubRandomId)}};
    }

    Json lastBody(const QString& path) const
    {
        // Without a request the result is a null Json, for which integerOf gives -1.
        const QList<fakes::ApiRequest> sent = server.requestsTo(path);
        return sent.isEmpty() ? Json() : sent.last().json();
    }

    // A sideways drag from the widget's middle to the left by dx pixels, in steps, as a mouse does it.
    void dragLeft(QWidget* widget, int dx)
    {
        const QPoint start(widget->width() / 2, widget->height() / 2);
        QTest::mousePress(widget, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 10; ++step) {
            // Built by hand so that the left button counts as held during the move; for dx 200 the
            // ten steps are 20 pixels apart.
            QMouseEvent move(QEvent::MouseMove, QPointF(start.x() - dx * step / 10, start.y()),
                             widget->mapToGlobal(QPointF(start.x() - dx * step / 10, start.y())), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(widget, &move);
        }
        QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(start.x() - dx, start.y()));
        timers.advance(400);
        testing_support::spin();
    }

    QList<QUrl> webAddresses;
};

} // namespace top_up_tests
