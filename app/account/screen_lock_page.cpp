/*
 * Shows the lock screen and turns typed codes into unlock attempts. The keypad and the keyboard
 * feed one input object; the controller listens to it, hands a code of full length to
 * ScreenLockManager and publishes the outcome through two observables, the lock status and the
 * error flag. The page follows these two: the status chooses between the entry view and the
 * blocked view, and the flag shows the error line. A right code clears the stored lock and leaves
 * the route, while the end of a block arrives through the manager's status channel.
 */
#include "app/account/screen_lock_page.h"
#include "app/core/translation_service.h"

#include "app/account/lock_page_parts.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/lock_keypad.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace app {

namespace {
// Used both to register the page and to recognise it in the navigator. It must stay above the
// registration at the end, since objects of one source file are initialised in the order they are
// defined.
const QString kScreenLockRoute = QStringLiteral("/screen_lock");
} // namespace

ScreenLockController::ScreenLockController()
    : m_input(new PasswordInputController(this))
{
}

void ScreenLockController::onInit()
{
    // The status is read before lockScreen() sets the flag, so its isLock can still be false on
    // opening; the page goes by isLockedInput alone. Opening this page is also what stores the
    // lock, so it is still set after a restart.
    listeningForInput();
    listeningLockStatus();
    ScreenLockManager::instance().lockScreen();
}

void ScreenLockController::onClose()
{
    // Replacing the channel ends this controller's subscription. A running block is not affected:
    // its deadline and release timer belong to the manager.
    ScreenLockManager::instance().dispose();
    if (m_input) {
        m_input->dispose();
    }
}

void ScreenLockController::listeningForInput()
{
    m_input->listen(this, [this](const QString& code) {
        // A change to an empty input leaves the error message standing; the next digit takes it
        // away.
        if (!code.isEmpty()) {
            error.setValue(false);
        }
        if (code.size() == PasswordInputController::passwordLength) {
            // The check may wait for the server, so it runs as a task and the input handler
            // returns without its result.
            framework::startTask(verifyScreenLock(code), QStringLiteral("lock screen code"));
        }
    });
}

void ScreenLockController::listeningLockStatus()
{
    ScreenLockManager& manager = ScreenLockManager::instance();
    // The channel does not repeat earlier values, so a block already running has to be read here;
    // later changes come through the listener.
    status.setValue(manager.getCurrentLockScreenStatus());
    manager.notifications().listen(this, [this](const LockScreenStatus& next) {
        status.setValue(next);
        // Runs when a block ends: the message and the input's error state of the last wrong code
        // are cleared before the entry view is used again.
        if (!next.isLockedInput) {
            error.setValue(false);
            m_input->setCancelErrorState();
        }
    });
}

QCoro::Task<> ScreenLockController::verifyScreenLock(QString code)
{
    // One check at a time. A full code that arrives while another is being checked is dropped, so
    // it is not counted as a further wrong attempt.
    if (m_checking) {
        co_return;
    }
    m_checking = true;
    // The controller can be destroyed while the check waits. The guard is taken before the wait
    // and tested before any member is touched, m_checking included.
    const framework::LifeGuard alive = guard();
    const bool right = co_await ScreenLockManager::instance().validate(code, true);
    if (!alive) {
        co_return;
    }
    m_checking = false;
    if (right) {
        // Clears the stored flag and the error count, so the next lock starts again with two wrong
        // codes that block nothing.
        ScreenLockManager::instance().cancelLockScreen();
        framework::Navigator* nav = framework::Navigator::instance();
        // Goes back only if the lock screen is the current route; otherwise back() would close
        // some other page.
        if (nav && nav->current() && framework::Navigator::routeNamed(*nav->current(), kScreenLockRoute)) {
            nav->back();
        }
        co_return;
    }
    // For a third wrong code the blocked status follows through the channel; the flag stays set
    // beneath the blocked view until the release clears it.
    error.setValue(true);
    m_input->setInputPasswordError();
}

