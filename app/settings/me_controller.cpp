/*
 * Holds the observable state behind the settings home and carries out its actions: opening
 * sub-pages, signing out, deleting the account, switching the real-time line and sharing the QR
 * card as a picture. Stored preferences are the source of most displayed values; onReady and the
 * event subscriptions made in onInit copy them into observables that the pages listen to. Server
 * calls run as detached coroutine tasks holding a QPointer or a LifeGuard, because the controller
 * can go away while a reply is pending. The line switch and the QR share use one loading box id,
 * m_loadingBox, so starting either takes down the box of the other.
 */
#include "app/settings/settings_controllers.h"

#include "app/conversation/chat_new_controller.h"
#include "app/core/console_log.h"
#include "app/core/file_utils.h"
#include "app/core/translation_service.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/pub_service.h"
#include "app/service/call_settings.h"
#include "app/service/files/file_manager.h"
#include "app/service/files/network_tool.h"
#include "app/service/http/repository_impl.h"
#include "app/service/local_files.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/records/chat_message.h"
#include "app/service/user_data.h"
#include "app/settings/profile_controllers.h"
#include "app/settings/switch_line_controller.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/line_dialog.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/qr_card.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/nested_navigation.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <chrono>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// The line change waits this long after the reset before it reports.
constexpr int kLineSettleMs = 2000;
// The pane id of the desktop personal information pane's own navigator.
constexpr char kQrCardFileName[] = "二维码名片";

// The static is built on first use, so setDefaultServices can assign through the returned
// reference at any point of start-up.
MeController::Services& installedMeServices()
{
    static MeController::Services services;
    return services;
}

QString preference(const char* key) { return PreferencesStore::instance().getString(QString::fromLatin1(key)); }

// The timer is tied to the context object, so the navigation is dropped if that object is
// destroyed first. The route is captured by value because the callers pass temporaries.
void openLater(QObject* context, const QString& route)
{
    // Never inside the tap: the page opens once the event that asked for it has been handled.
    QTimer::singleShot(0, context, [route] {
        if (framework::Navigator* navigator = framework::Navigator::instance()) {
            navigator->tryOpen(route);
        }
    });
}

// An id of 0 stands for no box. The id is taken by reference and cleared here, which makes a
// second call for the same box do nothing.
void dismissLoadingBox(quint64& id)
{
    if (id != 0) {
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismissId(id);
        }
        // Cleared even when there is no overlay host, so a stale id is not used against a later
        // host.
        id = 0;
    }
}

// The QR card hands itself to the settings home through this registered source.
class MeQrCardSource final : public QrCardProfileSource {
public:
    // The registry owns this source while the controller has its own lifetime, hence the weak
    // pointer and the check before each forwarded call.
    explicit MeQrCardSource(MeController* controller)
        : m_controller(controller)
    {
    }
    void capturePngAndShare(QWidget* card) override
    {
        if (m_controller) {
            m_controller->capturePngAndShare(card);
        }
    }

private:
    QPointer<MeController> m_controller;
};

} // namespace

MeController::MeController()
    : m_openWallet(preference(prefs::kOpenWallet))
{
    m_ainsMode.setValue(storedAinsMode());
}

MeController::MeController(RepositoryImpl& repository)
    : BaseController(repository)
    , m_openWallet(preference(prefs::kOpenWallet))
{
    m_ainsMode.setValue(storedAinsMode());
}

MeController::~MeController() = default;

void MeController::setDefaultServices(Services services) { installedMeServices() = std::move(services); }

// Works on a copy: hooks that were installed are kept, empty ones get the built-in behaviour, and
// the installed set itself stays unchanged. Each call builds the set again, so a later
// setDefaultServices takes effect at the next action.
MeController::Services MeController::services() const
{
    Services chosen = installedMeServices();
    if (!chosen.resetRealtime) {
        // Without a pub service the task simply completes, and a line change then goes on to
        // report as usual.
        chosen.resetRealtime = []() -> QCoro::Task<> {
            if (PubService* pub = MessageManagementService::instance().pubService()) {
                co_await pub->reset();
            }
        };
    }
    if (!chosen.localSignOut) {
        chosen.localSignOut = []() -> QCoro::Task<> { co_await MessageManagementService::instance().logout(); };
    }
    if (!chosen.fileManager) {
        chosen.fileManager = &FileManager::instance();
    }
    return chosen;
}

