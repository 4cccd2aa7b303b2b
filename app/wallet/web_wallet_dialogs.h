#pragma once

#include "app/wallet/web_wallet_controllers.h"
#include "app/web/web_view_util.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace app {

class ImageLoad;
class PasswordTextField;
class UserData;
class ZavezozorCodeInputBox;

// The web wallet's dialogs: binding the account, the PIN keypad, setting a payment password, paying a web
// order and its currency chooser. The web-view bridge shows the binding, set-password and payment dialogs at
// the bottom of the window; the first two open the keypad and the currency dialog themselves.

// What the binding dialog shows of the account to bind or unbind.
struct BindAccountInfo {
    QString name;
    QString contact;
    QString avatar;
    QString account;
};
// A bound account (status 2) from its "im_name" (name, contact, avatar URL, separated by commas: all three,
// or the name alone) and "im_account"; any other account from the signed-in user's preferences.
[[nodiscard]] BindAccountInfo bindAccountInfo(const ClubUserModel& user, const UserData& preferences);
// A rough e-mail address check for the contact line: something, "@", something with a dot.
[[nodiscard]] bool looksLikeEmailAddress(const QString& text);
// The order's amount: as written for a JSON integer, else its shortest decimal form with at least one
// digit after the point; empty when absent.
[[nodiscard]] QString webOrderAmountText(const OrderModel& order);
// A currency code through the translations (a code without a row shows itself); empty when absent.
[[nodiscard]] QString webCurrencyText(const std::optional<QString>& currency);

// A sheet across the window's width, at the bottom, with rounded top corners: a header with the close icon
// "br_cancel" at the left and the centred title, then the body.
class WebWalletSheet : public QWidget {
    Q_OBJECT
public:
    WebWalletSheet(int height, QColor color, const QString& title, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* closeButton() const { return m_close; }
    [[nodiscard]] QString title() const;
    // Closes the overlay entry that shows this sheet, and no other; nothing when none does.
    void closeSheet();
    QSize sizeHint() const override;

protected:
    [[nodiscard]] QVBoxLayout* body() const { return m_body; }
    // A thin line across the sheet.
    [[nodiscard]] QWidget* line(const QColor& color);
    void paintEvent(QPaintEvent* event) override;

private:
    int m_height;
    QColor m_color;
    QWidget* m_close = nullptr;
    QLabel* m_title = nullptr;
    QVBoxLayout* m_body = nullptr;
};

// The six-character PIN keypad: read-only boxes filled from the keys "1" to "9" and "0", "." (always
// disabled), "d" (removes the last character) and "ok" (enabled at exactly six characters). The characters
// live only as long as the dialog and are dropped when it goes.
class ZavezozorPaymentPasswordDialog final : public WebWalletSheet {
    Q_OBJECT
public:
    static constexpr int kHeight = 420;

    explicit ZavezozorPaymentPasswordDialog(std::function<void(const QString&)> completion, int bottomInset = 0,
                                            QWidget* parent = nullptr);
    ~ZavezozorPaymentPasswordDialog() override;

    // One key press: "d" removes the last character, "ok" with exactly six closes the keypad and then hands
    // the six on, "." does nothing, any other key is appended (without a cap: seven or more leave "ok" off).
    void touchKeyboard(const QString& key);

    [[nodiscard]] int length() const { return static_cast<int>(m_text.size()); }
    [[nodiscard]] PasswordTextField* field() const { return m_field; }
    [[nodiscard]] QPushButton* key(const QString& label) const;
    [[nodiscard]] bool okEnabled() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();

    std::function<void(const QString&)> m_completion;
    QString m_text;
    PasswordTextField* m_field = nullptr;
};

// Binding (or unbinding) the messaging account on the web wallet: the account, and the button that opens
// the PIN keypad, whose six characters go to the binding request.
class ZavezozorBindDialog final : public WebWalletSheet {
    Q_OBJECT
public:
    static constexpr int kHeight = 360;

    ZavezozorBindDialog(ClubUserModel user, std::unique_ptr<BindController> controller,
                        std::function<void(const QString&)> completion, QWidget* parent = nullptr);
    ~ZavezozorBindDialog() override;

    [[nodiscard]] const BindAccountInfo& info() const { return m_info; }
    [[nodiscard]] ImageLoad* avatar() const { return m_avatar; }
    [[nodiscard]] QWidget* actionButton() const { return m_action; }
    [[nodiscard]] QString actionText() const;
    [[nodiscard]] BindController& controller() const { return *m_controller; }

private:
    void openKeypad();

