/*
 * Builds one labelled password row: a grey box with a text field tied to the page's TextInput, and
 * an eye button that calls the page's callback. The constructor does all the work, and the hidden
 * state it receives decides both the masking of the field and the eye's picture. Typed text
 * reaches the TextInput through bindTextInput. The optional length check listens to the same field
 * and undoes a too-long edit by writing to the TextInput.
 */
#include "app/ui_kit/pwd_input_box.h"

#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_constants.h"
#include "app/ui_kit/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

// The corners outside the 10 pixel radius stay unpainted, so whatever lies behind the box shows
// through there.
class GreyBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(rect(), 10, 10);
        painter.fillPath(path, QColor(0xFFF7F7FC));
    }
};

constexpr int kBoxHeight = 45;

} // namespace

PwdInputBoxNew::PwdInputBoxNew(bool hidden, TextInput& input, std::function<void()> onEye,
                               PwdInputBoxOptions options, QWidget* parent)
    : QWidget(parent)
    , m_hidden(hidden)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(options.margin.value_or(QMargins(16, 0, 16, 0)));
    column->setSpacing(4);
    if (!options.label.isEmpty()) {
        auto* label =
            makePlainLabel(options.label, uiFont(7, 700), themeDividerColor(0.6f), Qt::AlignLeft, this);
        label->setContentsMargins(7, 0, 0, 0);
        column->addWidget(label);
    }
    auto* box = new GreyBox(this);
    box->setObjectName(QStringLiteral("passwordBox"));
    box->setFixedHeight(kBoxHeight);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(0);

    IMTextFormFieldOptions fieldOptions;
    fieldOptions.hintText = options.hint;
    fieldOptions.textStyle = uiFont(13, 600);
    fieldOptions.hintColor = themeDividerColor(0.5f);
    fieldOptions.obscureText = hidden;
    // The validator alone is moved out of the options; numericKeyboard and maxLength are still
    // read further down.
    fieldOptions.validator = std::move(options.validator);
    m_field = new IMTextFormField(std::move(fieldOptions), box);
    if (options.numericKeyboard) {
        // This is a hint to input methods, not a filter: letters from a hardware keyboard still
        // reach the field.
        m_field->field()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    }
    bindTextInput(m_field->field(), input);
    if (const std::optional<int> maxLength = options.maxLength) {
        // Only the user's own changes are checked; the last accepted text goes back when one is too long.
        connect(m_field->field(), &QLineEdit::textEdited, this, [this, &input, maxLength](const QString& text) {
            // With a maximum of 6, "123456" is remembered; a seventh digit gives size 7, so
            // "123456" is put back. The size counts UTF-16 units, so an emoji takes at least two.
            if (text.size() <= *maxLength) {
                m_lastAccepted = text;
                return;
            }
            // Set back on the next turn: the field is still inside its own edit here.
            const QString back = m_lastAccepted;
            // The callback holds the input by reference and runs later, when the page may have
            // dropped it. The QPointer goes null once the notifier is destroyed, and the write is
            // then skipped. Using this box as the timer's context also cancels the call if the box
            // goes first.
            QPointer<framework::RxNotifier> alive(input.notifier());
            QTimer::singleShot(0, this, [&input, alive, back] {
                if (alive) {
                    input.setValue(back);
                }
            });
        });
    }
    row->addWidget(m_field, 1, Qt::AlignVCenter);
    row->addSpacing(5);
    row->addSpacing(3);

    auto* icon = new QWidget;
    auto* iconBox = new QVBoxLayout(icon);
    // The margins and the picture add up to the button's fixed size, 9 + 22 + 9 = 40, so change
    // them together.
    iconBox->setContentsMargins(9, 9, 9, 9);
    iconBox->addWidget(new AssetPicture(eyeIcon(), QSizeF(22, 22)));
    m_eye = new ThrottleButton(std::move(onEye), icon, box);
    m_eye->setObjectName(QStringLiteral("eyeButton"));
    m_eye->setFixedSize(40, 40);
    row->addWidget(m_eye, 0, Qt::AlignVCenter);
    column->addWidget(box);
}

QString PwdInputBoxNew::eyeIcon() const
{
    return m_hidden ? QStringLiteral("ic_show_password") : QStringLiteral("ic_hide_password");
}

} // namespace app