QString MeController::ainsMode() const { return m_ainsMode.value(); }

// Sets up whatever must react from now on: listeners, event subscriptions, the line hooks and the
// QR card source. The displayed values are filled afterwards, in onReady.
void MeController::onInit()
{
    BaseController::onInit();
    // Pane 1 opens the payment password page unless it is already the current one, so setting the
    // index again does not stack a second copy.
    paymentPasswordPaneIndex.listen(this, [](int pane) {
        framework::Navigator* navigator = framework::Navigator::instance();
        if (pane == 1 && navigator && navigator->currentName() != QLatin1String("/payment_password")) {
            navigator->tryOpen(QStringLiteral("/payment_password"));
        }
    });
    // The constructors read this too; reading it again picks up a value stored between
    // construction and initialisation.
    m_ainsMode.setValue(storedAinsMode());
    m_changeLanguageSubscription =
        IMEventBus::instance().on<ChangeLanguageEvent>([this](const ChangeLanguageEvent&) { changeLocal(); }, this);
    // Only the observables are refreshed here. The plain copies such as m_nickName keep their
    // values until updateUserInfo runs.
    m_changeUserDataSubscription = IMEventBus::instance().on<ChangeUserDataEvent>(
        [this](const ChangeUserDataEvent&) {
            avatarUrl.setValue(preference(prefs::kFaceUrl));
            changeIm();
            changeNickName();
        },
        this);
    getVerify();
    installLineHooks();
    registerQrCardSource();
}

void MeController::onReady()
{
    settingsPageIndex.setValue(-1);
    const QString origin = preference(prefs::kPubnubOrigin);
    // An empty preference counts as no line chosen, and the built-in origin is shown in its place.
    currentOrigin.setValue(origin.isEmpty() ? UserData::defaultPubnubOrigin() : origin);
    const QString line = preference(prefs::kPubnubOriginLabel);
    // The word "default" is a marker rather than display text: MeView compares against it and
    // shows the translation instead.
    currentLineName.setValue(line.isEmpty() ? QStringLiteral("default") : line);
    languageLabel.setValue(getLocal());
    // Has to come before fetchUnreadCount, which reads m_userId and returns at once while that is
    // empty.
    updateUserInfo();
    fetchUnreadCount();
    getVersionCode();
    framework::startTask(NetworkTool::getAppVersionInfo(), QStringLiteral("version check"));
}

void MeController::onClose()
{
    m_changeLanguageSubscription.cancel();
    m_changeUserDataSubscription.cancel();
    // The box belongs to the overlay host, not to this controller, so it would stay on screen if
    // its id were lost here.
    dismissLoadingBox(m_loadingBox);
    BaseController::onClose();
}

// Hands three callbacks to the line switching code. They may be called after this controller is
// gone, so the two that touch it go through a weak pointer.
void MeController::installLineHooks()
{
    QPointer<MeController> self(this);
    PubnubLineHooks hooks;
    // Looks the line controller up at each call instead of capturing it, so the list follows
    // whichever one is registered. With none registered the list is empty, and a link lacking a
    // name or origin yields an empty string for it.
    hooks.lines = [] {
        QList<NetLine> lines;
        if (auto* switchLine = framework::Registry::instance().tryFind<SwitchLineController>()) {
            for (const Networklink& link : switchLine->lines().value()) {
                lines.append({link.name.value_or(QString()), link.customOrigin.value_or(QString())});
            }
        }
        return lines;
    };
    // Changes the display only. Storing the line and reconnecting is left to the
    // changePubnubServerLine hook.
    hooks.showChosenLine = [self](const NetLine& line) {
        if (self) {
            self->currentOrigin.setValue(line.customOrigin);
            self->currentLineName.setValue(line.name);
        }
    };
    hooks.changePubnubServerLine = [self](const QString& origin, const QString& name) {
        if (self) {
            self->changePubnubServerLine(origin, name);
        }
    };
    setPubnubLineHooks(std::move(hooks));
}