    ClubUserModel m_user;
    std::unique_ptr<BindController> m_controller;
    std::function<void(const QString&)> m_completion;
    BindAccountInfo m_info;
    ImageLoad* m_avatar = nullptr;
    QWidget* m_action = nullptr;
    QLabel* m_actionLabel = nullptr;
};

// The set-password dialog the web wallet offers: the user's contact, the code box and "cancel" and
// "next_step". No code is asked for or checked here and no password is set; the payment password pages do
// that.
class ZavezozorSetPaymentDialog final : public WebWalletSheet {
    Q_OBJECT
public:
    static constexpr int kHeight = 375;

    ZavezozorSetPaymentDialog(bool retry, std::unique_ptr<SetPasswordPaymentController> controller,
                              QWidget* parent = nullptr);
    ~ZavezozorSetPaymentDialog() override;

    [[nodiscard]] SetPasswordPaymentController& controller() const { return *m_controller; }
    [[nodiscard]] ZavezozorCodeInputBox* codeBox() const { return m_codeBox; }
    [[nodiscard]] QString contactText() const;
    [[nodiscard]] QWidget* cancelButton() const { return m_cancel; }
    [[nodiscard]] QWidget* nextButton() const { return m_next; }
    [[nodiscard]] QString codeButtonText() const;
    [[nodiscard]] QColor codeButtonColor() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followController();

    std::unique_ptr<SetPasswordPaymentController> m_controller;
    QLabel* m_contact = nullptr;
    ZavezozorCodeInputBox* m_codeBox = nullptr;
    QLabel* m_codeLabel = nullptr;
    QWidget* m_cancel = nullptr;
    QWidget* m_next = nullptr;
};

// The currency chooser of the payment dialog: it offers no currency and changes nothing.
class ZavezozorSelectCurrency final : public QWidget {
    Q_OBJECT
public:
    explicit ZavezozorSelectCurrency(QWidget* parent = nullptr);
};

class ZavezozorCurrencyDialog final : public WebWalletSheet {
    Q_OBJECT
public:
    static constexpr int kHeight = 700;
    explicit ZavezozorCurrencyDialog(QWidget* parent = nullptr);
};

// Paying a web order: the order, then the six-box PIN field taking typed characters. At six the field gives
// up the focus and turns read-only, one payment request goes out, and 200 ms after it ended the dialog
// closes (itself, never another dialog). The PIN is dropped when the dialog goes.
class ZavezozorPaymentDialog final : public WebWalletSheet {
    Q_OBJECT
public:
    static constexpr int kHeight = 500;
    static constexpr int kCloseDelayMs = 200;

    ZavezozorPaymentDialog(OrderModel order, std::function<void(bool)> completion, QWidget* parent = nullptr);
    ~ZavezozorPaymentDialog() override;

    [[nodiscard]] PaymentController& controller() const { return *m_controller; }
    [[nodiscard]] PasswordTextField* field() const { return m_field; }
    [[nodiscard]] QString descriptionText() const;
    [[nodiscard]] QString amountText() const;
    [[nodiscard]] QString orderNoText() const;
    [[nodiscard]] QString payeeText() const;
    [[nodiscard]] QString currencyText() const;
    [[nodiscard]] QWidget* currencyButton() const { return m_currency; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void pinChanged(const QString& pin);
    void openCurrencyDialog();

    // Shared with the running request, so that its outcome still reaches the page when the dialog closed.
    std::shared_ptr<PaymentController> m_controller;
    std::function<void(bool)> m_completion;
    PasswordTextField* m_field = nullptr;
    QLabel* m_description = nullptr;
    QLabel* m_amount = nullptr;
    QLabel* m_orderNo = nullptr;
    QLabel* m_payee = nullptr;
    QLabel* m_currencyLabel = nullptr;
    QWidget* m_currency = nullptr;
};

// The wallet's dialogs for the web-view bridge.
class WalletWebDialogs final : public WebWalletDialogs {
public:
    QWidget* setPaymentDialog(bool wrongPassword) override;
    QWidget* bindDialog(const ClubUserModel& user, std::function<void(const QString&)> answer) override;
    QWidget* paymentDialog(const OrderModel& order, std::function<void(bool)> answer) override;
};

// Hands the wallet's dialogs to the web-view bridge (WebViewUtil::instance()).
void installWebWalletDialogs();

} // namespace app
