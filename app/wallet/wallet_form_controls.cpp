/*
 * Builds the labelled input of the wallet forms, the title bar of the desktop wallet panes and the
 * white page frame around a fixed-width column. The input hands its validator and change callback
 * to a form field, and watches that field's line edit through an event filter for taps and Enter.
 * The title bar arranges its row once, in the constructor, and its default back arrow acts by
 * setting the pane index of the registered wallet controller.
 */
#include "app/wallet/wallet_form_controls.h"

#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_constants.h"
#include "app/ui_kit/ui_text.h"
#include "app/wallet/pc_wallet_controller.h"
#include "framework/registry.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace app::wallet {

InputBoxWidget::InputBoxWidget(TextInput& input, InputBoxWidgetOptions options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("walletInputBox"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(8);
    m_label = makePlainLabel(m_options.label, uiFont(12, 700), QColor(0xFF312B3E), Qt::AlignLeft, this);
    m_label->setContentsMargins(7, 0, 0, 0);
    m_label->setVisible(!m_options.label.isEmpty());
    column->addWidget(m_label);
    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("walletInputBoxBox"));
    // A minimum, not a fixed height, so the box can grow when the field inside needs more room.
    m_box->setMinimumHeight(qRound(adaptHeight(kBoxHeight)));
    auto* boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(15, 0, 12, 0);
    IMTextFormFieldOptions fieldOptions;
    fieldOptions.hintText = m_options.hint;
    fieldOptions.textStyle = uiFont(13, 600);
    fieldOptions.validator = m_options.validator;
    fieldOptions.onChanged = m_options.onChanged;
    m_field = new IMTextFormField(std::move(fieldOptions), m_box);
    boxLayout->addStretch(1);
    boxLayout->addWidget(m_field);
    boxLayout->addStretch(1);
    column->addWidget(m_box);
    QLineEdit* line = m_field->field();
    line->setInputMethodHints(Qt::ImhNone);
    line->setMaxLength(32767);
    line->setReadOnly(m_options.readOnly);
    bindTextInput(line, input);
    line->installEventFilter(this);
}

QLineEdit* InputBoxWidget::field() const { return m_field->field(); }

bool InputBoxWidget::validate() { return m_field->validate(); }

bool InputBoxWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field->field()) {
        // The tap is reported but not swallowed: the release still reaches the line edit.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_options.onTap) {
            m_options.onTap();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // The keyboard's "next": on to the following field.
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                // Delivered before this call returns, so the event may live on the stack. It
                // passes through this filter again, but as Tab it matches no branch and reaches
                // the line edit. Returning true then keeps the original Enter from it.
                QCoreApplication::sendEvent(m_field->field(), &tab);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Paints the box's background from the parent, using the geometry the layout gave m_box; the field
// lies on top of it.
void InputBoxWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFFF7F7FC));
    painter.drawRoundedRect(QRectF(m_box->geometry()), 10, 10);
}

WalletAppbarPc::WalletAppbarPc(WalletAppbarPcOptions options, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("walletOwnAppbarPc"));
    setFixedHeight(kBarHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kSideSpace, 0, kSideSpace, 0);
    row->setSpacing(0);
    if (options.leading) {
        options.leading->setParent(this);
        row->addWidget(options.leading, 0, Qt::AlignVCenter);
    } else {
        std::function<void()> action = options.onBack;
        if (!action) {
            // Captures the index by value because options is gone once the constructor ends. The
            // controller is looked up at the tap, and without one the tap does nothing.
            action = [backIndex = options.backIndex] {
                if (auto* wallet = framework::Registry::instance().tryFind<PcWalletController>()) {
                    wallet->paneIndex.setValue(backIndex);
                }
            };
        }
        auto* back = new ThrottleButton(std::move(action), new BackArrowIcon(QSizeF(25, 25), Qt::black), this);
        back->setObjectName(QStringLiteral("walletOwnAppbarBack"));
        back->setFixedSize(25, 25);
        m_back = back;
        row->addWidget(back, 0, Qt::AlignVCenter);
    }
    // A centred title has equal stretches on both sides, which share the spare width. In a bar 600
    // wide with the 25 arrow, a title of 75 and one action of 100, 600 - 44 - 25 - 75 - 100 leaves
    // 356, so 178 goes to each side of the title.
    if (options.centerTitle) {
        row->addStretch(1);
    } else {
        row->addSpacing(10);
    }
    m_title = makePlainLabel(options.title, uiFont(17, 700), Qt::black, Qt::AlignLeft | Qt::AlignVCenter, this);
    m_title->setObjectName(QStringLiteral("walletOwnAppbarTitle"));
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    for (QWidget* action : options.actions) {
        if (action) {
            action->setParent(this);
            row->addWidget(action, 0, Qt::AlignVCenter);
        }
    }
}

QVBoxLayout* whitePageColumn(QWidget* page, const QString& name, int width, QMargins margins, int spacing)
{
    page->setObjectName(name);
    page->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the white off the child widgets, so name has to be usable as a style
    // sheet id.
    page->setStyleSheet(QStringLiteral("#%1 { background: white; }").arg(name));
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(page);
    body->setFixedWidth(width);
    outer->addStretch(1);
    outer->addWidget(body);
    outer->addStretch(1);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    return column;
}

} // namespace app::wallet