// A source left by an earlier controller points at that controller, so it is taken out before the
// new one goes in.
void MeController::registerQrCardSource()
{
    framework::Registry& registry = framework::Registry::instance();
    registry.remove<QrCardProfileSource>();
    registry.put<QrCardProfileSource>(std::make_unique<MeQrCardSource>(this));
}

// Copies the stored profile into both the plain members and the observables. It runs at start-up
// and again when the personal information page closes, since that page may have changed the
// preferences.
void MeController::updateUserInfo()
{
    m_userId = preference(prefs::kUserId);
    m_plainAvatarUrl = preference(prefs::kFaceUrl);
    m_nickName = preference(prefs::kUserName);
    m_plainImNumber = preference(prefs::kAutoId);
    avatarUrl.setValue(m_plainAvatarUrl);
    userName.setValue(m_nickName);
    imNumber.setValue(m_plainImNumber);
}

void MeController::getVersionCode() { versionName.setValue(QStringLiteral(MURVEL_VERSION_NAME)); }

// The country matters for Chinese alone: "zh" with "TW" gives the settingLanguageChineseTW text,
// "zh" with any other country gives settingLanguageChinese. English and Russian go by language
// only.
QString MeController::getLocal() const
{
    const framework::Translations& translations = framework::Translations::instance();
    const QString language = translations.language();
    if (language == QLatin1String("zh")) {
        return translations.country() == QLatin1String("TW") ? text("settingLanguageChineseTW")
                                                             : text("settingLanguageChinese");
    }
    if (language == QLatin1String("en")) {
        return text("settingLanguageEnglish");
    }
    if (language == QLatin1String("ru")) {
        return text("settingLanguageRU");
    }
    // A language without a label of its own shows the stored preference as it is.
    return preference(prefs::kLanguage);
}

void MeController::changeLocal() { languageLabel.setValue(getLocal()); }

void MeController::changeNickName() { userName.setValue(preference(prefs::kUserName)); }

void MeController::changeIm() { imNumber.setValue(preference(prefs::kAutoId)); }

void MeController::changeAvatar()
{
    avatarUrl.setValue(preference(prefs::kFaceUrl));
    showPersonalInfoPanel();
}

// Loads the number for the wallet badge; MeView redraws its header when walletUnreadCount changes.
void MeController::fetchUnreadCount()
{
    if (m_userId.isEmpty()) {
        return;
    }
    QPointer<MeController> self(this);
    auto request = repository().fetchUnreadCount(m_userId);
    // The coroutine lambda captures nothing and takes its data as parameters. Parameters are moved
    // into the coroutine frame, while captures would die with the temporary lambda at the first
    // suspension.
    framework::startTask(
        [](QPointer<MeController> owner, QCoro::Task<ApiResponse> pending) -> QCoro::Task<> {
            if (!owner) {
                co_return;
            }
            auto call = owner->callDataService<ApiResponse>(std::move(pending), [owner](const ApiResponse& reply) {
                if (!owner) {
                    return;
                }
                const auto count = reply.data.is_object() ? reply.data.find("no_read_count") : reply.data.end();
                // A reply holding no_read_count as the integer 5 sets 5. A missing field, a string
                // such as "5" or data that is no object sets 0, which hides the badge.
                owner->walletUnreadCount.setValue(
                    reply.data.is_object() && count != reply.data.end() && count->is_number_integer()
                        ? static_cast<int>(count->get<qint64>())
                        : 0);
            });
            co_await std::move(call);
        }(self, std::move(request)),
        QStringLiteral("wallet notice count"));
}