QString ScreenLockController::unlockErrorTip() const
{
    const LockScreenStatus current = status.value();
    if (!current.isLockedInput || !current.lockDuration) {
        return {};
    }
    // This is the full length of the step, not the time left, so the tip does not count down. 30 s
    // is shown in seconds, 60 s as 1 minute and 600 s as 10 minutes; the last step, 86400 s, gives
    // 1440 minutes and takes the text for tomorrow.
    const qint64 seconds = current.lockDuration->count();
    if (seconds < 60) {
        return framework::translateArgs(QStringLiteral("error_retype_s_tip"), {QString::number(seconds)});
    }
    const qint64 minutes = seconds / 60;
    if (minutes > 59) {
        return text("error_retype_tomorrow_tip");
    }
    return framework::translateArgs(QStringLiteral("error_retype_m_tip"), {QString::number(minutes)});
}

void ScreenLockController::onForgetPassword()
{
    // Nothing here lifts the lock; the click just opens another route, and does nothing without a
    // navigator.
    if (framework::Navigator* nav = framework::Navigator::instance()) {
        nav->tryOpen(QStringLiteral("/passwordLockVerifyLogin"), {}, {{QStringLiteral("isUnlocked"), QStringLiteral("1")}});
    }
}

void ScreenLockBinding::dependencies()
{
    framework::Registry::instance().put<ScreenLockController>(std::make_unique<ScreenLockController>());
}

ScreenLockPage::ScreenLockPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("screenLockPage"));
    fillBackground(this, Qt::white);
    setFocusPolicy(Qt::StrongFocus);
    framework::Registry& registry = framework::Registry::instance();
    m_controller = registry.tryFind<ScreenLockController>();
    // The binding normally puts the controller in place; a page built without it registers one
    // itself. Either way the registry owns it, and the page keeps a reference for its own use.
    if (!m_controller) {
        m_controller = &registry.put<ScreenLockController>(std::make_unique<ScreenLockController>());
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_states = new QStackedWidget(this);
    // The stack takes the spare height, which keeps the link added below it at the bottom in both
    // views.
    column->addWidget(m_states, 1);

    m_entry = new QWidget(m_states);
    m_entry->setObjectName(QStringLiteral("screenLockEntry"));
    auto* entry = new QVBoxLayout(m_entry);
    entry->setContentsMargins(0, 0, 0, 0);
    entry->setSpacing(0);
    entry->addStretch(1);
    entry->addWidget(makePlainLabel(text("unlock_use"), uiFont(20, 600), QColor(0xFF312B3E), Qt::AlignCenter, m_entry));
    entry->addSpacing(8);
    entry->addWidget(makePlainLabel(text("input_unlock"), uiFont(13), QColor(0xFF918F99), Qt::AlignCenter, m_entry));
    entry->addSpacing(30);
    auto* dots = new PasswordIndicatorView(m_controller->input(), 8, m_entry);
    dots->setObjectName(QStringLiteral("screenLockDots"));
    dots->setFixedSize(200, 24);
    entry->addWidget(dots, 0, Qt::AlignHCenter);
    entry->addSpacing(12);
    m_errorLine = makePlainLabel(text("error_retype"), uiFont(13, 700), QColor::fromRgba(kLockErrorRed),
                                 Qt::AlignCenter, m_entry);
    m_errorLine->setObjectName(QStringLiteral("screenLockError"));
    // The hidden line keeps its space, so the keypad below does not jump when the message appears
    // or goes.
    auto retain = m_errorLine->sizePolicy();
    retain.setRetainSizeWhenHidden(true);
    m_errorLine->setSizePolicy(retain);
    m_errorLine->setVisible(false);
    entry->addWidget(m_errorLine);
    entry->addSpacing(20);
    auto* keypad = new PasswordInputKeyboard(m_controller->input(), PasswordInputKeyboardType::round, m_entry);
    keypad->setObjectName(QStringLiteral("screenLockKeypad"));
    // The window is wider than a phone: the round keys keep a phone's keypad width.
    keypad->setFixedSize(330, keypad->heightForWidth(330));
    entry->addWidget(keypad, 0, Qt::AlignHCenter);
    entry->addStretch(1);
    m_states->addWidget(m_entry);

    m_blocked = new QWidget(m_states);
    m_blocked->setObjectName(QStringLiteral("screenLockBlocked"));
    auto* blocked = new QVBoxLayout(m_blocked);
    blocked->addStretch(1);
    blocked->addWidget(makePlainLabel(text("im_disabled"), uiFont(28, 600), QColor(0xFF312B3E), Qt::AlignCenter,
                                      m_blocked));
    blocked->addSpacing(8);
    m_blockedTip = makePlainLabel(QString(), uiFont(13), QColor(0xFF918F99), Qt::AlignCenter, m_blocked);
    m_blockedTip->setObjectName(QStringLiteral("screenLockBlockedTip"));
    blocked->addWidget(m_blockedTip);
    blocked->addStretch(1);
    m_states->addWidget(m_blocked);

    auto* forgetLabel = makePlainLabel(text("forget_password_lock"), uiFont(13, 700), QColor::fromRgba(kLockAccent),
                                       Qt::AlignCenter);
    forgetLabel->setContentsMargins(15, 15, 15, 15);
    // A child of the page and not of the stack, so the link can also be used while entry is
    // blocked.
    auto* forget = new ThrottleButton([] { ScreenLockController::onForgetPassword(); }, forgetLabel, this);
    forget->setObjectName(QStringLiteral("screenLockForget"));
    m_forget = forget;
    column->addWidget(forget, 0, Qt::AlignHCenter);
    column->addSpacing(12);

    // The current status is shown by hand first, so a page opened during a block starts on the
    // blocked view instead of waiting for a change.
    showStatus(m_controller->status.value());
    m_controller->status.listen(this, [this](const LockScreenStatus& status) { showStatus(status); });
    m_controller->error.listen(this, [this](const bool& shown) { m_errorLine->setVisible(shown); });
}

