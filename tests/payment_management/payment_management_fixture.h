#pragma once

#include "tests/wallet_trading/trading_fixture.h"

#include "app/service/local_files.h"
#include "app/wallet/payment_management_controller.h"
#include "app/wallet/sell_coins_controller.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

namespace payment_tests {

using namespace trading_tests;

inline const QString kAddMethodRoute = QStringLiteral("payment/pay/add_pay_info");
inline const QString kDeleteRoute = QStringLiteral("payment/pay/del_pay_info");
inline const QString kBanksRoute = QStringLiteral("payment/bank/bank_list");
inline const QString kUploadRoute = QStringLiteral("imoss/upload/image");

inline Json method(qint64 id, qint64 status, qint64 type = 1, const std::string& name = "Ada")
{
    return Json{{"id", id}, {"payment_type", type}, {"user_id", 42}, {"real_name", name},
                {"bank_name", "North Bank"}, {"bank_code", "NB"}, {"bank_address", "Quay"},
                {"pay_number", "6222" + std::to_string(id)}, {"status", status},
                {"create_time", "2026-12-01 10:00:00"}, {"update_time", "2026-12-01 10:00:00"}};
}

inline Json methodPage(std::initializer_list<Json> entries)
{
    return Json{{"list", Json(entries)}, {"pageNum", 0}, {"pageSize", 20}, {"total", entries.size()}};
}

inline Json bankPage()
{
    return Json{{"list", Json::array({Json{{"id", 1}, {"bank_name", "North Bank"}, {"bank_code", "NB"}},
                                      Json{{"id", 2}, {"bank_name", "South Bank"}, {"bank_code", "SB"}},
                                      Json{{"id", 3}, {"bank_code", "NONAME"}}})}};
}

// The value of one text part of a multipart body; none when the body has no such part.
inline std::optional<QByteArray> formPart(const QByteArray& body, const char* name)
{
    const QByteArray head = QByteArray("name=\"") + name + "\"\r\n\r\n";
    const qsizetype at = body.indexOf(head);
    if (at < 0) {
        return std::nullopt;
    }
    const qsizetype from = at + head.size();
    return body.mid(from, body.indexOf("\r\n--", from) - from);
}

// The payment-management controller against the fake API: its lists on the repository's server, the add and
// the upload on the plain path, the desktop wallet frame registered, the picture picker answered by a file.
class PaymentFixture : public TradingFixture {
protected:
    void SetUp() override
    {
        TradingFixture::SetUp();
        server.on(kChannelsRoute, ApiAnswer::success(channels({1, 2, 3, 4})));
        server.on(kAccountsRoute, ApiAnswer::success(methodPage({method(7, 1), method(8, 2), method(9, 1), method(10, 3)})));
        server.on(kBanksRoute, ApiAnswer::success(bankPage()));
        server.on(kDeleteRoute, ApiAnswer::success(Json::object()));
        plainServer().on(kAddMethodRoute, ApiAnswer::success(Json::object()));
        plainServer().on(kUploadRoute, ApiAnswer::success(Json{{"fileUrl", pictureUrl("code.png").toStdString()}}));
        picture = folder.filePath(QStringLiteral("code.png"));
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        ASSERT_TRUE(image.save(picture, "PNG"));
        app::PickerUtilities::setImagePicker([this](QWidget*) { return std::optional<QString>(picture); });
    }

    void TearDown() override
    {
        app::PickerUtilities::setImagePicker({});
        framework::Registry::instance().remove<app::SellCoinsController>({}, true);
        framework::Registry::instance().remove<app::PaymentManagementController>({}, true);
        TradingFixture::TearDown();
    }

    // Registered as the route's binding registers it, its three start loads answered.
    app::PaymentManagementController& registerManagement()
    {
        auto& management = app::paymentManagementController();
        EXPECT_TRUE(testing_support::waitUntil([&] {
            return !server.requestsTo(kChannelsRoute).isEmpty() && !server.requestsTo(kAccountsRoute).isEmpty()
                && !management.bankList.value().isEmpty();
        }));
        settle();
        return management;
    }

    // A sideways mouse drag from the widget's middle towards its start by dx pixels, in steps.
    void dragTowardsStart(QWidget* widget, int dx)
    {
        const QPoint start(widget->width() / 2, widget->height() / 2);
        QTest::mousePress(widget, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 8; ++step) {
            const QPointF at(start.x() - dx * step / 8, start.y());
            QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(widget, &move);
        }
        QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(start.x() - dx, start.y()));
        timers.advance(400);
        testing_support::spin();
    }

    static std::vector<qint64> idsOf(const app::PaymentData& data)
    {
        std::vector<qint64> ids;
        for (const app::PaymentListElement& entry : data.list.value_or(std::vector<app::PaymentListElement>())) {
            ids.push_back(entry.id.value_or(-1));
        }
        return ids;
    }

    // An address on the plain server (which answers it with nothing of use).
    static QString pictureUrl(const char* name)
    {
        return QStringLiteral("https://") + plainServer().origin() + QStringLiteral("/pictures/") + QString::fromLatin1(name);
    }

    // The add requests the plain server has seen.
    static QList<fakes::ApiRequest> adds() { return plainServer().requestsTo(kAddMethodRoute); }

    QString picture;
};

} // namespace payment_tests