void MeController::getVerify()
{
    framework::startTask(loadVerify(), QStringLiteral("verification record"));
}

QCoro::Task<> MeController::loadVerify()
{
    // Taken before the request is awaited, so the callback can tell whether the controller still
    // exists when the record arrives.
    const framework::LifeGuard alive = guard();
    auto request = repository().getVerifyWallet();
    // A background load: a refusal, a failure or a reply without a record keeps the record as it was,
    // without a toast over whatever page the user is on.
    CallOptions<VerifyData> options;
    options.showError = false;
    auto call = callDataService<VerifyData>(
        std::move(request),
        [this, alive](const VerifyData& record) {
            if (alive) {
                verifyData.setValue(record);
            }
        },
        std::move(options));
    co_await std::move(call);
}

namespace {
// Folds a missing record and a missing status into 0, which getStatus and getColor both handle in
// their default branch.
qint64 verificationStatus(const VerifyData& data)
{
    return data.userVerification ? data.userVerification->status.value_or(0) : 0;
}
} // namespace

// Status 1 gives the wait_approve text, for example, while 0 and any number outside 1 to 4 read as
// not certified. getColor switches on the same status, so a new value needs a case in both.
QString MeController::getStatus() const
{
    switch (verificationStatus(verifyData.value())) {
    case 1:
        return text("wait_approve");
    case 2:
        return text("approved");
    case 3:
        return text("rejected");
    case 4:
        return text("forbid");
    default:
        return text("not_certified");
    }
}

// Status 3 has no case here on purpose of colour alone: rejected shares the default red with not
// certified, and only the text from getStatus tells them apart.
QColor MeController::getColor() const
{
    switch (verificationStatus(verifyData.value())) {
    case 1:
        return QColor(0xFF497DFF);
    case 2:
        return QColor(0xFF03AA64);
    case 4:
        return QColor(0xFFFF7F23);
    default:
        return QColor(0xFFF9003C);
    }
}

void MeController::goUserInfo()
{
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator) {
        return;
    }
    QPointer<MeController> self(this);
    // Waits until the page has closed and then reads the preferences again, so edits made there
    // show up. The controller may be gone by then, hence the check.
    framework::startTask(
        [](QPointer<MeController> owner, framework::Navigator* on) -> QCoro::Task<> {
            co_await framework::openAndWait(*on, QStringLiteral("/personal-infor"));
            if (owner) {
                owner->updateUserInfo();
            }
        }(self, navigator),
        QStringLiteral("personal information"));
}

void MeController::showQr()
{
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->tryOpen(QStringLiteral("/user-me-myqrcode"));
    }
}

void MeController::goFeedback() { openLater(this, QStringLiteral("/user-feedback")); }
void MeController::goSwitchLine() { openLater(this, QStringLiteral("/switch-line")); }
void MeController::goSettingLocal() { openLater(this, QStringLiteral("/language")); }
void MeController::goUpdatePwd() { openLater(this, QStringLiteral("/change-pwd")); }

// A lock time other than 0 means a lock is already set, so the user must verify first; 0 leads to
// the page that turns it on.
void MeController::goPasswordLock()
{
    openLater(this, UserData::instance().screenLockTime() != 0 ? QStringLiteral("/passwordLockVerify")
                                                               : QStringLiteral("/passwordLockOpen"));
}

void MeController::goNotificationSetting() { openLater(this, QStringLiteral("/notification_setting")); }

// Signs out on the server first and locally only after a reply. The reply callback is left empty
// because the result is taken from the awaited optional.
QCoro::Task<> MeController::doLogOut()
{
    const framework::LifeGuard alive = guard();
    auto request = repository().logoutRequest();
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> reply = co_await std::move(call);
    // With no reply the local session is left as it is, so the user stays signed in and can try
    // again.
    if (!alive || !reply) {
        co_return;
    }
    auto signingOut = signOutLocally(services());
    co_await std::move(signingOut);
}

