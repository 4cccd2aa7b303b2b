#pragma once

#include "app/ui_kit/overlay_host.h"

#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace app {

class MyButton;

// The look of one cell of a six-cell code input.
struct PinTheme {
    QSizeF size;
    qreal borderWidth = 3;
    QColor borderColor;
    qreal radius = 9;
    QColor fillColor;
    QFont textStyle;
};

// The cell themes, each built once: the payment sheet's (50 by 50, selected 50 by 63, border at 30 %) and
// the payment-password pages' (both 50 by 63, border at 40 %).
struct PinThemes {
    const PinTheme& defaultTheme;
    const PinTheme& selectedTheme;
};
[[nodiscard]] PinThemes bottomSheetPinThemes();
[[nodiscard]] PinThemes paymentPasswordPinThemes();

// Six painted cells over a hidden digits-only field of at most six: typed digits show as "•", the cell to
// fill next takes the selected theme, and a cell grows in with a 180 ms ease-in scale when it is filled.
// The field takes the focus when shown and gives it up at the sixth digit. A click on the cells focuses it.
class PinCodeInput final : public QWidget {
    Q_OBJECT
public:
    PinCodeInput(PinThemes themes, std::function<void(const QString&)> onChanged, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* field() const { return m_field; }
    [[nodiscard]] QString text() const { return m_field->text(); }
    [[nodiscard]] QString cellMark(int index) const;
    [[nodiscard]] const PinTheme& cellTheme(int index) const;
    [[nodiscard]] QRectF cellRect(int index) const;
    [[nodiscard]] qreal cellScale(int index) const;
    QSize sizeHint() const override;

    static constexpr int kLength = 6;
    static constexpr int kGrowMs = 180;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void changed(const QString& text);

    PinThemes m_themes;
    std::function<void(const QString&)> m_onChanged;
    QLineEdit* m_field = nullptr;
    QVariantAnimation* m_grow = nullptr;
    int m_growing = -1;
    int m_previousLength = 0;
};

// The fee record of the wallet: the handling fee in hundredths and the service rate in tenths of a percent.
struct PaymentFeeModel {
    qint64 feeAmount = 0;
    qint64 serviceAmount = 0;
};

// The payment sheet's amounts: the handling fee feeAmount / 100 in its shortest form ("2.5"); the service
// label's rate, serviceAmount / 10 rounded; the service fee amount × serviceAmount / 1000, exact, in its
// shortest form ("5.0"). The amount text may carry the thousands separators the wallet writes ("1,200");
// a text that does not read gives no fee.
struct PaymentSheetAmounts {
    [[nodiscard]] static QString handlingFee(qint64 feeAmount);
    [[nodiscard]] static qint64 serviceRate(qint64 serviceAmount);
    [[nodiscard]] static std::optional<QString> serviceFee(const QString& amountText, qint64 serviceAmount);
    // The asset of a payment type ("lc_mp3" for 1, "lc_mp1" for 2, "lc_mp2" for 3, "lc_mp4" for 4, else "").
    [[nodiscard]] static QString paymentTypeAsset(const QVariant& type);
};

// What the page hands the payment sheet.
struct PasswordInputBottomSheetOptions {
    QString amountText;
    std::function<void(const QString&)> onChanged;
    std::function<void()> onConfirm;
    bool confirmLook = false;
    int kind = 1; // 1: the user pays; any other: the user receives
    bool showDetails = false;
    std::optional<QVariantList> paymentTypes;
    std::optional<PaymentFeeModel> feeModel;
    QString totalText;
    bool darkTheme = false;
};

// The content of the payment sheet: the title, the amount card (or the fee breakdown), the payment-type
// row, the code cells on their band and OK, whose every press calls the confirm handler.
class PasswordInputSheetContent final : public QWidget {
    Q_OBJECT
public:
    explicit PasswordInputSheetContent(PasswordInputBottomSheetOptions options, QWidget* parent = nullptr);

    [[nodiscard]] PinCodeInput* pinInput() const { return m_pin; }
    [[nodiscard]] MyButton* okButton() const { return m_ok; }
    // The texts shown, by the object names of their labels ("amountLabel", "serviceFee", ...).
    [[nodiscard]] QString shown(const QString& objectName) const;
    // The payment-type assets in the order drawn from the right edge.
    [[nodiscard]] QStringList paymentTypeAssets() const { return m_typeAssets; }
    [[nodiscard]] bool codeFieldFocused() const { return m_focused; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PasswordInputBottomSheetOptions m_options;
    PinCodeInput* m_pin = nullptr;
    MyButton* m_ok = nullptr;
    QWidget* m_keyboardRoom = nullptr;
    QStringList m_typeAssets;
    bool m_focused = false;
};

// Shows the payment sheet at the bottom of the window; answers its id.
OverlayHost::Id showPasswordInputBottomSheet(PasswordInputBottomSheetOptions options);

} // namespace app
