/*
 * Builds the widgets that account forms share and keeps them in step with observables. Labels and
 * buttons listen to an observable and repaint or change text in place, while the password slot and
 * RebuiltForm replace their whole content. In RebuiltForm a watched change queues one build, which
 * runs the caller's builder and puts the new form in the slot. The object names ending in "Box"
 * that addAccountCodeBoxes sets are what carries the keyboard focus from the old form to the new
 * one.
 */
#include "app/account/account_form_parts.h"

#include "app/core/app_theme.h"
#include "app/core/translation_service.h"
#include "app/service/user_data.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/ui_text.h"
#include "framework/translations.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

namespace {

// The cover follows its page's size.
class LoadingCover final : public QWidget {
public:
    explicit LoadingCover(QWidget* page)
        : QWidget(page)
    {
        setObjectName(QStringLiteral("loadingCover"));
        // The cover sits in no layout, so the page's resize events are its only way to follow the
        // size. The page is also its parent and deletes it.
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The page already has its new size when the resize event arrives, so its rect can be
        // copied straight away.
        if (watched == parent() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        }
        // False passes the event on, so the page still handles its own resize.
        return false;
    }
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        // The top byte is alpha: 0x66 of 0xFF dims the page by 40 percent, and 0xCC below makes
        // the box 80 percent black. fromRgba is needed because the plain QRgb constructor of
        // QColor drops alpha.
        painter.fillRect(rect(), QColor::fromRgba(0x66000000));
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(width() / 2.0 - 40, height() / 2.0 - 40, 80, 80);
        QPainterPath path;
        path.addRoundedRect(box, 12, 12);
        painter.fillPath(path, QColor::fromRgba(0xCC000000));
        painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree and negative spans run clockwise. The arc starts at
        // the top and covers 270 degrees, leaving the upper left quarter open. Insets of 24 on the
        // 80 wide box give a circle 32 across.
        painter.drawArc(box.adjusted(24, 24, -24, -24), 90 * 16, -270 * 16);
    }
};

// Moves the focus into a field when its box is pressed.
class PressFocus final : public QObject {
public:
    // The box owns the filter, so callers create it with new and keep no pointer.
    PressFocus(QWidget* box, QLineEdit* field)
        : QObject(box)
        , m_field(field)
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        // The field pointer turns null if the field is destroyed before the box, and presses then
        // pass through. A handled press is consumed, so the box itself does not see it.
        if (event->type() == QEvent::MouseButtonPress && m_field) {
            ImFocnsNodeManager::requestFocus(m_field);
            return true;
        }
        return false;
    }

private:
    QPointer<QLineEdit> m_field;
};

} // namespace

// The preference is read at each call, so a colour copied from the result does not follow a later
// theme change.
const ThemeRecord& accountFormTheme() { return themeForPreference(UserData::instance().theme()); }

void dropFormKeyboardFocus()
{
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
}

QWidget* sidePadded(QWidget* child, int side)
{
    // The box is returned without a parent and owns the child through its layout. The caller has
    // to place it.
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(side, 0, side, 0);
    layout->addWidget(child);
    return box;
}

QLabel* errorLine(const framework::Rx<QString>& error, QWidget* parent)
{
    auto* label = makePlainLabel(error.value(), uiFont(12, 600), QColor(Qt::red), Qt::AlignLeft | Qt::AlignVCenter,
                                 parent);
    label->setWordWrap(true);
    // Text and visibility come from the current value first, so the line is right before any
    // change is reported.
    label->setVisible(!error.value().isEmpty());
    error.listen(label, [label](const QString& value) {
        label->setText(value);
        label->setVisible(!value.isEmpty());
    });
    return label;
}

QLabel* keyText(const char* key, const QFont& font, const QColor& color, QWidget* parent)
{
    // The key is kept as a QString because the lambda translates it again on each language change,
    // perhaps long after the caller's pointer is gone.
    const QString name = QString::fromLatin1(key);
    auto* label = makePlainLabel(framework::translate(name), font, color, Qt::AlignLeft | Qt::AlignVCenter, parent);
    label->setWordWrap(true);
    QObject::connect(&framework::Translations::instance(), &framework::Translations::localeChanged, label,
                     [label, name] { label->setText(framework::translate(name)); });
    return label;
}

