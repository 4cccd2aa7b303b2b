/*
 * Carries a desktop sign-in by QR code from the first request to the main page. onReady applies
 * for a temporary channel; its record starts a repeating poll and, once the temporary connection
 * step is over, becomes the visible code. A poll answer with a token leads through authorFinish to
 * completeSignIn, while a refusal or a failed sign-in leads back to a new apply. loginState ties
 * the steps together, since kSigningIn turns away late poll answers. The member coroutines take a
 * life guard before their first wait and check it before they touch members again.
 */
#include "app/account/scanlogin_controller.h"

#include "app/account/scan_login_link.h"
#include "app/account/sign_in_steps.h"
#include "app/core/config.h"
#include "app/core/file_utils.h"
#include "app/service/database/database_tool.h"
#include "app/service/database/sql_names.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/ui_kit/toasts.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "platform/window_manager.h"

#include <QApplication>
#include <QSize>
#include <QSystemTrayIcon>
#include <QWidget>

#include <exception>

namespace app {

namespace {

QString pref(const char* key) { return PreferencesStore::instance().getString(QString::fromLatin1(key)); }

// The poll's answer read into its record; none while nothing was decided.
QCoro::Task<std::optional<RollPolingLoginModel>> pollRequest(const RepositoryImpl& repository, QString channel)
{
    const std::optional<RepositoryImpl::Json> data = co_await repository.rollPolingPcLoginState(std::move(channel));
    if (!data) {
        co_return std::nullopt;
    }
    co_return RollPolingLoginModel::fromJson(*data);
}

QCoro::Task<ScanLoginPCInformationModel> applyRequest(const RepositoryImpl& repository, qint64 userId)
{
    const RepositoryImpl::Json data = co_await repository.getPCTemplateChannelAndUUID(userId);
    co_return ScanLoginPCInformationModel::fromJson(data);
}

// Hides the icons without deleting them. It searches the children of top-level widgets, so an icon
// with no widget above it is not found.
void removeTrayIcons()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        for (QSystemTrayIcon* tray : window->findChildren<QSystemTrayIcon*>()) {
            tray->hide();
        }
    }
}

} // namespace

ScanloginController::ScanloginController() = default;

ScanloginController::ScanloginController(RepositoryImpl& repository)
    : BaseController(repository)
{
}

// Cancels the timers here as well, for a controller that is destroyed without onClose; after
// onClose both ids are 0 and nothing is left to cancel.
ScanloginController::~ScanloginController()
{
    stopPoll();
    if (m_retryTimer) {
        uiTimers().cancel(m_retryTimer);
    }
}

void ScanloginController::onReady()
{
    BaseController::onReady();
    const QString userId = pref(prefs::kUserId);
    // Both an empty id and "0" mean that no account is remembered. The apply request then carries
    // the user id 0.
    if (!userId.isEmpty() && userId != QLatin1String("0")) {
        accountRemembered.setValue(true);
        avatar.setValue(pref(prefs::kFaceUrl));
        nickname.setValue(pref(prefs::kUserName));
        rememberedUserId = userId.toLongLong();
    } else {
        accountRemembered.setValue(false);
        rememberedUserId = 0;
    }
    if (accountRemembered.value()) {
        warmUpLastUsersDatabase();
    }
    // Not awaited, so the page is ready at once and the code follows when the server has answered.
    framework::startTask(getUserTempChannel([](const QString&) {}), QStringLiteral("QR login apply"));
    uiTimers().start(kWindowDelayMs, [] {
        // Read when the timer fires, not when it is set: a user who has signed in by then keeps
        // the window size. The tray icons are hidden in either case.
        if (UserData::instance().token().isEmpty()) {
            if (platform::WindowManager* window = scanLoginWindowManager()) {
                // The minimum comes first so that the new size does not lie below the one in
                // force.
                window->setMinimumSize(QSize(350, 600));
                window->setSize(QSize(350, 600));
            }
        }
        removeTrayIcons();
    }, this);
}

void ScanloginController::onClose()
{
    stopPoll();
    if (m_retryTimer) {
        uiTimers().cancel(m_retryTimer);
        m_retryTimer = 0;
    }
    BaseController::onClose();
}

