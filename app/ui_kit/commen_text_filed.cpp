#include "app/ui_kit/commen_text_filed.h"

#include "app/ui_kit/focus_node.h"
#include "app/ui_kit/text_inputs.h"
#include "app/ui_kit/ui_constants.h"
#include "app/ui_kit/ui_text.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {
// Swallows Enter: the wallet forms act only through their buttons.
class CommenFieldEnterFilter final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            return key == Qt::Key_Return || key == Qt::Key_Enter;
        }
        return false;
    }
};

// Runs the field's input filters over each edit: typed and pasted text alike (text the page sets is not
// filtered). An edit the filters turn back into the text before it is refused.
class CommenFieldFormatterValidator final : public QValidator {
public:
    CommenFieldFormatterValidator(std::vector<WalletInputFormatter> formatters, const QString* accepted,
                                  QObject* parent)
        : QValidator(parent)
        , m_formatters(std::move(formatters))
        , m_accepted(accepted)
    {
    }

    State validate(QString& input, int& position) const override
    {
        if (input == *m_accepted) {
            return Acceptable;
        }
        QString kept = input;
        for (const auto& formatter : m_formatters) {
            kept = formatter(*m_accepted, kept);
        }
        if (kept == *m_accepted) {
            return Invalid;
        }
        if (kept != input) {
            const auto removed = input.size() - kept.size();
            position = static_cast<int>(std::clamp<qsizetype>(position - removed, 0, kept.size()));
            input = kept;
        }
        return Acceptable;
    }

private:
    std::vector<WalletInputFormatter> m_formatters;
    const QString* m_accepted;
};
} // namespace

WalletInputFormatter digitsOnlyFormatter()
{
    return [](const QString&, const QString& after) {
        QString digits;
        for (const QChar c : after) {
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
                digits.append(c);
            }
        }
        return digits;
    };
}

WalletInputFormatter decimalFormatter(int decimals)
{
    const QRegularExpression pattern(decimals > 0 ? QStringLiteral("^\\d*(\\.\\d{0,%1})?$").arg(decimals)
                                                  : QStringLiteral("^\\d*$"));
    return [pattern](const QString& before, const QString& after) {
        return pattern.match(after).hasMatch() ? after : before;
    };
}

CommenTextFiled::CommenTextFiled(CommenTextFiledOptions options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("commenTextFiled"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(m_options.sideMargin, 0, m_options.sideMargin, 0);
    column->setSpacing(0);
    m_label = makePlainLabel(m_options.labelText, uiFont(12, 700), QColor(0xFF312B3E), Qt::AlignLeft, this);
    m_label->setContentsMargins(7, 0, 0, 0);
    column->addWidget(m_label);
    // A field named by the heading above it shows no label of its own.
    m_label->setVisible(!m_options.labelText.isEmpty());
    column->addSpacing(8);
    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("commenTextFiledBox"));
    m_box->setFixedHeight(qRound(adaptHeight(kBoxHeight)));
    auto* boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(12, 0, 12, 0);
    m_field = new QLineEdit(m_box);
    m_field->setObjectName(QStringLiteral("commenTextFiledField"));
    m_field->setFrame(false);
    m_field->setPlaceholderText(m_options.hintText);
    m_field->setFont(uiFont(13, 600));
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; lineedit-password-character: 8226; }"));
    if (m_options.obscure) {
        m_field->setEchoMode(QLineEdit::Password);
    }
    std::vector<WalletInputFormatter> formatters = m_options.inputFormatters;
    Qt::InputMethodHints keyboard = m_options.keyboardType.value_or(Qt::ImhNone);
    if (m_options.numbersOnly) {
        formatters.insert(formatters.begin(), digitsOnlyFormatter());
        if (!m_options.keyboardType) {
            keyboard = Qt::ImhDigitsOnly;
        }
    }
    m_field->setInputMethodHints(keyboard);
    if (!formatters.empty()) {
        m_field->setValidator(new CommenFieldFormatterValidator(std::move(formatters), &m_accepted, m_field));
    }
    m_field->installEventFilter(new CommenFieldEnterFilter(m_field));
    boxLayout->addWidget(m_field);
    column->addWidget(m_box);
    column->addSpacing(3);
    m_error = makePlainLabel(QString(), uiFont(12, 700), QColor(0xFFFA5151), Qt::AlignLeft, this);
    m_error->setObjectName(QStringLiteral("commenTextFiledError"));
    column->addWidget(m_error);
    setErrorText(m_options.errorText);
    if (m_options.controller) {
        bindTextInput(m_field, *m_options.controller);
    }
    m_accepted = m_field->text();
    if (m_options.focusNode) {
        m_options.focusNode->bind(m_field);
    }
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_accepted = text;
        if (m_options.onChanged) {
            m_options.onChanged(text);
        }
    });
}

void CommenTextFiled::setErrorText(const QString& text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

void CommenTextFiled::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFFF7F7FC));
    painter.drawRoundedRect(QRectF(m_box->geometry()), 10, 10);
}

} // namespace app