// Both observables are kept by reference and must outlive the button. A change in either one only
// asks for a repaint, since the text and colours are worked out while painting.
SendCodeButton::SendCodeButton(const framework::Rx<int>& count, const framework::Rx<QString>& label, int idleCount,
                               std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_count(count)
    , m_label(label)
    , m_idle(idleCount)
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("sendCodeButton"));
    setFixedSize(105, 44);
    setCursor(Qt::PointingHandCursor);
    count.listen(this, [this](const int&) { update(); });
    label.listen(this, [this](const QString&) { update(); });
}

// With an idle count of 60, the values 60 and 0 leave the button ready, while 59 counts and shows
// "59s".
bool SendCodeButton::counting() const { return m_count.value() != 0 && m_count.value() != m_idle; }

QString SendCodeButton::shownText() const
{
    return counting() ? QString::number(m_count.value()) + QLatin1Char('s') : m_label.value();
}

void SendCodeButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The tap counts on release and only inside the button, so sliding off before letting go
    // cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && !counting() && m_onTap) {
        m_onTap();
    }
}

void SendCodeButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    const bool busy = counting();
    painter.fillPath(path, busy ? QColor(0xFFF7F7FC) : QColor(0xFF6715FF));
    QFont font = uiFont(16, 700);
    // The first family is tried first, and the family uiFont chose stays as the fallback.
    font.setFamilies({QStringLiteral("PINFGANGBOLD"), font.family()});
    painter.setFont(font);
    painter.setPen(busy ? themeForPreference(UserData::instance().theme()).dividerColor : QColor(Qt::white));
    painter.drawText(rect(), Qt::AlignCenter, shownText());
}

PasswordBoxSlot::PasswordBoxSlot(const framework::Rx<bool>& hidden, TextInput& input, std::function<void()> onEye,
                                 PwdInputBoxOptions options, QWidget* parent)
    : QWidget(parent)
    , m_hidden(hidden)
    , m_input(input)
    , m_onEye(std::move(onEye))
    , m_options(std::move(options))
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    build();
    hidden.listen(this, [this](const bool&) { build(); });
}

// Replaces the password box with one made for the current hidden flag. The input, eye handler and
// options stay in the slot because each later build needs them again.
void PasswordBoxSlot::build()
{
    // Focus is read before the old box is hidden, since hiding a focused widget takes its focus
    // away. On the first build there is no box yet.
    const bool hadFocus = m_box && m_box->textField()->field()->hasFocus();
    if (m_box) {
        m_box->hide();
        // The flag may change from a tap handled inside the old box, so deletion waits until
        // control is back in the event loop. Hiding it keeps it from taking layout space
        // meanwhile.
        m_box->deleteLater();
    }
    m_box = new PwdInputBoxNew(m_hidden.value(), m_input, m_onEye, m_options);
    if (auto* box = m_box->findChild<QWidget*>(QStringLiteral("passwordBox"))) {
        new PressFocus(box, m_box->textField()->field());
    }
    m_layout->addWidget(m_box);
    if (hadFocus) {
        // The new box is created without a parent, so the field joins this window only once it is
        // in the layout. Focus therefore comes last.
        m_box->textField()->field()->setFocus();
    }
}

QWidget* loadingCoverFor(BaseController& controller, QWidget* page)
{
    auto* cover = new LoadingCover(page);
    cover->hide();
    controller.pageState().listen(cover, [cover](const PageState& state) {
        // The filter reports only later resizes, so the geometry is also set here for a page that
        // had its size before the cover existed. Raising puts the cover above siblings added
        // since.
        cover->setGeometry(cover->parentWidget()->rect());
        cover->setVisible(state == PageState::LOADING);
        cover->raise();
    });
    return cover;
}

void focusOnPress(InputBoxWidget* box)
{
    if (box && box->box()) {
        new PressFocus(box->box(), box->formField()->field());
    }
}