// Asks for a temporary channel, one request at a time: a call made while one is running only
// stores its callback and returns. A failure sets the retry timer, and a success goes on to show
// the code.
QCoro::Task<> ScanloginController::getUserTempChannel(ErrorCallback callback)
{
    const framework::LifeGuard alive = guard();
    m_applyCallback = callback;
    if (m_applying) {
        co_return;
    }
    m_applying = true;
    // This call takes the place of a waiting retry, which would otherwise send a second request
    // later.
    if (m_retryTimer) {
        uiTimers().cancel(m_retryTimer);
        m_retryTimer = 0;
    }
    CallOptions<ScanLoginPCInformationModel> options;
    // A failure is told once; the retries that follow stay quiet until one succeeds.
    options.showError = !m_applyFailed;
    options.showLoad = false;
    auto call = callDataService<ScanLoginPCInformationModel>(applyRequest(repository(), rememberedUserId), {},
                                                             options);
    const std::optional<ScanLoginPCInformationModel> record = co_await std::move(call);
    if (!alive) {
        co_return;
    }
    // Lowered before the result is looked at, because the retry would otherwise return at the
    // m_applying check.
    m_applying = false;
    if (!record) {
        m_applyFailed = true;
        scheduleApplyRetry();
        co_return;
    }
    m_applyFailed = false;
    co_await getPCTemplateChannelAndUUIDSuccess(*record, std::move(callback));
}

void ScanloginController::scheduleApplyRetry()
{
    if (m_retryTimer) {
        uiTimers().cancel(m_retryTimer);
    }
    m_retryTimer = uiTimers().start(kApplyRetryMs, [this] {
        // The timer has fired, so its id is forgotten before getUserTempChannel could try to
        // cancel it.
        m_retryTimer = 0;
        framework::startTask(getUserTempChannel(m_applyCallback), QStringLiteral("QR login apply"));
    }, this);
}

// Asks again without waiting for the retry timer, which getUserTempChannel cancels. It does
// nothing while a code is ready or a request is running.
void ScanloginController::retryApply()
{
    if (qrReady.value() || m_applying) {
        return;
    }
    framework::startTask(getUserTempChannel(m_applyCallback), QStringLiteral("QR login apply"));
}

QCoro::Task<> ScanloginController::getPCTemplateChannelAndUUIDSuccess(ScanLoginPCInformationModel record,
                                                                      ErrorCallback callback)
{
    const framework::LifeGuard alive = guard();
    m_applyCallback = std::move(callback);
    const QString channel = record.channel.value_or(QString());
    // Polling starts before the connection is opened, so the phone's decision is looked for even
    // while that step is still waiting.
    startPoll(channel);
    // Stays empty when no link is installed; the step is still awaited below and the code is shown
    // after it.
    std::function<QCoro::Task<>()> open;
    if (scanLoginLink().openTemporaryConnection) {
        open = [channel] { return scanLoginLink().openTemporaryConnection(channel); };
    }
    auto opening = awaitSignInStep(std::move(open), "openTemporaryConnection");
    co_await opening;
    if (!alive) {
        co_return;
    }
    // Order matters: the record is in place for getLogin and the text is set before qrReady, so
    // whoever reacts to qrReady finds the new code.
    temporaryLogin = record;
    qrText.setValue(record.qrText());
    qrReady.setValue(true);
}

// Ends the poll of an earlier channel first, so one timer at most is running, and it asks for the
// newest channel.
void ScanloginController::startPoll(const QString& channel)
{
    stopPoll();
    m_pollActive = true;
    m_pollChannel = channel;
    armPoll();
}

void ScanloginController::armPoll()
{
    m_pollTimer = uiTimers().start(kPollMs, [this] {
        m_pollTimer = 0;
        if (!m_pollActive) {
            return;
        }
        // The timer fires once and is set again here, before the request and not after its answer.
        // Polls therefore keep their pace, and a slow answer may overlap the next request.
        armPoll();
        framework::startTask(rollPolingLoginState(m_pollChannel, m_applyCallback), QStringLiteral("QR login poll"));
    }, this);
}

// Stops further requests only. One that is already under way still delivers its answer to
// authorFinish.
void ScanloginController::stopPoll()
{
    m_pollActive = false;
    if (m_pollTimer) {
        uiTimers().cancel(m_pollTimer);
        m_pollTimer = 0;
    }
}

// Makes one poll and passes on a decision. The outer optional is empty when the call failed and
// the inner one while nothing is decided; both leave the matter to the next poll.
QCoro::Task<> ScanloginController::rollPolingLoginState(QString channel, ErrorCallback callback)
{
    const framework::LifeGuard alive = guard();
    CallOptions<std::optional<RollPolingLoginModel>> options;
    options.showLoad = false;
    auto call = callDataService<std::optional<RollPolingLoginModel>>(pollRequest(repository(), std::move(channel)),
                                                                     {}, options);
    const std::optional<std::optional<RollPolingLoginModel>> answer = co_await std::move(call);
    if (!alive || !answer || !*answer) {
        co_return;
    }
    // A decision without a token counts as a refusal.
    const QString token = (*answer)->token.value_or(QString());
    if (!token.isEmpty()) {
        co_await authorFinish(QStringLiteral("agree"), token, std::move(callback));
    } else {
        co_await authorFinish(QStringLiteral("refuse"), QString(), std::move(callback));
    }
}

