/*
 * Takes a new lock code in two passes and sends the repeated code to the server. The route's tag
 * picks a row of one table, and that row decides the title, whether a first code is compared and
 * whether a login password travels along. The binding registers a controller under the tag, and
 * the page then finds it by the same tag, so it must run before the page is built. Keypad and
 * boxes share the controller's input object, whose listener passes each full code to
 * handleInputPassword. A first page opens its repeat page with the code as argument; a repeat page
 * starts the request and navigates on a reply.
 */
#include "app/account/password_lock_input.h"
#include "app/core/translation_service.h"

#include "app/account/lock_page_parts.h"
#include "app/account/screen_lock_manager.h"
#include "app/core/common_dialog.h"
#include "app/core/im_event_bus.h"
#include "app/messaging/messaging_events.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/lock_keypad.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_text.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QVariantMap>

#include <array>

namespace app {

namespace {

using Type = PasswordLockInputPageType;

// One row holds all that differs between the steps, so a new step needs an enumerator, a row at
// the same position and a case in handleInputPassword.
struct TypeRow {
    Type type;
    // Compared with the route's "tag" parameter, and written there by parameters(), so both
    // directions use the same text.
    const char* tag;
    bool repeat;
    bool loginPassword;
    const char* title;
    // Used by toString alone. It equals the tag except for the empty type, whose tag starts with a
    // control character that should not show up in printed text.
    const char* name;
};

// In enumeration order; the empty type has a tag no page passes.
constexpr std::array<TypeRow, 9> kTypes{{
    {Type::open, "open", false, false, "create_password_lock", "open"},
    {Type::openSecond, "openSecond", true, false, "second_input_password_lock", "openSecond"},
    {Type::change, "change", false, false, "input_new_password_lock", "change"},
    {Type::changeSecond, "changeSecond", true, false, "second_input_password_lock", "changeSecond"},
    {Type::reset, "reset", false, true, "input_new_password_lock", "reset"},
    {Type::resetSecond, "resetSecond", true, true, "second_input_password_lock", "resetSecond"},
    {Type::unlockedReset, "unlockedReset", false, true, "input_new_password_lock", "unlockedReset"},
    {Type::unlockedResetSecond, "unlockedResetSecond", true, true, "second_input_password_lock", "unlockedResetSecond"},
    {Type::empty, "\x01empty", false, false, "password_lock", "empty"},
}};

// The enumerator's value is the index: changeSecond is 3 and gives the fourth row. Reordering the
// enumeration or the table alone would silently hand out another step's title and flags.
const TypeRow& rowOf(Type type) { return kTypes[static_cast<std::size_t>(type)]; }

// First and repeat pages share this route; just the "tag" parameter tells them apart.
const QString kRoute = QStringLiteral("/passwordLockInput");
const QString kSettingRoute = QStringLiteral("/passwordLockSetting");
const QString kLockRoute = QStringLiteral("/screen_lock");

} // namespace

Type PasswordLockInputPageTypeUtil::getTypeByName(const QString& name)
{
    // The whole tag must match, so "open" does not also catch "openSecond". A missing parameter
    // arrives as an empty string, matches no row and ends as Type::empty.
    for (const TypeRow& row : kTypes) {
        if (name == QLatin1String(row.tag)) {
            return row.type;
        }
    }
    return Type::empty;
}

QString PasswordLockInputPageTypeUtil::tag(Type type) { return QString::fromLatin1(rowOf(type).tag); }
bool PasswordLockInputPageTypeUtil::isRepeat(Type type) { return rowOf(type).repeat; }
bool PasswordLockInputPageTypeUtil::carriesLoginPassword(Type type) { return rowOf(type).loginPassword; }
QString PasswordLockInputPageTypeUtil::titleKey(Type type) { return QString::fromLatin1(rowOf(type).title); }
QMap<QString, QString> PasswordLockInputPageTypeUtil::parameters(Type type)
{
    return {{QStringLiteral("tag"), tag(type)}};
}
QString PasswordLockInputPageTypeUtil::toString(Type type)
{
    return QStringLiteral("PasswordLockInputPageType.") + QString::fromLatin1(rowOf(type).name);
}

EmptyLockInputTypeError::EmptyLockInputTypeError()
    : std::runtime_error("密码锁输入页面类型不能为空")
{
}

namespace {
// Runs in the constructors' initializer lists, so an unknown tag throws before the controller
// exists and nothing gets registered for it.
Type checkedType(const QString& tag)
{
    const Type type = PasswordLockInputPageTypeUtil::getTypeByName(tag);
    if (type == Type::empty) {
        throw EmptyLockInputTypeError();
    }
    return type;
}
} // namespace

PasswordLockInputController::PasswordLockInputController(const QString& tag)
    : m_pageType(checkedType(tag))
    , m_input(new PasswordInputController(this))
{
    // The id is taken while this page's route is current, because opening the repeat page changes
    // the current route. It later tells whether the arguments belong to this page and whether the
    // user has come back to it. Without a navigator it stays 0.
    if (framework::Navigator* nav = framework::Navigator::instance(); nav && nav->current()) {
        m_routeId = nav->current()->id;
    }
}

PasswordLockInputController::PasswordLockInputController(const QString& tag, RepositoryImpl& repository)
    : BaseController(repository)
    , m_pageType(checkedType(tag))
    , m_input(new PasswordInputController(this))
{
    if (framework::Navigator* nav = framework::Navigator::instance(); nav && nav->current()) {
        m_routeId = nav->current()->id;
    }
}

PasswordLockInputController::~PasswordLockInputController() = default;

QString PasswordLockInputController::pageTypeString() const
{
    return framework::translate(PasswordLockInputPageTypeUtil::titleKey(m_pageType));
}

void PasswordLockInputController::onInit()
{
    BaseController::onInit();
    // Listener and arguments are both set up within this one call, so the first code is in place
    // before any digit can reach the comparison.
    listeningForInput();
    handleArguments();
    if (framework::Navigator* nav = framework::Navigator::instance()) {
        // Back on this first page from its repeat page: the digits start again.
        connect(nav, &framework::Navigator::routeChanged, this, [this] {
            framework::Navigator* current = framework::Navigator::instance();
            // With this page as route 7 and its repeat page as 8, opening the repeat makes 8
            // current and nothing happens; going back makes 7 current and clears the digits. The
            // flag keeps other route changes, such as the page's own arrival, from wiping the
            // input.
            if (m_awaitingRepeat && current && current->current() && current->current()->id == m_routeId) {
                m_awaitingRepeat = false;
                if (m_input) {
                    m_input->clearText();
                }
            }
        });
    }
}

void PasswordLockInputController::onClose()
{
    // The input object is a child held by QPointer, so it may already be gone here.
    if (m_input) {
        m_input->dispose();
    }
    BaseController::onClose();
}

void PasswordLockInputController::handleArguments()
{
    framework::Navigator* nav = framework::Navigator::instance();
    // When another route is current, its arguments are not ours and must not be read as codes.
    if (!nav || !nav->current() || nav->current()->id != m_routeId) {
        return;
    }
    const QVariant arguments = nav->current()->arguments;
    // Anything but a map leaves both optionals empty. A repeat page then refuses every code, and a
    // reset shows its parameter toast instead of sending a request.
    if (arguments.typeId() != QMetaType::QVariantMap) {
        return;
    }
    const QVariantMap map = arguments.toMap();
    if (PasswordLockInputPageTypeUtil::isRepeat(m_pageType) && map.contains(QStringLiteral("firstPassword"))) {
        m_firstPassword = map.value(QStringLiteral("firstPassword")).toString();
    }
    // The first reset page needs the password as well, although it sends no request: toSecondPage
    // hands it on to the repeat page.
    if (PasswordLockInputPageTypeUtil::carriesLoginPassword(m_pageType) &&
        map.contains(QStringLiteral("loginPassword"))) {
        m_loginPassword = map.value(QStringLiteral("loginPassword")).toString();
    }
}

void PasswordLockInputController::listeningForInput()
{
    m_input->listen(this, [this](const QString& code) {
        // An empty code leaves the mismatch line as it is, so emptying the boxes after an error
        // does not hide the message; the next digit does. This has to come before the length
        // check, since a mismatch found below sets the flag to true again.
        if (!code.isEmpty()) {
            notSame.setValue(false);
        }
        if (code.size() == PasswordInputController::passwordLength) {
            handleInputPassword(code);
        }
    });
}

void PasswordLockInputController::handleInputPassword(const QString& code)
{
    // On a repeat page the comparison comes before the switch, so no request starts with a code
    // that differs from the first. A missing first code counts as a mismatch.
    if (PasswordLockInputPageTypeUtil::isRepeat(m_pageType)) {
        if (!m_firstPassword || !ScreenLockManager::sameCode(*m_firstPassword, code)) {
            m_input->setInputPasswordError();
            notSame.setValue(true);
            return;
        }
    }
    // First pages move on to their partner, repeat pages start a request. Both reset kinds share
    // one request and part ways only in the navigation after it.
    switch (m_pageType) {
    case Type::open:
        toSecondPage(Type::openSecond, code);
        break;
    case Type::change:
        toSecondPage(Type::changeSecond, code);
        break;
    case Type::reset:
        toSecondPage(Type::resetSecond, code);
        break;
    case Type::unlockedReset:
        toSecondPage(Type::unlockedResetSecond, code);
        break;
    case Type::openSecond:
        framework::startTask(requestVerifyOpenPassword(code), QStringLiteral("lock code create"));
        break;
    case Type::changeSecond:
        framework::startTask(requestVerifyChangePassword(code), QStringLiteral("lock code change"));
        break;
    case Type::resetSecond:
    case Type::unlockedResetSecond:
        framework::startTask(requestVerifyResetPassword(code), QStringLiteral("lock code reset"));
        break;
    // Not reached, because checkedType refuses this type; the case keeps the switch complete.
    case Type::empty:
        break;
    }
}

void PasswordLockInputController::toSecondPage(Type second, const QString& code)
{
    QVariantMap arguments{{QStringLiteral("firstPassword"), code}};
    // The type asked is the one being opened: resetSecond takes the password along, openSecond and
    // changeSecond get the first code only.
    if (PasswordLockInputPageTypeUtil::carriesLoginPassword(second) && m_loginPassword) {
        arguments.insert(QStringLiteral("loginPassword"), *m_loginPassword);
    }
    if (framework::Navigator* nav = framework::Navigator::instance()) {
        // The flag takes the result of the opening, so a refused route does not arm the clearing
        // in onInit.
        m_awaitingRepeat = nav->tryOpen(kRoute, arguments, PasswordLockInputPageTypeUtil::parameters(second));
    }
}

// The code is taken by value because the coroutine outlives the listener call whose reference it
// came from. The busy flag drops a second full code that arrives while a request is running.
QCoro::Task<> PasswordLockInputController::requestVerifyOpenPassword(QString code)
{
    if (m_busy) {
        co_return;
    }
    m_busy = true;
    const framework::LifeGuard alive = guard();
    auto request = repository().screenLockCreate(code);
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> reply = co_await std::move(call);
    // The controller may have been destroyed during the wait, so the guard is asked before any
    // member is touched, the busy flag included.
    if (!alive) {
        co_return;
    }
    m_busy = false;
    // Without a reply nothing is stored and the page stays, and with the flag already cleared the
    // code can be entered again.
    if (!reply) {
        co_return;
    }
    UserData& user = UserData::instance();
    // A new lock starts with 300 seconds, the five-minute entry in the settings page's list. Time
    // and code are stored before the event fires, so a handler that reads them finds the new
    // values.
    user.setScreenLockTime(300);
    user.setScreenLockCode(code);
    IMEventBus::instance().fire(ChangeScreenLockEvent{});
    toScreenLockSetting();
}

QCoro::Task<> PasswordLockInputController::requestVerifyChangePassword(QString code)
{
    if (m_busy) {
        co_return;
    }
    m_busy = true;
    const framework::LifeGuard alive = guard();
    // The request carries the new code and the stored old one, so the stored code must not be
    // overwritten until the reply is there.
    auto request = repository().screenLockUpdate(code, UserData::instance().screenLockCode());
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive) {
        co_return;
    }
    m_busy = false;
    if (!reply) {
        co_return;
    }
    UserData::instance().setScreenLockCode(code);
    backToSetting();
    CommonDialog::instance().showSuccessToast(text("update_success"));
}