// The inputs are dereferenced unchecked: codeInput must be set, and so must phoneInput or
// emailInput, whichever phone selects. The other one may stay null.
void addAccountCodeBoxes(QVBoxLayout* column, AccountCodeBoxes boxes, QWidget* form)
{
    constexpr qreal kBoxHeight = 53.33;
    if (boxes.phone) {
        auto* phone = new PhoneInputBox(*boxes.phoneInput, std::move(boxes.phoneValidator), std::move(boxes.onArea),
                                        boxes.areaCode, text("login_phone_tips"), kBoxHeight, form);
        phone->setObjectName(QStringLiteral("phoneBox"));
        column->addWidget(phone);
    } else {
        CommonInputBoxOptions options;
        options.icon = QStringLiteral("br_login_email");
        options.hintText = text("login_email_tips");
        // This is a plain bool read at build time, so the clear button follows the text only when
        // the form is built again.
        options.showClear = boxes.emailHasText;
        options.validator = std::move(boxes.emailValidator);
        options.height = kBoxHeight;
        auto* email = new ZavezozorCommonInputBox(*boxes.emailInput, options, form);
        email->setObjectName(QStringLiteral("emailBox"));
        column->addWidget(email);
    }
    column->addSpacing(12);

    boxes.code.hintText = text("register_validator_code");
    boxes.code.height = kBoxHeight;
    auto* codeBox = new ZavezozorCodeInputBox(*boxes.codeInput, std::move(boxes.code), form);
    codeBox->setObjectName(QStringLiteral("codeBox"));
    column->addWidget(codeBox);
}

namespace {

// The name of the box ("...Box") holding the focus inside within, empty when none does.
QString focusedBoxName(const QWidget* within)
{
    QWidget* focused = within ? within->focusWidget() : nullptr;
    if (!focused || !within->isAncestorOf(focused)) {
        return {};
    }
    // The walk starts at the focused widget and goes outwards, so the innermost name ending in
    // "Box" wins.
    for (const QWidget* walk = focused; walk && walk != within; walk = walk->parentWidget()) {
        if (walk->objectName().endsWith(QLatin1String("Box"))) {
            return walk->objectName();
        }
    }
    return {};
}

// In the new form, the field of the box of that name takes the focus back with its cursor at the end.
void refocusBox(QWidget* form, const QString& boxName)
{
    if (boxName.isEmpty() || !form) {
        return;
    }
    // A box absent from the new form leaves the focus alone. After a switch from phone to e-mail,
    // "codeBox" is found again but "phoneBox" is not.
    if (QWidget* box = form->findChild<QWidget*>(boxName)) {
        if (auto* field = box->findChild<QLineEdit*>()) {
            field->setFocus();
            field->end(false);
        }
    }
}

} // namespace

// Creates only the empty slot. No form exists until build() is called or a scheduled build runs.
RebuiltForm::RebuiltForm(QString formName, QMargins margins, Builder build, QWidget* parent)
    : QWidget(parent)
    , m_formName(std::move(formName))
    , m_margins(margins)
    , m_build(std::move(build))
    , m_slot(new QVBoxLayout(this))
{
    m_slot->setContentsMargins(0, 0, 0, 0);
    m_slot->setSpacing(0);
}

void RebuiltForm::watch(std::initializer_list<framework::RxNotifier*> notifiers)
{
    for (framework::RxNotifier* notifier : notifiers) {
        connect(notifier, &framework::RxNotifier::changed, this, &RebuiltForm::scheduleBuild);
    }
}

QWidget* RebuiltForm::part(const QString& name) const
{
    // The result belongs to the current form, so look it up again after a build instead of storing
    // it.
    return m_current ? m_current->findChild<QWidget*>(name) : nullptr;
}

void RebuiltForm::scheduleBuild()
{
    if (m_buildPending) {
        return;
    }
    m_buildPending = true;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before building, so a change made by the builder itself queues another build
        // instead of being lost.
        m_buildPending = false;
        build();
    }, Qt::QueuedConnection);
}

void RebuiltForm::build()
{
    // The name has to be read while the old form is still in place.
    const QString focusedName = focusedBoxName(this);
    clearLayout(m_slot);
    auto* form = new QWidget(this);
    form->setObjectName(m_formName);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(m_margins);
    column->setSpacing(0);
    m_build(form, column);
    m_slot->addWidget(form);
    // Set after the builder returns, so part() called from inside the builder does not search the
    // new form.
    m_current = form;
    refocusBox(form, focusedName);
}

} // namespace app
