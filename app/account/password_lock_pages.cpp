/*
 * Provides the pages around the lock code: the offer to create one, the check of the present code,
 * the settings, and the login password check for a forgotten code. The pages are registered
 * without bindings, so each constructor finds or creates its own controller. Controllers hold
 * observable values that the pages listen to, and server requests run as coroutines that change
 * stored data only after a reply. Typing a new code is left to "/passwordLockInput": the offer,
 * the settings and the login check open it with a different tag each, and the last one adds the
 * accepted login password.
 */
#include "app/account/password_lock_pages.h"
#include "app/core/translation_service.h"

#include "app/account/lock_page_parts.h"
#include "app/account/password_lock_input.h"
#include "app/account/screen_lock_manager.h"
#include "app/core/im_event_bus.h"
#include "app/messaging/messaging_events.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/ui_kit/commen_text_filed.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/lock_keypad.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/picker_sheet.h"
#include "app/ui_kit/settings_rows.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QVariantMap>

namespace app {

namespace {

// Without a navigator the call does nothing. The result of tryOpen is dropped, as no caller here
// depends on whether the route opened.
void openRoute(const QString& name, const QMap<QString, QString>& parameters, const QVariant& arguments = {})
{
    if (framework::Navigator* nav = framework::Navigator::instance()) {
        nav->tryOpen(name, arguments, parameters);
    }
}

// A controller that is already registered is used again with its present state; otherwise the
// registry takes ownership of a new one and the page only borrows the pointer.
template <typename T> T* findOrPut()
{
    framework::Registry& registry = framework::Registry::instance();
    if (T* found = registry.tryFind<T>()) {
        return found;
    }
    return &registry.put<T>(std::make_unique<T>());
}

// The keypad works on the input object passed in, which must be the same one the page's boxes
// show, or typed digits would not appear there.
QWidget* blackKeypad(PasswordInputController* input, QWidget* parent)
{
    auto* band = new QWidget(parent);
    band->setObjectName(QStringLiteral("lockKeypadBand"));
    fillBackground(band, Qt::black);
    auto* layout = new QVBoxLayout(band);
    layout->setContentsMargins(10, 10, 10, 10);
    auto* keypad = new PasswordInputKeyboard(input, PasswordInputKeyboardType::normal, band);
    keypad->setObjectName(QStringLiteral("lockKeypad"));
    layout->addWidget(keypad);
    return band;
}

MyButtonOptions wideButton(qreal height)
{
    MyButtonOptions options;
    options.width = kFillWidth;
    options.height = height;
    return options;
}

} // namespace

// ----- open -----

void PasswordLockOpenController::onOpenPasswordLock()
{
    // The tag "open" makes the entry page go on to "openSecond", whose request creates the lock.
    openRoute(QStringLiteral("/passwordLockInput"),
              PasswordLockInputPageTypeUtil::parameters(PasswordLockInputPageType::open));
}

PasswordLockOpenPage::PasswordLockOpenPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("passwordLockOpenPage"));
    // Only the registration matters here: the button calls a static method, so no pointer is kept.
    findOrPut<PasswordLockOpenController>();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* frame = new LockPageFrame(text("password_lock"), this);
    column->addWidget(frame);
    QVBoxLayout* panel = frame->panelLayout();
    panel->addSpacing(24);
    panel->addWidget(lockPicture(QStringLiteral("logo_lock"), QSize(120, 120), frame->panel()));
    panel->addSpacing(24);
    panel->addWidget(makePlainLabel(text("password_lock"), uiFont(24, 700), QColor(0xFF312B3E), Qt::AlignCenter,
                                    frame->panel()));
    panel->addSpacing(12);
    auto* tip = makePlainLabel(text("password_lock_open_tip"), uiFont(14), QColor(0xFF918F99), Qt::AlignCenter,
                               frame->panel());
    tip->setWordWrap(true);
    tip->setContentsMargins(36, 0, 36, 0);
    panel->addWidget(tip);
    panel->addStretch(1);
    auto* use = new MyButton([] { PasswordLockOpenController::onOpenPasswordLock(); }, text("use_password_lock"),
                             wideButton(57), frame->panel());
    use->setObjectName(QStringLiteral("usePasswordLock"));
    auto* buttonRow = new QVBoxLayout;
    buttonRow->setContentsMargins(25, 0, 25, 36);
    buttonRow->addWidget(use);
    panel->addLayout(buttonRow);
}

