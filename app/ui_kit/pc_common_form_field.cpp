/*
 * Builds a one-line text field on a white rounded card, with an optional row of eye and clear
 * buttons. The constructor does nearly all the work: it styles a QLineEdit, limits what can be
 * typed, binds it to the caller's TextInput and then adds the buttons. The clear button writes to
 * the TextInput rather than to the field, so the caller's input stays the place where the text is
 * changed.
 */
#include "app/ui_kit/pc_common_form_field.h"

#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>

namespace app {

PCCommonFormField::PCCommonFormField(TextInput& controller, QString hint, bool obscureText, bool showSuffix,
                                     IMTextFieldKeyboard keyboardType, qreal fontSize, PCCommonFormFieldOptions options,
                                     QWidget* parent)
    : QWidget(parent)
{
    const QMargins padding = options.contentPadding.value_or(QMargins(20, 20, 0, 20));
    const int rowHeight = qRound(options.height.value_or(30));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding.left(), 0, 0, 0);
    row->setSpacing(0);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("pcFormText"));
    m_field->setFont(uiFont(fontSize, 400));
    m_field->setFrame(false);
    m_field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_field->setTextMargins(0, 0, padding.right(), 0);
    // The four paddings go to different places: left to the row, right to the text margins, top
    // and bottom only into this minimum height. With 20 and 20 and a font line of 17 it comes to
    // 57.
    m_field->setMinimumHeight(padding.top() + padding.bottom() + QFontMetrics(m_field->font()).height());
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, QColor::fromRgbF(0, 0, 0, 0.6F));
    palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(0xFF918F99));
    palette.setColor(QPalette::Highlight, QColor::fromRgba(0xFF9D6FFF));
    m_field->setPalette(palette);
    // 153 of 255 is the palette's 0.6; the text colour is set in both places, and the two should
    // change together.
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; "
                                          "color: rgba(0, 0, 0, 153); lineedit-password-character: 8226; }"));
    m_field->setPlaceholderText(hint);
    m_field->setEchoMode(obscureText ? QLineEdit::Password : QLineEdit::Normal);
    m_field->setMaxLength(options.length);
    if (keyboardType == IMTextFieldKeyboard::number) {
        m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    } else if (keyboardType == IMTextFieldKeyboard::visiblePassword) {
        m_field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    }
    // The keyboard hints above only advise an on-screen keyboard; this validator is what keeps
    // other characters out.
    if (options.inputFormatters == InputFilter::digitsOnly) {
        m_field->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_field));
    } else if (options.inputFormatters == InputFilter::lettersAndDigits) {
        m_field->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]*")), m_field));
    }
    bindTextInput(m_field, controller);
    row->addWidget(m_field, 1);

    if (!showSuffix) {
        // m_eye and m_clear stay null here, so eyeButton() and clearButton() can return null.
        return;
    }
    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("pcFormSuffix"));
    buttons->setFixedHeight(rowHeight);
    buttons->setMinimumWidth(30);
    // Both buttons with the right margin need 24 + 24 + 10 = 58, which fits under 70.
    buttons->setMaximumWidth(70);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 10, 0);
    buttonRow->setSpacing(0);
    buttonRow->addStretch(1);
    if (options.showEye) {
        m_eyeAsset = options.showEyeOpen ? QStringLiteral("zavezozor_eye") : QStringLiteral("zavezozor_open_eye");
        m_eye = new ThrottleButton(options.suffixIconEyeOnTap, new AssetPicture(m_eyeAsset, QSizeF(24, 24)), buttons);
        m_eye->setObjectName(QStringLiteral("pcFormEye"));
        m_eye->setFixedSize(24, 24);
        buttonRow->addWidget(m_eye);
    }
    TextInput* input = &controller;
    // The input is held only as a plain pointer, which does not keep it alive. The guard follows
    // the input's notifier, so a tap after that has gone does nothing.
    QPointer<framework::RxNotifier> alive(controller.notifier());
    m_clear = new ThrottleButton([input, alive] {
        if (alive) {
            input->setValue(QString());
        }
    }, new AssetPicture(QStringLiteral("zavezozor_delete"), QSizeF(24, 24)), buttons);
    m_clear->setObjectName(QStringLiteral("pcFormClear"));
    m_clear->setFixedSize(24, 24);
    buttonRow->addWidget(m_clear);
    row->addWidget(buttons);
}

void PCCommonFormField::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half a pixel in on each side puts the 1-wide pen on pixel centres, so the edge is sharp and
    // not cut off.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(path, Qt::white);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawPath(path);
}

} // namespace app