// The hooks are taken by value so that the coroutine frame keeps the function object alive across
// the suspension. The log line is written before the sign-out starts.
QCoro::Task<> MeController::signOutLocally(Services chosen)
{
    FileUtils::writeToLogFile(QStringLiteral("signed out at ") +
                              QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    auto signOut = chosen.localSignOut();
    co_await std::move(signOut);
}

// Despite its name this starts the account deletion: it asks for confirmation, and requestLogout
// runs only from the confirm callback. Plain sign-out is doLogOut.
void MeController::logout()
{
    QPointer<MeController> self(this);
    MyPopUpOptions options;
    options.colorTextOk = QColor(0xFFF9003C);
    // The callback needs the id that showMyPopUp returns only after the callback has been built,
    // so both share this holder, filled in by the assignment.
    auto popUp = std::make_shared<OverlayHost::Id>(0);
    *popUp = showMyPopUp(
        text("delete"), text("cancel"), text("destroy"), text("delete_account_alert"),
        [self, popUp] {
            if (OverlayHost* host = OverlayHost::current()) {
                host->dismissId(*popUp);
            }
            if (self) {
                framework::startTask(self->requestLogout(), QStringLiteral("account deletion"));
            }
        },
        std::move(options));
}

QCoro::Task<> MeController::requestLogout()
{
    const framework::LifeGuard alive = guard();
    auto request = repository().cancelAccountWithToken();
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> reply = co_await std::move(call);
    // No reply means the deletion was not confirmed, so neither the toast nor any sign-out
    // follows.
    if (!alive || !reply) {
        co_return;
    }
    // The account is gone on the server: whatever its sign-out answers, the user is signed out here too.
    showToastTextCenter(text("destroy success"));
    RepositoryImpl& server = repository();
    const Services chosen = services();
    // Unlike in doLogOut, a failing server sign-out does not stop the flow; it is logged and the
    // local sign-out still runs.
    try {
        auto signingOut = server.logoutRequest();
        co_await std::move(signingOut);
    } catch (const std::exception& failure) {
        FileUtils::writeToLogFile(QStringLiteral("account deleted; the server sign-out failed: ") +
                                  QString::fromUtf8(failure.what()));
    }
    auto local = signOutLocally(chosen);
    co_await std::move(local);
}

// Makes the chosen line current: shows it, stores it, then resets the real-time client.
void MeController::changePubnubServerLine(const QString& origin, const QString& name)
{
    LogUtil::d(QStringLiteral("line change: ") + name + QStringLiteral(" ") + origin);
    // Lines are told apart by label. Picking the one already in use stores nothing and causes no
    // reconnect.
    if (currentPubnubLineLabel() == name) {
        return;
    }
    currentOrigin.setValue(origin);
    currentLineName.setValue(name);
    PreferencesStore& prefs = PreferencesStore::instance();
    // Origin and label are stored together and before the reset starts, so anything that reads the
    // preferences during the reconnect finds the new line.
    prefs.setString(QString::fromLatin1(prefs::kPubnubOrigin), origin);
    prefs.setString(QString::fromLatin1(prefs::kPubnubOriginLabel), name);
    changeLineReconnect();
}

void MeController::changeLineReconnect()
{
    // An earlier box must go before its id is overwritten, or nothing could dismiss it any more.
    dismissLoadingBox(m_loadingBox);
    m_loadingBox = showLoadingBox(text("switching_line"), std::nullopt);
    QPointer<MeController> self(this);
    // Copied out of the services here and moved into the coroutine, which then needs no controller
    // to run the reset.
    auto reset = services().resetRealtime;
    framework::startTask(
        [](QPointer<MeController> owner, std::function<QCoro::Task<>()> resetting) -> QCoro::Task<> {
            try {
                auto running = resetting();
                co_await std::move(running);
            } catch (const std::exception& failure) {
                // The client logs its own failures; the switch reports as usual.
                FileUtils::writeToLogFile(QStringLiteral("line reset failed: ") + QString::fromUtf8(failure.what()));
            }
            // If the controller closed during the reset, onClose has already dismissed the box, so
            // there is nothing left to report on.
            if (!owner) {
                co_return;
            }
            uiTimers().start(
                kLineSettleMs,
                [owner] {
                    // The toast needs no controller, so it comes before the owner check; the box
                    // id below does need one.
                    showToastTextCenter(text("switch_done"));
                    if (!owner) {
                        return;
                    }
                    dismissLoadingBox(owner->m_loadingBox);
                    // Goes back only while a line controller is registered. Without this test a
                    // user who had already left the line list would have some other page closed.
                    if (framework::Registry::instance().isRegistered<SwitchLineController>()) {
                        framework::routingBack();
                    }
                },
                owner.data());
        }(self, std::move(reset)),
        QStringLiteral("line change"));
}

// Renders the widget at three times its size into PNG bytes. An empty array means failure: no
// card, a card without area, or an encoder that could not save.
QByteArray MeController::cardPng(QWidget* card)
{
    if (!card || card->width() <= 0 || card->height() <= 0) {
        return {};
    }
    constexpr int kRatio = 3;
    // A card of 300 by 400 gives an image of 900 by 1200. With the pixel ratio set to 3, the
    // widget still paints in its own 300 by 400 coordinates and fills the whole image.
    QImage image(card->size() * kRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kRatio);
    // A new QImage has undefined pixels, so it is filled before drawing; parts the card leaves
    // unpainted come out white.
    image.fill(Qt::white);
    card->render(&image);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        return {};
    }
    return bytes;
}