// ----- verify -----

PasswordLockVerifyController::PasswordLockVerifyController()
    : m_input(new PasswordInputController(this))
{
}

void PasswordLockVerifyController::onInit()
{
    m_input->listen(this, [this](const QString& code) {
        // Shorter codes are ignored, so the check starts by itself with the last digit and needs
        // no confirm button.
        if (code.size() == PasswordInputController::passwordLength) {
            framework::startTask(verifyPassword(code), QStringLiteral("lock code check"));
        }
    });
}

void PasswordLockVerifyController::onClose()
{
    if (m_input) {
        m_input->dispose();
    }
}

// Takes the code by value, since the listener's reference does not last across the wait.
QCoro::Task<> PasswordLockVerifyController::verifyPassword(QString code)
{
    const framework::LifeGuard alive = guard();
    const bool right = co_await ScreenLockManager::instance().validate(code);
    // The page may be closed while the check runs; the guard keeps the lines below from using a
    // destroyed controller.
    if (!alive) {
        co_return;
    }
    if (!right) {
        // A wrong code only marks the input, and the page stays open for another try.
        m_input->setInputPasswordError();
        co_return;
    }
    framework::Navigator* nav = framework::Navigator::instance();
    if (!nav || nav->depth() == 0) {
        co_return;
    }
    const framework::Registry::RouteId first = nav->routeAt(0)->id;
    // Removes everything above the first route, this page included: main, verify becomes main,
    // settings. Going back from the settings thus does not ask for the code again.
    nav->openAndRemoveUntil(QStringLiteral("/passwordLockSetting"),
                            [first](const framework::Route& route) { return route.id == first; });
}

void PasswordLockVerifyController::onForgetPassword()
{
    // The "0" makes the login check choose the reset step, which ends on the settings page; "1"
    // would choose the variant that returns through the lock screen.
    openRoute(QStringLiteral("/passwordLockVerifyLogin"), {{QStringLiteral("isUnlocked"), QStringLiteral("0")}});
}

PasswordLockVerifyPage::PasswordLockVerifyPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("passwordLockVerifyPage"));
    m_controller = findOrPut<PasswordLockVerifyController>();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* frame = new LockPageFrame(text("password_lock"), this);
    column->addWidget(frame);
    QVBoxLayout* panel = frame->panelLayout();
    panel->addWidget(lockPicture(QStringLiteral("ic_lock_background"), QSize(96, 96), frame->panel()));
    panel->addSpacing(16);
    panel->addWidget(makePlainLabel(text("input_password_lock"), uiFont(20, 700), QColor(0xFF312B3E),
                                    Qt::AlignCenter, frame->panel()));
    panel->addSpacing(8);
    auto* tip = makePlainLabel(text("input_password_lock_manage"), uiFont(14), QColor(0xFF918F99), Qt::AlignCenter,
                               frame->panel());
    tip->setWordWrap(true);
    panel->addWidget(tip);
    panel->addSpacing(24);
    PasswordTextViewStyle style;
    style.errorColor = QColor::fromRgba(kLockErrorRed);
    auto* boxes = new PasswordTextView(m_controller->input(), style, frame->panel());
    boxes->setObjectName(QStringLiteral("lockVerifyBoxes"));
    panel->addWidget(boxes, 0, Qt::AlignHCenter);
    panel->addStretch(1);
    auto* forgetLabel = makePlainLabel(text("forget_password_lock"), uiFont(13, 600), QColor::fromRgba(kLockAccent),
                                       Qt::AlignCenter);
    forgetLabel->setContentsMargins(16, 6, 16, 6);
    forgetLabel->setStyleSheet(QStringLiteral("QLabel { border: 1px solid #6715FF; border-radius: 14px; }"));
    // The callback is static and captures nothing, so it does not depend on the controller's
    // lifetime.
    auto* forget = new ThrottleButton([] { PasswordLockVerifyController::onForgetPassword(); }, forgetLabel,
                                      frame->panel());
    forget->setObjectName(QStringLiteral("lockVerifyForget"));
    panel->addWidget(forget, 0, Qt::AlignHCenter);
    panel->addSpacing(16);
    panel->addWidget(blackKeypad(m_controller->input(), frame->panel()));
}