QCoro::Task<> PasswordLockInputController::requestVerifyResetPassword(QString code)
{
    // Checked before the busy flag is set, so this early return cannot leave the controller
    // blocked.
    if (!m_loginPassword) {
        showToastTextCenter(text("request_param_error"));
        co_return;
    }
    if (m_busy) {
        co_return;
    }
    m_busy = true;
    const framework::LifeGuard alive = guard();
    const Type type = m_pageType;
    auto request = repository().screenLockUpdateReset(*m_loginPassword, code);
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive) {
        co_return;
    }
    m_busy = false;
    if (!reply) {
        co_return;
    }
    UserData::instance().setScreenLockCode(code);
    // A reset begun with isUnlocked set goes back through the lock route; the other kind ends on
    // the settings page, as a newly created lock does.
    if (type == Type::unlockedResetSecond) {
        backToCancelLockPage();
    } else {
        toScreenLockSetting();
    }
    CommonDialog::instance().showSuccessToast(text("update_success"));
}

void PasswordLockInputController::toScreenLockSetting()
{
    framework::Navigator* nav = framework::Navigator::instance();
    if (!nav || nav->depth() == 0) {
        return;
    }
    // Everything above the first route of the stack goes: the settings sit directly on the main page.
    const framework::Registry::RouteId first = nav->routeAt(0)->id;
    // Example: main, verify, login check, first entry, repeat becomes main, settings. Back from
    // the settings then leads to the main page and not into a finished entry step.
    nav->openAndRemoveUntil(kSettingRoute, [first](const framework::Route& route) { return route.id == first; });
}