// A null card means the one already held in m_globalKey is used. The box put up here stays until
// shareFriendQrCodeImage takes it down, except on failure, where it goes at once.
void MeController::capturePngAndShare(QWidget* card)
{
    if (card) {
        m_globalKey = card;
    }
    dismissLoadingBox(m_loadingBox);
    m_loadingBox = showLoadingBox(text("gen_image"), std::nullopt);
    const QByteArray png = cardPng(m_globalKey);
    // An empty picture and a failed write both end as nullopt, so one branch handles both.
    const std::optional<QString> path = png.isEmpty() ? std::nullopt : LocalFiles::writeImageUnit8ListData(png);
    if (!path) {
        dismissLoadingBox(m_loadingBox);
        showToastTextCenter(text("gen_image_fail"));
        return;
    }
    framework::startTask(shareFriendQrCodeImage(*path), QStringLiteral("QR card share"));
}

// Turns the upload reply into the map of an image message. Fields that are missing or of the wrong
// type fall back to an empty string, an empty object or 0 instead of throwing: a fileSize of 2048
// is kept, the string "2048" becomes 0.
Json MeController::qrCardMessageMap(const Json& upload)
{
    const auto textOf = [&upload](const char* key, const char* fallback) {
        const auto found = upload.find(key);
        return found != upload.end() && found->is_string() ? found->get<std::string>() : std::string(fallback);
    };
    const auto mapOf = [&upload](const char* key) {
        const auto found = upload.find(key);
        return found != upload.end() && found->is_object() ? *found : Json::object();
    };
    const auto sizeOf = [&upload] {
        const auto found = upload.find("fileSize");
        return found != upload.end() && found->is_number_integer() ? found->get<qint64>() : qint64(0);
    };
    Json picture = Json::object();
    picture["smallUrl"] = textOf("smfileUrl", "");
    picture["originUrl"] = textOf("fileUrl", "");
    picture["fileSize"] = sizeOf();
    picture["originFileName"] = kQrCardFileName;
    picture["smallBigUrl"] = textOf("smallBigUrl", "");
    picture["fileUrlSize"] = mapOf("fileUrlSize");
    picture["smallBigUrlSize"] = mapOf("smallBigUrlSize");
    picture["vmUrlSize"] = mapOf("vmUrlSize");
    picture["localSize"] = Json{{"width", 0}, {"height", 0}};
    picture["isOrigin"] = true;

    UserData& user = UserData::instance();
    Json map = Json::object();
    map["mType"] = "image";
    map["channel"] = user.userChannel().toStdString();
    map["uuid"] = user.uuid().toStdString();
    map["device"] = 4;
    map["path"] = textOf("fileUrl", "");
    map["avatar"] = preference(prefs::kFaceUrl).toStdString();
    map["nickName"] = preference(prefs::kUserName).toStdString();
    // The picture details travel as serialised JSON inside the text field, so they must be
    // complete before this dump.
    map["text"] = picture.dump();
    return map;
}