// ----- settings -----

namespace {
// The order must match PasswordLockSettingController::values(), as a position in one list is used
// in the other. The key names contain a 1, but the number shown comes from the argument, so the
// same key gives one and five minutes. The texts are fetched when the controller is made and keep
// the language of that moment.
QStringList autoLockLabels()
{
    return {text("block_up"), framework::translateArgs(QStringLiteral("leave_1_min"), {QStringLiteral("1")}),
            framework::translateArgs(QStringLiteral("leave_1_min"), {QStringLiteral("5")}),
            framework::translateArgs(QStringLiteral("leave_1_hour"), {QStringLiteral("1")}),
            framework::translateArgs(QStringLiteral("leave_1_hour"), {QStringLiteral("5")})};
}
} // namespace

PasswordLockSettingController::PasswordLockSettingController()
    : m_labels(autoLockLabels())
{
}

PasswordLockSettingController::PasswordLockSettingController(RepositoryImpl& repository)
    : BaseController(repository)
    , m_labels(autoLockLabels())
{
}

const std::vector<int>& PasswordLockSettingController::values()
{
    // Apart from the first entry these are seconds: 60 and 300 stand beside one and five minutes,
    // 3600 and 18000 beside one and five hours. The -1 belongs to "block_up". Adding an entry
    // means adding a label at the same position.
    static const std::vector<int> list{-1, 60, 300, 3600, 18000};
    return list;
}

void PasswordLockSettingController::onInit()
{
    BaseController::onInit();
    handleAutoLockTime();
}

void PasswordLockSettingController::handleAutoLockTime()
{
    const qint64 stored = UserData::instance().screenLockTime();
    const auto& list = values();
    const auto found = std::find(list.begin(), list.end(), stored);
    // A stored 3600 selects position 3. A value outside the list, such as the 0 written when the
    // lock is closed, shows the first entry; the stored value itself is not changed by this.
    selectedIndex.setValue(found == list.end() ? 0 : static_cast<int>(found - list.begin()));
}

QCoro::Task<> PasswordLockSettingController::onChangeLockDuration(int index)
{
    // The position comes from the picker and is checked before it is used as an index.
    if (index < 0 || index >= static_cast<int>(values().size())) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    const int value = values()[static_cast<std::size_t>(index)];
    // The server gets the present lock code and the seconds as text: position 1 sends "60".
    auto request = repository().screenLockUpdateTime(UserData::instance().screenLockCode(), QString::number(value));
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> reply = co_await std::move(call);
    // On a missing reply the selection has not moved yet, so the row still shows the delay that is
    // in force and nothing has to be rolled back.
    if (!alive || !reply) {
        co_return;
    }
    UserData::instance().setScreenLockTime(value);
    // Set last, because the page's listener rewrites the row's text from this value.
    selectedIndex.setValue(index);
}

// Opens the entry without asking for the old code here; the change request later takes it from the
// stored user data.
void PasswordLockSettingController::onChangePasswordLock()
{
    openRoute(QStringLiteral("/passwordLockInput"),
              PasswordLockInputPageTypeUtil::parameters(PasswordLockInputPageType::change));
}

QCoro::Task<> PasswordLockSettingController::requestCloseScreenLock()
{
    const framework::LifeGuard alive = guard();
    // The stored code goes with the request, so it is removed only after the reply.
    auto request = repository().screenLockClose(UserData::instance().screenLockCode());
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive || !reply) {
        co_return;
    }
    // Time and code are both cleared before the event fires, so a handler that looks at them finds
    // the lock switched off.
    UserData::instance().setScreenLockTime(0);
    PreferencesStore::instance().remove(QString::fromLatin1(prefs::kScreenLockCode));
    IMEventBus::instance().fire(ChangeScreenLockEvent{});
    framework::Navigator* nav = framework::Navigator::instance();
    // The user may have left during the request. Going back is done only while the settings are on
    // top, otherwise it would close some other page.
    if (nav && nav->currentName() == QLatin1String("/passwordLockSetting")) {
        nav->back();
    }
}