bool ScreenLockPage::showsBlocked() const { return m_states->currentWidget() == m_blocked; }

void ScreenLockPage::showStatus(const LockScreenStatus& status)
{
    if (status.isLockedInput) {
        // The tip is worked out from the controller's own status, not from the argument, so the
        // controller has to hold the new status by the time this runs.
        m_blockedTip->setText(m_controller ? m_controller->unlockErrorTip() : QString());
        m_states->setCurrentWidget(m_blocked);
    } else {
        m_states->setCurrentWidget(m_entry);
    }
}

void ScreenLockPage::keyPressEvent(QKeyEvent* event)
{
    // The keyboard's back keys do not leave the lock screen; digits type into it.
    const QString typed = event->text();
    // Digits are ignored during a block; otherwise a full code typed on the keyboard would be
    // checked and counted although the keypad is hidden.
    if (typed.size() == 1 && typed.front().isDigit() && m_controller && !showsBlocked()) {
        m_controller->input()->addInput(typed);
    } else if (event->key() == Qt::Key_Backspace && m_controller) {
        // Deletion goes through the same addInput() as digits, with "X" as its marker.
        m_controller->input()->addInput(QStringLiteral("X"));
    }
    // Accepted whether or not the key was used, so it does not travel on to a parent widget.
    event->accept();
}

// Accepting the mouse events keeps clicks beside the controls from being passed to a parent
// widget.
void ScreenLockPage::mousePressEvent(QMouseEvent* event) { event->accept(); }
void ScreenLockPage::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void ScreenLockPage::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

bool ScreenLockPage::event(QEvent* event)
{
    // Swipes and pans end here instead of reaching a page below.
    if (event->type() == QEvent::Gesture || event->type() == QEvent::NativeGesture ||
        event->type() == QEvent::Wheel) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

namespace {
// The constant exists for its initialiser, which registers the route while the program's static
// objects are set up. Each call of the factory makes a new page without a parent, which the caller
// has to take over.
const bool kScreenLockPageRegistered = PageSources::registerPage(
    kScreenLockRoute,
    {[]() -> QWidget* { return new ScreenLockPage; }, std::make_shared<ScreenLockBinding>()});
} // namespace

} // namespace app