// Acts on the decision. A refusal applies for a new code and resets the page through cancelLogin;
// an agreement stores the token and fetches the login record. Other results are ignored.
QCoro::Task<> ScanloginController::authorFinish(QString result, QString token, ErrorCallback callback)
{
    const framework::LifeGuard alive = guard();
    if (result == QLatin1String("refuse")) {
        // A refusal that arrives after the sign-in has begun must not undo it.
        if (loginState.value() == kSigningIn) {
            co_return;
        }
        framework::startTask(getUserTempChannel(callback), QStringLiteral("QR login apply"));
        cancelLogin();
        co_return;
    }
    if (result != QLatin1String("agree") || loginState.value() == kSigningIn) {
        co_return;
    }
    UserData& user = UserData::instance();
    user.setToken(token);
    // Set before the wait, so that a second agreement from an overlapping poll is turned away
    // above and the sign-in runs once.
    loginState.setValue(kSigningIn);
    stopPoll();
    CallOptions<LoginModel> options;
    options.showLoad = false;
    auto call = callDataService<LoginModel>(repository().getTokenLoginInfo(token), {}, options);
    const std::optional<LoginModel> record = co_await std::move(call);
    if (!alive) {
        co_return;
    }
    if (!record) {
        abandonSignIn(QStringLiteral("the automatic login failed"), callback);
        co_return;
    }
    co_await completeSignIn(*record, std::move(callback));
}

// Turns the login record into a running session: user data, realtime connection, database, then
// the main page. loginState stays kSigningIn on success, which keeps late poll answers out until
// the controller is removed.
QCoro::Task<> ScanloginController::completeSignIn(LoginModel record, ErrorCallback callback)
{
    const framework::LifeGuard alive = guard();
    UserData& user = UserData::instance();
    user.saveLoginModelData(record, QString());
    runSignInStep(signInSteps().clearConversationList, "clearConversationList");
    // The record's token replaces the one from the poll; a record without a token leaves an empty
    // one.
    user.setToken(record.token.value_or(QString()));
    const std::function<QCoro::Task<>(bool)> realtime = signInSteps().startRealtime;
    std::function<QCoro::Task<>()> startRealtime;
    if (realtime) {
        startRealtime = [realtime] { return realtime(false); };
    }
    co_await awaitSignInStep(std::move(startRealtime), "startRealtime");
    // The controller may have gone during the wait, for instance when the page was closed, so each
    // wait here is followed by this check.
    if (!alive) {
        co_return;
    }
    runScanLoginHook(scanLoginLink().mayNeedToReconnect, "mayNeedToReconnect");
    runSignInStep(signInSteps().resetMessageStore, "resetMessageStore");
    DataBaseTool& database = DataBaseTool::instance();
    co_await database.openDataBase(user.userChannel(), user.userId());
    if (!alive) {
        co_return;
    }
    if (!database.isDataBaseOpen()) {
        // No database for this user (the server's channel name was refused, or the file cannot be opened):
        // this sign-in ends and its token is not kept.
        FileUtils::writeToLogFile(QStringLiteral("QR login: the user's database did not open; sign-in ended"));
        showToastTextCenter(framework::translate(QStringLiteral("login_failed")));
        abandonSignIn(QStringLiteral("the user's database did not open"), callback);
        co_return;
    }
    runScanLoginHook(scanLoginLink().refreshProfile, "refreshProfile");
    // The next turn tells the user's other clients, schedules the main page and lets this controller go.
    uiTimers().start(0, [] {
        runScanLoginHook(scanLoginLink().sendPcLoginMessage, "sendPcLoginMessage");
        uiTimers().start(kMainPageDelayMs, [] {
            if (framework::Navigator* nav = framework::Navigator::instance()) {
                nav->replace(QStringLiteral("/pcmain"));
            }
        });
        framework::Registry::instance().remove<ScanloginController>({}, true);
    });
    framework::startTask(awaitSignInStep(signInSteps().singleLoginMessage, "singleLoginMessage"),
                         QStringLiteral("single login notice"));
}

