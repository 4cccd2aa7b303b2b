#pragma once

#include "tests/wallet/wallet_fixture.h"

#include "app/core/file_utils.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/payment_sheet.h"

#include <QLineEdit>
#include <QMutex>

namespace transfer_tests {

using namespace wallet_tests;

inline const QString kPasswordExistRoute = QStringLiteral("payment/wallet/check/passwd_exist");
inline const QString kLoginCheckRoute = QStringLiteral("usercenter/user/check/login/password");
inline const QString kPinCheckRoute = QStringLiteral("payment/wallet/check/password");
inline const QString kCreatePinRoute = QStringLiteral("payment/wallet/setting/trade/password");
inline const QString kFeeRoute = QStringLiteral("payment/trade/query/fee/config");
inline const QString kFriendRoute = QStringLiteral("manage/friend/friend_info/uuid");
inline const QString kCreateOrderRoute = QStringLiteral("payment/trade/chat/create/order");
inline const QString kConfirmOrderRoute = QStringLiteral("payment/trade/chat/confirm/order");

// Everything the app writes to its log and to the console while a test runs, to look for secrets in.
class LogCapture {
public:
    LogCapture()
    {
        app::FileUtils::setStore({[](const QString& line) { lines().append(line); }, [] {}});
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            lines().append(message);
        });
        lines().clear();
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        app::FileUtils::setStore({});
    }
    [[nodiscard]] static bool anyHolds(const QString& secret)
    {
        for (const QString& line : lines()) {
            if (line.contains(secret)) {
                return true;
            }
        }
        return false;
    }
    static QStringList& lines()
    {
        static QStringList kept;
        return kept;
    }

private:
    QtMessageHandler m_previous = nullptr;
};

// The wallet fixture with the settings home registered and the helpers of the PIN pages.
class TransferFixture : public WalletFixture {
protected:
    void SetUp() override
    {
        WalletFixture::SetUp();
        registerController();
    }

    void TearDown() override
    {
        framework::Registry::instance().remove<app::MeController>({}, true);
        WalletFixture::TearDown();
    }

    // Types digits into a six-cell input, as the keyboard would.
    static void typeInto(app::PinCodeInput* pin, const QString& digits)
    {
        ASSERT_NE(pin, nullptr);
        pin->field()->setFocus();
        QTest::keyClicks(pin->field(), digits);
    }

    // A press of a button of the overlay, then the replies it caused.
    void press(QWidget* button)
    {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() / 2, button->height() / 2));
        settle();
    }

    template <typename T> T* shownOverlay() const
    {
        for (T* found : window->findChildren<T*>()) {
            if (found->isVisible()) {
                return found;
            }
        }
        return nullptr;
    }

    LogCapture logs;
};

} // namespace transfer_tests