PasswordLockSettingPage::PasswordLockSettingPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("passwordLockSettingPage"));
    m_controller = findOrPut<PasswordLockSettingController>();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* frame = new LockPageFrame(text("password_lock"), this);
    column->addWidget(frame);
    QVBoxLayout* panel = frame->panelLayout();
    panel->addWidget(lockPicture(QStringLiteral("ic_lock_background"), QSize(96, 96), frame->panel()));
    panel->addSpacing(12);
    auto* tip = makePlainLabel(text("password_lock_setting_tip"), uiFont(14, 700), QColor(0xFF312B3E),
                               Qt::AlignCenter, frame->panel());
    tip->setWordWrap(true);
    panel->addWidget(tip);
    panel->addSpacing(24);
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(18, 0, 18, 0);
    rows->setSpacing(10);
    CommonSettingsItemOptions change;
    change.iconLeft = QStringLiteral("ic_password");
    change.isShowLeftIcon = true;
    change.isShowRightArrow = true;
    change.onItemTap = [] { PasswordLockSettingController::onChangePasswordLock(); };
    auto* changeRow = new CommonSettingsItem(text("change_password_lock"), change, frame->panel());
    changeRow->setObjectName(QStringLiteral("changePasswordLockRow"));
    rows->addWidget(changeRow);
    CommonSettingsItemOptions autoLock;
    autoLock.iconLeft = QStringLiteral("ic_password");
    autoLock.isShowLeftIcon = true;
    autoLock.isShowRightTip = true;
    // Gives the row its first text; later changes arrive through the listener at the end of the
    // constructor.
    autoLock.rightTipValue = autoLockTip();
    autoLock.onItemTap = [this] { onSelectAutoLockDuration(); };
    m_autoLock = new CommonSettingsItem(text("auto_lock"), autoLock, frame->panel());
    m_autoLock->setObjectName(QStringLiteral("autoLockRow"));
    rows->addWidget(m_autoLock);
    auto* note = makePlainLabel(text("auto_lock_tip"), uiFont(12), QColor(0xFF918F99), Qt::AlignLeft, frame->panel());
    note->setWordWrap(true);
    note->setContentsMargins(12, 10, 12, 10);
    note->setStyleSheet(QStringLiteral("QLabel { background: #F7F7FC; border-radius: 8px; }"));
    rows->addWidget(note);
    panel->addLayout(rows);
    panel->addStretch(1);
    MyButtonOptions closeOptions = wideButton(57);
    closeOptions.backgroundColor = QColor(0xFFF7F7FC);
    closeOptions.textColor = QColor::fromRgba(kLockErrorRed);
    closeOptions.textStyle = uiFont(16, 700);
    auto* close = new MyButton([this] { onClosePasswordLock(); }, text("close_password_lock"), closeOptions,
                               frame->panel());
    close->setObjectName(QStringLiteral("closePasswordLock"));
    auto* buttonRow = new QVBoxLayout;
    buttonRow->setContentsMargins(25, 0, 25, 36);
    buttonRow->addWidget(close);
    panel->addLayout(buttonRow);
    m_controller->selectedIndex.listen(this, [this](const int&) {
        // The label is looked up at each change and the cast may give null, in which case the row
        // is left alone.
        if (auto* tipLabel = qobject_cast<QLabel*>(m_autoLock->rightTip())) {
            tipLabel->setText(autoLockTip());
        }
    });
    followLoading(this, *m_controller);
}

QString PasswordLockSettingPage::autoLockTip() const
{
    // The controller is held by QPointer and can vanish before the page, so a missing one gives an
    // empty text, as does a position outside the labels.
    if (!m_controller) {
        return {};
    }
    const int index = m_controller->selectedIndex.value();
    return index >= 0 && index < m_controller->labels().size() ? m_controller->labels().at(index) : QString();
}

void PasswordLockSettingPage::onSelectAutoLockDuration()
{
    QPointer<PasswordLockSettingController> controller = m_controller;
    if (!controller) {
        return;
    }
    // The picker opens on the current entry and answers with a position, which
    // onChangeLockDuration turns into seconds. The callback holds a QPointer and not the page, so
    // a choice made after the controller is gone does nothing.
    showCupertinoPickerBottomSheet(
        controller->selectedIndex.value(),
        [controller](int index) {
            if (controller) {
                framework::startTask(controller->onChangeLockDuration(index), QStringLiteral("auto-lock delay"));
            }
        },
        controller->labels(), text("auto_lock"));
}