void PasswordLockInputController::backToSetting()
{
    if (framework::Navigator* nav = framework::Navigator::instance()) {
        // The settings page already lies below both entry pages, so it is uncovered rather than
        // opened a second time.
        nav->backUntil([](const framework::Route& route) {
            return framework::Navigator::routeNamed(route, kSettingRoute);
        });
    }
}

void PasswordLockInputController::backToCancelLockPage()
{
    if (framework::Navigator* nav = framework::Navigator::instance()) {
        nav->backThrough(kLockRoute);
    }
}

// Reads the tag from the current route, so that route must already be in place. Registering under
// the tag lets the controllers of a first page and its repeat page exist side by side.
void PasswordLockInputBinding::dependencies()
{
    framework::Navigator* nav = framework::Navigator::instance();
    const QString tag = nav && nav->current() ? nav->current()->parameters.value(QStringLiteral("tag")) : QString();
    framework::Registry::instance().put<PasswordLockInputController>(std::make_unique<PasswordLockInputController>(tag),
                                                                    tag);
}

PasswordLockInputPage::PasswordLockInputPage(const QString& tag, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("passwordLockInputPage"));
    m_controller = framework::Registry::instance().tryFind<PasswordLockInputController>(tag);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* frame = new LockPageFrame(text("password_lock"), this);
    column->addWidget(frame);
    // Without a registered controller the page stays an empty frame, and the later code can use
    // the controller unchecked.
    if (!m_controller) {
        return;
    }
    QVBoxLayout* panel = frame->panelLayout();
    panel->addWidget(lockPicture(QStringLiteral("ic_lock_background"), QSize(96, 96), frame->panel()));
    panel->addSpacing(16);
    m_title = makePlainLabel(m_controller->pageTypeString(), uiFont(24, 700), QColor(0xFF312B3E), Qt::AlignCenter,
                             frame->panel());
    m_title->setObjectName(QStringLiteral("lockInputTitle"));
    panel->addWidget(m_title);
    panel->addSpacing(8);
    auto* tip = makePlainLabel(text("input_password_lock_tip"), uiFont(14), QColor(0xFF918F99), Qt::AlignCenter,
                               frame->panel());
    tip->setWordWrap(true);
    panel->addWidget(tip);
    panel->addSpacing(24);
    PasswordTextViewStyle style;
    style.errorColor = QColor::fromRgba(kLockErrorRed);
    auto* boxes = new PasswordTextView(m_controller->input(), style, frame->panel());
    boxes->setObjectName(QStringLiteral("lockInputBoxes"));
    panel->addWidget(boxes, 0, Qt::AlignHCenter);
    panel->addSpacing(12);
    m_notSame = makePlainLabel(text("password_lock_not_same"), uiFont(14), QColor::fromRgba(kLockErrorRed),
                               Qt::AlignCenter, frame->panel());
    m_notSame->setObjectName(QStringLiteral("lockInputNotSame"));
    m_notSame->setVisible(false);
    panel->addWidget(m_notSame);
    panel->addStretch(1);
    auto* keypadBand = new QWidget(frame->panel());
    keypadBand->setObjectName(QStringLiteral("lockKeypadBand"));
    fillBackground(keypadBand, Qt::black);
    auto* bandLayout = new QVBoxLayout(keypadBand);
    bandLayout->setContentsMargins(10, 10, 10, 10);
    auto* keypad = new PasswordInputKeyboard(m_controller->input(), PasswordInputKeyboardType::normal, keypadBand);
    keypad->setObjectName(QStringLiteral("lockKeypad"));
    bandLayout->addWidget(keypad);
    panel->addWidget(keypadBand);
    // The line starts hidden and follows the flag from here on; listening with the page as context
    // ties the callback to the page.
    m_controller->notSame.listen(this, [this](const bool& shown) { m_notSame->setVisible(shown); });
    followLoading(this, *m_controller);
}

namespace {
// Runs during static initialization. It needs kRoute, which is initialized earlier because it
// stands above in the same source file; keep that order.
const bool kPasswordLockInputRegistered = PageSources::registerPage(
    kRoute, {[]() -> QWidget* {
                 framework::Navigator* nav = framework::Navigator::instance();
                 const QString tag =
                     nav && nav->current() ? nav->current()->parameters.value(QStringLiteral("tag")) : QString();
                 return new PasswordLockInputPage(tag);
             },
             std::make_shared<PasswordLockInputBinding>()});
} // namespace

} // namespace app
