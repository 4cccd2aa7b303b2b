#include "app/ui_kit/lock_keypad.h"

#include "app/ui_kit/ui_callback.h"
#include "app/ui_kit/ui_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace app {

namespace {

constexpr int kKeyHeight = 48;
constexpr QRgb kErrorColor = 0xFFFA5151;
constexpr QRgb kKeypadAccent = 0xFF6715FF;
const QString kClearKey = QStringLiteral("X");

int typedCount(const PasswordInputController* controller)
{
    return controller ? static_cast<int>(controller->firstPassword().size()) : 0;
}

bool hasError(const PasswordInputController* controller) { return controller && controller->isError(); }

// Press feedback and a click that counts only when released over the key.
bool releasedOnKey(QWidget* key, QMouseEvent* event)
{
    return event->button() == Qt::LeftButton && key->rect().contains(event->position().toPoint());
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

PasswordInputController::PasswordInputController(QObject* parent)
    : QObject(parent)
{
}

void PasswordInputController::addInput(const QString& key)
{
    if (m_disposed) {
        return;
    }
    if (key == kClearKey) {
        if (m_firstPassword.isEmpty()) {
            return;
        }
        // The whole entry goes, not only the last digit.
        m_firstPassword.clear();
    } else {
        m_isError = false;
        if (m_firstPassword.size() >= passwordLength) {
            return;
        }
        m_firstPassword.append(key);
    }
    publish();
}

void PasswordInputController::clearText() { addInput(kClearKey); }

void PasswordInputController::setInputPasswordError()
{
    m_firstPassword.clear();
    m_isError = true;
    publish();
}

void PasswordInputController::setCancelErrorState()
{
    m_firstPassword.clear();
    m_isError = false;
    publish();
}

void PasswordInputController::dispose()
{
    m_disposed = true;
    disconnect(this, &PasswordInputController::textPublished, nullptr, nullptr);
}

QMetaObject::Connection PasswordInputController::listen(const QObject* context,
                                                        std::function<void(const QString&)> listener)
{
    if (m_disposed || !listener) {
        return {};
    }
    if (m_latest) {
        listener(*m_latest);
    }
    return connect(this, &PasswordInputController::textPublished, context,
                   [listener = std::move(listener)](const QString& text) { listener(text); });
}

void PasswordInputController::publish()
{
    if (m_disposed) {
        return;
    }
    m_latest = m_firstPassword;
    emit textPublished(m_firstPassword);
}

// ---------------------------------------------------------------------------------------------------------

KeypadKey::KeypadKey(QString label, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
    // The label is painted: the accessibility bus reads it here.
    setAccessibleName(m_label);
}

void KeypadKey::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    update();
}

void KeypadKey::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressed && releasedOnKey(this, event);
    m_pressed = false;
    update();
    if (click && m_onTap) {
        runUiCallback(m_onTap);
    }
}

KeyboardKey::KeyboardKey(QString label, int width, std::function<void()> onTap, QWidget* parent)
    : KeypadKey(std::move(label), std::move(onTap), parent)
{
    setFixedSize(width, kKeyHeight);
}

QColor KeyboardKey::keyColor() const
{
    if (m_pressed) {
        return QColor::fromRgba(kKeypadAccent);
    }
    return m_label == kClearKey ? QColor(Qt::black) : QColor::fromRgba(0xFF646465);
}

void KeyboardKey::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(keyColor());
    painter.drawRoundedRect(rect(), 4, 4);
    painter.setPen(Qt::white);
    painter.setFont(uiFont(22));
    painter.drawText(rect(), Qt::AlignCenter, m_label);
}

RoundKeyboardKey::RoundKeyboardKey(QString label, int width, std::function<void()> onTap, QWidget* parent)
    : KeypadKey(std::move(label), std::move(onTap), parent)
{
    setFixedSize(width, width);
}

void RoundKeyboardKey::paintEvent(QPaintEvent*)
{
    const QColor grey = QColor::fromRgba(0xFF585859);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_pressed ? QColor(Qt::white) : grey);
    painter.drawEllipse(QRectF(rect()));
    painter.setPen(m_pressed ? grey : QColor(Qt::white));
    painter.setFont(uiFont(21));
    painter.drawText(rect(), Qt::AlignCenter, m_label);
}

// ---------------------------------------------------------------------------------------------------------

PasswordInputKeyboard::PasswordInputKeyboard(PasswordInputController* controller, PasswordInputKeyboardType type,
                                             QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_type(type)
{
    layoutKeys();
}

const QStringList& PasswordInputKeyboard::labels()
{
    static const QStringList keys = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "", "0", "X"};
    return keys;
}

int PasswordInputKeyboard::spacingFor(PasswordInputKeyboardType type)
{
    return type == PasswordInputKeyboardType::round ? 16 : 10;
}

int PasswordInputKeyboard::keyWidthFor(int availableWidth, PasswordInputKeyboardType type)
{
    const int s = spacingFor(type);
    return std::max(0, static_cast<int>(std::floor((availableWidth - 2.0 * s) / 3.0)));
}