void PasswordLockSettingPage::onClosePasswordLock()
{
    QPointer<PasswordLockSettingController> controller = m_controller;
    // The request runs only from the confirming callback. The dialog is dismissed first, so it no
    // longer covers the page when the request ends and the page is left.
    showMyPopUp(text("close"), text("cancel"), QString(), text("close_password_lock_tip"), [controller] {
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismiss();
        }
        if (controller) {
            framework::startTask(controller->requestCloseScreenLock(), QStringLiteral("lock switch-off"));
        }
    });
}

// ----- login password -----

PasswordLockVerifyLoginController::PasswordLockVerifyLoginController() = default;

PasswordLockVerifyLoginController::PasswordLockVerifyLoginController(RepositoryImpl& repository)
    : BaseController(repository)
{
}

void PasswordLockVerifyLoginController::onInit()
{
    BaseController::onInit();
    if (framework::Navigator* nav = framework::Navigator::instance(); nav && nav->current()) {
        // Only the exact text "1" counts; a missing parameter or any other text means the ordinary
        // reset.
        isUnlocked = nav->current()->parameters.value(QStringLiteral("isUnlocked")) == QLatin1String("1");
    }
}

void PasswordLockVerifyLoginController::textChanged(const QString& value)
{
    text.setValue(value);
    // An empty value leaves the error standing, so emptying the field after a refusal does not
    // hide the message. The next typed character does.
    if (!value.isEmpty()) {
        error.setValue(false);
    }
    // Three characters keep the button off, four switch it on.
    enabled.setValue(value.size() > 3);
}

QCoro::Task<> PasswordLockVerifyLoginController::requestVerifyLoginPassword()
{
    // Repeats the button's condition, so a call from elsewhere cannot send a short password, and a
    // second tap during a request is dropped.
    if (!enabled.value() || m_busy) {
        co_return;
    }
    m_busy = true;
    const framework::LifeGuard alive = guard();
    // Copied before the wait, because the field can be edited meanwhile. The password handed to
    // the next page is therefore exactly the one the server accepted.
    const QString password = text.value();
    auto request = repository().checkLoginPassword(password);
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive) {
        co_return;
    }
    m_busy = false;
    // No reply is not a refusal: the typed text stays in the field and the error line is not
    // shown.
    if (!reply) {
        co_return;
    }
    // The type is asked before the lookup, so a reply whose data is a list, a text or null has no
    // verdict.
    const auto verdict = reply->data.is_object() ? reply->data.find("is_verify") : reply->data.end();
    // Only a JSON true passes. A missing field, false, the text "true" or the number 1 all lead to
    // the error path.
    if (reply->data.is_object() && verdict != reply->data.end() && verdict->is_boolean() && verdict->get<bool>()) {
        toInputLockCodePage(password);
        co_return;
    }
    // The order matters: the field is emptied, then the controller's own value and button state
    // follow even if the field reports no change, and the error is raised last. The cleared
    // password also switches the button off.
    emit clearField();
    textChanged(QString());
    error.setValue(true);
}

void PasswordLockVerifyLoginController::toInputLockCodePage(const QString& password)
{
    const PasswordLockInputPageType type =
        isUnlocked ? PasswordLockInputPageType::unlockedReset : PasswordLockInputPageType::reset;
    // The password travels in the arguments, not in the parameters that hold the tag; the entry
    // page keeps it for the reset request, which needs it beside the new code.
    openRoute(QStringLiteral("/passwordLockInput"), PasswordLockInputPageTypeUtil::parameters(type),
              QVariantMap{{QStringLiteral("loginPassword"), password}});
}