// Takes the page back to its start and asks for a new code. loginState must leave kSigningIn here,
// or authorFinish would turn away the next agreement as well.
void ScanloginController::abandonSignIn(const QString& error, const ErrorCallback& callback)
{
    UserData::instance().setToken(std::nullopt);
    loginState.setValue(kIdle);
    scanned.setValue(false);
    qrReady.setValue(false);
    if (callback) {
        callback(error);
    }
    framework::startTask(getUserTempChannel(callback), QStringLiteral("QR login apply"));
}

// Reacts to the notice that a phone has scanned the code, which is an "extension" message with the
// text "appScanFinish".
void ScanloginController::receiverMessage(const realtime::Envelope& envelope)
{
    const realtime::Json& payload = envelope.payload;
    // The object test comes first because the lookup by key needs an object. A missing key gives a
    // null value, which equals no text and so ends the method.
    if (!payload.is_object() || payload.value("mType", realtime::Json()) != realtime::Json("extension")) {
        return;
    }
    const realtime::Json text = payload.value("text", realtime::Json());
    if (text != realtime::Json("appScanFinish")) {
        return; // "appAuthorization", the device channel's "exit" notice and anything else change nothing
    }
    // Anyone who saw the code knows the temporary channel: the message only changes the look. The
    // sign-in itself is decided by the server's poll.
    const realtime::Json channel = payload.value("appChannel", realtime::Json());
    const QString appChannel = channel.is_string() ? QString::fromStdString(channel.get<std::string>()) : QString();
    const realtime::Json picture = payload.value("avatar", realtime::Json());
    const QString avatarUrl = picture.is_string() ? QString::fromStdString(picture.get<std::string>()) : QString();
    scanned.setValue(true);
    loginState.setValue(kIdle);
    // An unusable channel name is stored as none, and cancelLogin then reports a failure instead
    // of sending to it.
    authoriserChannel = isSafeChannelName(appChannel) ? std::optional<QString>(appChannel) : std::nullopt;
    // Anything but a web address, such as a file path, becomes an empty avatar.
    const bool web = avatarUrl.startsWith(QLatin1String("https://")) || avatarUrl.startsWith(QLatin1String("http://"));
    avatar.setValue(web ? avatarUrl : QString());
}

// Asks the remembered user's phone to approve this sign-in. It only sends the request and sets the
// waiting state; the answer comes back through the poll. Before a temporary login has arrived,
// channel and uuid are empty.
void ScanloginController::getLogin()
{
    loginState.setValue(kWaitingForPhone);
    const QString channel = temporaryLogin ? temporaryLogin->channel.value_or(QString()) : QString();
    const QString uuid = temporaryLogin ? temporaryLogin->uuid.value_or(QString()) : QString();
    const ScanLoginLink& link = scanLoginLink();
    if (!link.sendAuthorizationRequest) {
        runScanLoginHook({}, "sendAuthorizationRequest");
        return;
    }
    link.sendAuthorizationRequest(pref(prefs::kChannel), channel, uuid, QString::number(rememberedUserId),
                                  framework::translate(QStringLiteral("pc_login_notification_title")),
                                  framework::translate(QStringLiteral("pc_login_notification_body")));
}

// Has three outcomes. While waiting for the phone it just returns to idle and sends nothing; with
// no known authoriser it shows a failure and leaves scanned as it is; otherwise it clears scanned
// and tells the authoriser's channel.
void ScanloginController::cancelLogin()
{
    if (loginState.value() == kWaitingForPhone) {
        loginState.setValue(kIdle);
        return;
    }
    if (!authoriserChannel) {
        showToastTextCenter(framework::translate(QStringLiteral("request_failure")));
        return;
    }
    scanned.setValue(false);
    const ScanLoginLink& link = scanLoginLink();
    if (link.sendCancelLogin) {
        link.sendCancelLogin(*authoriserChannel);
    } else {
        runScanLoginHook({}, "sendCancelLogin");
    }
}

// Forgets the remembered account so that the page falls back to the plain code. An exception on
// the way skips the remaining steps and is logged, not passed on.
QCoro::Task<> ScanloginController::changeAccount()
{
    const framework::LifeGuard alive = guard();
    try {
        UserData::instance().removeLoginData();
        PreferencesStore::instance().clear();
        if (alive) {
            accountRemembered.setValue(false);
        }
        // The clear has emptied the whole preference store, so the language is loaded again after
        // it.
        co_await Config::loadLocalDownloadedLanguage();
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("changeAccount.e----") + QString::fromUtf8(error.what()));
    }
}

// Runs the same hook that completeSignIn calls from its timer, where no controller is at hand.
void ScanloginController::sendPcLoginMessage()
{
    runScanLoginHook(scanLoginLink().sendPcLoginMessage, "sendPcLoginMessage");
}

} // namespace app
