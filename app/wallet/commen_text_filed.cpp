/*
 * Builds the labelled input of the wallet forms as a column of label, box and error text. The
 * constructor moves the options in and wires the line edit; later only the error text is changed
 * from here, through setErrorText. The light box behind the field is drawn by the outer widget's
 * paintEvent, not by the box widget.
 */
#include "app/wallet/commen_text_filed.h"

#include "app/ui_kit/ui_text.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace app {

namespace {
// Swallows Enter: the wallet forms act only through their buttons.
class EnterFilter final : public QObject {
public:
    using QObject::QObject;
    // Returning true ends the event here, so the line edit does not see the key.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            return key == Qt::Key_Return || key == Qt::Key_Enter;
        }
        // Everything but key presses goes on to the field.
        return false;
    }
};
} // namespace

CommenTextFiled::CommenTextFiled(CommenTextFiledOptions options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("commenTextFiled"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_label = makePlainLabel(m_options.labelText, uiFont(12, 700), QColor(0xFF312B3E), Qt::AlignLeft, this);
    column->addWidget(m_label);
    // A field named by the heading above it shows no label of its own.
    m_label->setVisible(!m_options.labelText.isEmpty());
    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("commenTextFiledBox"));
    m_box->setFixedHeight(44);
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
    if (m_options.numbersOnly) {
        // The pattern matches the empty text too, so the field can be cleared.
        m_field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_field));
    }
    // The field is the filter's parent, so both go together.
    m_field->installEventFilter(new EnterFilter(m_field));
    boxLayout->addWidget(m_field);
    column->addWidget(m_box);
    m_error = makePlainLabel(QString(), uiFont(12), QColor(0xFFFA5151), Qt::AlignLeft, this);
    column->addWidget(m_error);
    // Also hides the error line when the options bring no text.
    setErrorText(m_options.errorText);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_options.onChanged) {
            m_options.onChanged(text);
        }
    });
}

void CommenTextFiled::setErrorText(const QString& text)
{
    // An empty text hides the label, so the column keeps no room for it.
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

void CommenTextFiled::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFFF7F7FC));
    // The box is a direct child, so its geometry is already in this widget's coordinates; label
    // and error stay outside the fill.
    painter.drawRoundedRect(QRectF(m_box->geometry()), 10, 10);
}

} // namespace app