QWidget* PasswordInputKeyboard::keyFor(const QString& label) const
{
    const qsizetype index = labels().indexOf(label);
    return index < 0 || label.isEmpty() ? nullptr : m_keys.at(static_cast<size_t>(index));
}

int PasswordInputKeyboard::rowHeight(int keyWidth) const
{
    return m_type == PasswordInputKeyboardType::round ? keyWidth : kKeyHeight;
}

int PasswordInputKeyboard::heightForWidth(int width) const
{
    const int s = spacingFor(m_type);
    return 4 * rowHeight(keyWidthFor(width, m_type)) + 3 * s;
}

QSize PasswordInputKeyboard::sizeHint() const { return {300, heightForWidth(300)}; }

void PasswordInputKeyboard::resizeEvent(QResizeEvent*) { layoutKeys(); }

void PasswordInputKeyboard::layoutKeys()
{
    const int w = keyWidthFor(width(), m_type);
    if (w == m_keyWidth && !m_keys.empty()) {
        return;
    }
    // Keys are made for their width, so a new width makes new keys.
    for (QWidget* key : m_keys) {
        delete key;
    }
    m_keys.clear();
    m_keyWidth = w;
    const int s = spacingFor(m_type);
    const int h = rowHeight(w);
    const QStringList& keys = labels();
    for (int i = 0; i < keys.size(); ++i) {
        const QString label = keys.at(i);
        QWidget* key = nullptr;
        if (!label.isEmpty()) {
            auto onTap = [this, label] {
                if (m_controller) {
                    m_controller->addInput(label);
                }
            };
            if (m_type == PasswordInputKeyboardType::round) {
                key = new RoundKeyboardKey(label, w, onTap, this);
            } else {
                key = new KeyboardKey(label, w, onTap, this);
            }
            key->move((i % 3) * (w + s), (i / 3) * (h + s));
            key->show();
        }
        m_keys.push_back(key);
    }
}

// ---------------------------------------------------------------------------------------------------------

PasswordIndicatorView::PasswordIndicatorView(PasswordInputController* controller, qreal radius, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_radius(radius)
{
    if (controller) {
        controller->listen(this, [this](const QString&) { update(); });
    }
}

QSize PasswordIndicatorView::sizeHint() const { return {160, 16}; }

QRectF PasswordIndicatorView::dotRect(int index) const
{
    constexpr qreal dot = 16;
    const qreal gap = std::max<qreal>(0, (width() - 4 * dot) / 3);
    return {index * (dot + gap), (height() - dot) / 2, dot, dot};
}

QColor PasswordIndicatorView::fillColor(int index) const
{
    if (hasError(m_controller)) {
        return QColor::fromRgba(kErrorColor);
    }
    QColor color = QColor::fromRgba(kKeypadAccent);
    if (index >= typedCount(m_controller)) {
        color.setAlphaF(0.3f);
    }
    return color;
}

QColor PasswordIndicatorView::borderColor(int) const
{
    return hasError(m_controller) ? QColor::fromRgba(kErrorColor) : QColor(Qt::white);
}

void PasswordIndicatorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < PasswordInputController::passwordLength; ++i) {
        const QRectF r = dotRect(i).adjusted(1, 1, -1, -1); // the 2-wide border lies inside the dot
        painter.setPen(QPen(borderColor(i), 2));
        painter.setBrush(fillColor(i));
        painter.drawRoundedRect(r, m_radius - 1, m_radius - 1);
    }
}

// ---------------------------------------------------------------------------------------------------------

PasswordTextView::PasswordTextView(PasswordInputController* controller, PasswordTextViewStyle style,
                                   QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_style(std::move(style))
{
    if (controller) {
        controller->listen(this, [this](const QString&) { update(); });
    }
}

QSize PasswordTextView::sizeHint() const { return {4 * 70, 50}; }

QRectF PasswordTextView::boxRect(int index) const
{
    constexpr qreal box = 50;
    constexpr qreal slot = box + 20;
    const qreal left = (width() - 4 * slot) / 2;
    return {left + index * slot + 10, (height() - box) / 2, box, box};
}

QColor PasswordTextView::boxBorderColor(int index) const
{
    if (hasError(m_controller)) {
        return m_style.errorColor;
    }
    return index == typedCount(m_controller) ? m_style.nextBorderColor : m_style.borderColor;
}

QString PasswordTextView::boxMark(int index) const
{
    if (index >= typedCount(m_controller)) {
        return {};
    }
    return m_style.obscure ? QStringLiteral("✱") : m_controller->firstPassword().mid(index, 1);
}

void PasswordTextView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < PasswordInputController::passwordLength; ++i) {
        const QRectF r = boxRect(i).adjusted(1.5, 1.5, -1.5, -1.5);
        painter.setPen(QPen(boxBorderColor(i), 3));
        painter.setBrush(m_style.fillColor);
        painter.drawRoundedRect(r, m_style.radius, m_style.radius);
        const QString mark = boxMark(i);
        if (!mark.isEmpty()) {
            painter.setPen(m_style.markColor);
            painter.setFont(m_style.markFont);
            painter.drawText(boxRect(i), Qt::AlignCenter, mark);
        }
    }
}

} // namespace app