// Uploads the picture, wraps it in a chat message and opens the forward page with it. The path is
// taken by value because the coroutine outlives the caller's string. Each early exit after a
// finished upload dismisses the loading box, unless the controller is gone, in which case onClose
// has done it.
QCoro::Task<> MeController::shareFriendQrCodeImage(QString path)
{
    const framework::LifeGuard alive = guard();
    UserData& user = UserData::instance();
    auto uploading =
        services().fileManager->uploadFile(user.userId(), user.userChannel(), path, 1,
                                           QString::fromUtf8(kQrCardFileName), false, {});
    const UpFileData upload = co_await std::move(uploading);
    if (!alive) {
        co_return;
    }
    // A reply without a file address is treated like an error, since the message would have no
    // picture to point to.
    if (!upload.fileUrl || upload.isError()) {
        dismissLoadingBox(m_loadingBox);
        showToastTextCenter(text("generate_image_fail_tip"));
        co_return;
    }
    const Json map = qrCardMessageMap(upload.toJson());
    const QString avatar = preference(prefs::kFaceUrl);
    const QString nick = preference(prefs::kUserName);
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    ChatMessage::Options options;
    options.position = true;
    constexpr int kPlanSend = 4;
    // Microseconds times ten give units of 100 nanoseconds: 1700000000000000 becomes
    // 17000000000000000.
    auto message = std::make_shared<ChatMessage>(micros * 10, std::make_shared<MessageMap>(map), avatar, nick,
                                                 kPlanSend, options);
    // A failed registration is only logged, and the forward page is opened all the same.
    try {
        framework::Registry::instance().put<ChatNewController>(std::make_unique<ChatNewController>());
    } catch (const std::exception& failure) {
        LogUtil::e(QStringLiteral("forward controller not registered: ") + QString::fromUtf8(failure.what()));
    }
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator) {
        dismissLoadingBox(m_loadingBox);
        co_return;
    }
    QMap<QString, QString> parameters;
    parameters.insert(QStringLiteral("fUserId"), user.uuid());
    parameters.insert(QStringLiteral("type"), QStringLiteral("transpond"));
    // This path is the user's avatar, not the picture; the uploaded picture travels in the message
    // itself.
    parameters.insert(QStringLiteral("path"), avatar);
    parameters.insert(QStringLiteral("name"), nick);
    const QVariant messages = QVariant::fromValue(QList<ChatMessagePtr>{message});
    // The page opens with this call and the task is awaited further down, which leaves room to
    // remove the box while the page is showing.
    auto forwarding = framework::openAndWait(*navigator, QStringLiteral("/transpond"), messages, parameters);
    // The forward page is up: the picture's overlay is done with.
    dismissLoadingBox(m_loadingBox);
    co_await std::move(forwarding);
    // Runs once the forward page has closed, and clears whatever overlays are still up, not just
    // those opened here.
    if (OverlayHost* host = OverlayHost::current()) {
        host->dismissAll();
    }
}

void MeBinding::dependencies()
{
    framework::Registry& registry = framework::Registry::instance();
    // An existing controller is kept together with its state; otherwise the factory runs when the
    // controller is first asked for.
    if (!registry.isRegistered<MeController>()) {
        registry.lazyPut<MeController>([] { return std::make_unique<MeController>(); });
    }
}

} // namespace app
