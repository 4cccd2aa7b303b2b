/*
 * Provides a configurable line edit, a row of character boxes fed by such an edit, and a rounded
 * sheet that frames a content widget. In the box row the hidden edit holds the text: each change
 * goes through textChanged(), which splits it into characters, tells the callback and asks for a
 * repaint. Painting then combines boxTexts() and boxRect(), which both work from the same style
 * length.
 */
#include "app/ui_kit/password_inputs.h"

#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_callback.h"

#include <QPainter>
#include <QVBoxLayout>

namespace app {

IMTextField::IMTextField(IMTextFieldOptions options, QWidget* parent)
    : QLineEdit(parent)
    , m_options(std::move(options))
{
    setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    setEchoMode(QLineEdit::Normal);
    setReadOnly(m_options.readOnly);
    setFrame(false);
    setCursorMoveStyle(Qt::LogicalMoveStyle);
    if (m_options.maxLength) {
        setMaxLength(*m_options.maxLength);
    }
    if (m_options.style) {
        setFont(*m_options.style);
    }
    setInputMethodHints(m_options.keyboardType == IMTextFieldKeyboard::number ? Qt::ImhFormattedNumbersOnly
                                                                                : Qt::ImhNoAutoUppercase);
    if (m_options.onChanged) {
        // textChanged also fires for setText(), not just for typing, so text set by code reaches
        // onChanged too.
        connect(this, &QLineEdit::textChanged, this,
                [this](const QString& text) { runUiCallback([&] { m_options.onChanged(text); }); });
    }
    if (m_options.onEditingComplete) {
        connect(this, &QLineEdit::editingFinished, this, [this] { runUiCallback(m_options.onEditingComplete); });
    }
}

void IMTextField::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    // A show event comes each time the field is shown again; the flag keeps later ones from taking
    // the focus back.
    if (m_options.autofocus && !m_focusedOnce) {
        m_focusedOnce = true;
        setFocus(Qt::OtherFocusReason);
    }
}

// ---------------------------------------------------------------------------------------------------------

PasswordTextField::PasswordTextField(std::function<void(const QString&)> onChanged, PasswordTextFieldStyle style,
                                     QWidget* parent)
    : QWidget(parent)
    , m_onChanged(std::move(onChanged))
    , m_style(std::move(style))
{
    IMTextFieldOptions options;
    options.keyboardType = IMTextFieldKeyboard::number;
    // The edit cuts longer text to this length, so there are never more characters than boxes.
    options.maxLength = m_style.length;
    // Read-only stops typing by the user, while setText() still changes the text and emits
    // textChanged.
    options.readOnly = m_style.readOnly;
    // Finishing does nothing, so the focus stays on the field.
    options.onEditingComplete = [] {};
    // The field lies behind the boxes, 10 wide at 100 from the left, and is never seen.
    m_field = new IMTextField(std::move(options), this);
    m_field->setGeometry(100, 0, 10, 1);
    connect(m_field, &QLineEdit::textChanged, this, &PasswordTextField::textChanged);

    m_tapArea = new ThrottleButton(
        [this] { m_field->setFocus(Qt::MouseFocusReason); }, nullptr, this, kThrottleInterval, HitBehavior::Opaque);
    m_tapArea->setGeometry(rect());
    // Above the field in the stacking order, so a click anywhere on the widget reaches this
    // button, which passes the focus on.
    m_tapArea->raise();
    m_characters.reserve(m_style.length);
}

QSize PasswordTextField::sizeHint() const
{
    // There is one gap fewer than boxes: the default style gives 6 * 44 + 5 * 5 = 289 wide.
    const qreal width = m_style.length * m_style.boxWidth + (m_style.length - 1) * m_style.spacing;
    return {qRound(width), qRound(m_style.boxHeight)};
}

void PasswordTextField::resizeEvent(QResizeEvent*) { m_tapArea->setGeometry(rect()); }

void PasswordTextField::textChanged(const QString& text)
{
    // Rebuilt before the callback runs, so a callback that asks for boxTexts() gets the new state.
    // The widget must outlive the callback, as update() follows it.
    m_characters.clear();
    for (const QChar c : text) {
        m_characters << QString(c);
    }
    if (m_onChanged) {
        runUiCallback([&] { m_onChanged(text); });
    }
    update();
}

QStringList PasswordTextField::boxTexts() const
{
    // The list has exactly one entry per box, which paintEvent relies on when it indexes it. With
    // two characters typed and the default style it is two marks and four blanks.
    QStringList boxes;
    for (int i = 0; i < m_style.length; ++i) {
        if (i < m_characters.size()) {
            boxes << (m_style.obscure ? m_style.obscuringText : m_characters.at(i));
        } else {
            boxes << QStringLiteral(" ");
        }
    }
    return boxes;
}

// The row is centred in the widget; one narrower than the row gives a negative left, so the boxes
// overhang both sides equally. With the default style and a width of 309, left is 10 and box 2
// starts at 10 + 2 * 49 = 108. The index is not checked and belongs in 0 to length - 1.
QRectF PasswordTextField::boxRect(int index) const
{
    const qreal total = m_style.length * m_style.boxWidth + (m_style.length - 1) * m_style.spacing;
    const qreal left = (width() - total) / 2;
    return {left + index * (m_style.boxWidth + m_style.spacing), (height() - m_style.boxHeight) / 2,
            m_style.boxWidth, m_style.boxHeight};
}

void PasswordTextField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), m_style.backgroundColor);
    QFont font = m_style.markFont;
    // Replaces whatever size markFont came with.
    font.setPixelSize(24);
    painter.setFont(font);
    const QStringList boxes = boxTexts();
    for (int i = 0; i < m_style.length; ++i) {
        const QRectF r = boxRect(i);
        // Set again for each box, because the text below switches the pen to black.
        painter.setPen(QPen(m_style.borderColor, m_style.borderWidth));
        painter.setBrush(m_style.boxColor);
        painter.drawRoundedRect(r, m_style.radius, m_style.radius);
        painter.setPen(Qt::black);
        painter.drawText(r, Qt::AlignCenter, boxes.at(i));
    }
}

// ---------------------------------------------------------------------------------------------------------

PasswordInputBottomSheet::PasswordInputBottomSheet(QWidget* content, bool showsAmounts, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
{
    // The flag affects the height alone; the amount lines themselves must come with content.
    setFixedSize(500, showsAmounts ? 480 : 380);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(25, 0, 25, 0);
    if (content) {
        // Adding it to the layout makes the sheet its parent, so it is deleted with the sheet. A
        // null content leaves an empty panel.
        layout->addWidget(content);
    }
}

void PasswordInputBottomSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(0xFFFAFAFA));
    painter.drawRoundedRect(rect(), 30, 30);
}

} // namespace app