PasswordLockVerifyLoginPage::PasswordLockVerifyLoginPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("passwordLockVerifyLoginPage"));
    m_controller = findOrPut<PasswordLockVerifyLoginController>();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* frame = new LockPageFrame(text("input_login_password"), this);
    column->addWidget(frame);
    QVBoxLayout* panel = frame->panelLayout();
    panel->addWidget(lockPicture(QStringLiteral("ic_lock_background"), QSize(96, 96), frame->panel()));
    panel->addSpacing(16);
    panel->addWidget(
        makePlainLabel(text("login_pwd"), uiFont(20, 700), QColor(0xFF312B3E), Qt::AlignCenter, frame->panel()));
    panel->addSpacing(8);
    auto* tip =
        makePlainLabel(text("input_manage_lock"), uiFont(14), QColor(0xFF918F99), Qt::AlignCenter, frame->panel());
    tip->setWordWrap(true);
    panel->addWidget(tip);
    panel->addSpacing(24);
    auto* fieldRow = new QVBoxLayout;
    fieldRow->setContentsMargins(18, 0, 18, 0);
    CommenTextFiledOptions options;
    options.labelText = text("password");
    options.hintText = text("login_pwd");
    options.obscure = true;
    // The row's own margins hold the field.
    options.sideMargin = 0;
    QPointer<PasswordLockVerifyLoginController> controller = m_controller;
    // The field's callback reaches the controller through a QPointer, so text changes after the
    // controller is gone are ignored.
    options.onChanged = [controller](const QString& value) {
        if (controller) {
            controller->textChanged(value);
        }
    };
    m_field = new CommenTextFiled(options, frame->panel());
    fieldRow->addWidget(m_field);
    m_errorLine = makePlainLabel(text("login_password_error_retype"), uiFont(14), QColor::fromRgba(kLockErrorRed),
                                 Qt::AlignLeft, frame->panel());
    m_errorLine->setObjectName(QStringLiteral("loginPasswordError"));
    m_errorLine->setVisible(false);
    fieldRow->addWidget(m_errorLine);
    panel->addLayout(fieldRow);
    panel->addStretch(1);
    // This widget keeps the button's place at the bottom of the panel while buildButton swaps the
    // button inside it.
    m_buttonSlot = new QWidget(frame->panel());
    auto* slotLayout = new QVBoxLayout(m_buttonSlot);
    slotLayout->setContentsMargins(18, 0, 18, 36);
    panel->addWidget(m_buttonSlot);
    buildButton(false);
    // Each report of the enabled value makes a new button, because the state is passed in the
    // options at construction.
    m_controller->enabled.listen(this, [this](const bool& on) { buildButton(on); });
    m_controller->error.listen(this, [this](const bool& on) { m_errorLine->setVisible(on); });
    // The controller does not know the input widget; it asks for the clearing by signal, and the
    // page carries it out.
    connect(m_controller, &PasswordLockVerifyLoginController::clearField, this, [this] { m_field->field()->clear(); });
    followLoading(this, *m_controller);
}

void PasswordLockVerifyLoginPage::buildButton(bool enabled)
{
    if (m_sure) {
        // Hiding takes the old button out of the layout at once, so two never show together.
        // Deletion waits for the event loop, since this call may come from inside the old button's
        // own tap handler.
        m_sure->hide();
        m_sure->deleteLater();
    }
    MyButtonOptions options = wideButton(33.33);
    options.enabled = enabled;
    QPointer<PasswordLockVerifyLoginController> controller = m_controller;
    m_sure = new MyButton(
        [controller] {
            // Asks the live value again at the tap rather than trusting the state the button was
            // built with.
            if (controller && controller->enabled.value()) {
                framework::startTask(controller->requestVerifyLoginPassword(), QStringLiteral("login password check"));
            }
        },
        text("sure"), options, m_buttonSlot);
    m_sure->setObjectName(QStringLiteral("loginPasswordSure"));
    m_buttonSlot->layout()->addWidget(m_sure);
}

namespace {
// The empty second member means no binding runs before the page, which is why the page
// constructors call findOrPut themselves.
template <typename Page> PageSources::PageSource source()
{
    return {[]() -> QWidget* { return new Page; }, {}};
}
// These constants exist for their initializers, which register the routes during static
// initialization, before any page can be opened by name.
const bool kOpen = PageSources::registerPage(QStringLiteral("/passwordLockOpen"), source<PasswordLockOpenPage>());
const bool kVerify = PageSources::registerPage(QStringLiteral("/passwordLockVerify"), source<PasswordLockVerifyPage>());
const bool kSetting =
    PageSources::registerPage(QStringLiteral("/passwordLockSetting"), source<PasswordLockSettingPage>());
const bool kVerifyLogin =
    PageSources::registerPage(QStringLiteral("/passwordLockVerifyLogin"), source<PasswordLockVerifyLoginPage>());
} // namespace

} // namespace app
