#pragma once

#include "app/core/im_event_bus.h"
#include "app/service/records/wallet_records.h"
#include "app/settings/feedback_controller.h"
#include "app/settings/language_controller.h"
#include "app/ui_kit/base_controller.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace app {

class FileManager;

// The settings home: what the user's own area shows about the signed-in user (avatar, nickname, IM number,
// version, language, real-time line, wallet notices, verification) and what it does (opening the settings
// pages, signing out, deleting the account, switching the line, sharing the QR card as a picture). One per
// main page; every layout's own pages and the desktop settings frame share it.
class MeController final : public BaseController {
    Q_OBJECT
public:
    // What the controller reaches outside the server; each empty part takes the app's own.
    struct Services {
        // Resets the real-time client so that it connects to the stored line.
        std::function<QCoro::Task<>()> resetRealtime;
        // The local sign-out of the messaging core (clears the session and opens "/scanlogin").
        std::function<QCoro::Task<>()> localSignOut;
        // The uploads of the QR card picture.
        FileManager* fileManager = nullptr;
    };

    MeController();
    explicit MeController(RepositoryImpl& repository);
    ~MeController() override;

    // Installs services for every controller made later (tests); parts left empty take the app's own.
    static void setDefaultServices(Services services);

    framework::Rx<QString> avatarUrl{QString()};
    framework::Rx<QString> languageLabel{QString()};
    framework::Rx<QString> userName{QString()};
    framework::Rx<QString> imNumber{QString()};
    framework::Rx<QString> currentOrigin{QString()};
    framework::Rx<QString> currentLineName{QString()};
    framework::Rx<QString> versionName{QString()};
    framework::Rx<int> walletUnreadCount{0};
    // The pane of the desktop settings frame; -1 shows none.
    framework::Rx<int> settingsPageIndex{0};
    framework::Rx<bool> hasNewVersion{false};
    framework::Rx<QString> newVersionName{QString()};
    framework::Rx<VerifyData> verifyData{VerifyData{}};
    // The payment-password settings: 1 asks for them (the page "/payment_password" opens over the current
    // one), 0 leaves them. The reset step of the payment password: 1 security questions, 2 the new password
    // after verification, 0 done; no page shows it yet.
    framework::Rx<int> paymentPasswordPaneIndex{0};
    framework::Rx<int> paymentPasswordResetStep{0};

    // The noise-suppression mode of voice calls as read when the controller was made or initialised
    // (storedAinsMode, app/service/call_settings.h).
    [[nodiscard]] QString ainsMode() const;
    [[nodiscard]] const framework::Rx<QString>& ainsModeValue() const { return m_ainsMode; }
    // The account's wallet switch ("open_wallet"), read once when the controller was made.
    [[nodiscard]] QString openWallet() const { return m_openWallet; }

    // The plain copies of the profile, as the last updateUserInfo read them.
    [[nodiscard]] QString userId() const { return m_userId; }
    [[nodiscard]] QString nickName() const { return m_nickName; }
    [[nodiscard]] QString plainAvatarUrl() const { return m_plainAvatarUrl; }
    [[nodiscard]] QString plainImNumber() const { return m_plainImNumber; }

    // The QR card that was built last; none once it is destroyed.
    [[nodiscard]] QWidget* globalKey() const { return m_globalKey; }
    void setGlobalKey(QWidget* card) { m_globalKey = card; }

    void updateUserInfo();
    void getVersionCode();
    [[nodiscard]] QString getLocal() const;
    void changeLocal();
    void changeNickName();
    void changeIm();
    void changeAvatar();
    void fetchUnreadCount();
    // Loads the verification record without waiting (loadVerify).
    void getVerify();
    // Loads the verification record; completes once it is stored or the request failed (the record stays).
    QCoro::Task<> loadVerify();
    [[nodiscard]] QString getStatus() const;
    [[nodiscard]] QColor getColor() const;

    void goUserInfo();
    void showQr();
    void goFeedback();
    void goSwitchLine();
    void goSettingLocal();
    void goUpdatePwd();
    void goPasswordLock();
    void goNotificationSetting();

    // Signs out: the server's sign-out first; only its success signs out here.
    QCoro::Task<> doLogOut();
    // Asks, then deletes the account.
    void logout();
    QCoro::Task<> requestLogout();

    void changePubnubServerLine(const QString& origin, const QString& name);
    void changeLineReconnect();

    // The card as handed over by the QR card (kept as globalKey), made into a picture and forwarded.
    void capturePngAndShare(QWidget* card = nullptr);
    QCoro::Task<> shareFriendQrCodeImage(QString path);

    // The picture of the card at three times its size (device pixel ratio 3), as PNG; empty when there is
    // no card or nothing could be drawn.
    [[nodiscard]] static QByteArray cardPng(QWidget* card);
    // The message map and the picture record of a shared QR card.
    [[nodiscard]] static nlohmann::ordered_json qrCardMessageMap(const nlohmann::ordered_json& upload);

protected:
    void onInit() override;
    void onReady() override;
    void onClose() override;

private:
    [[nodiscard]] Services services() const;
    // The app-log line and the messaging core's sign-out.
    static QCoro::Task<> signOutLocally(Services chosen);
    void installLineHooks();
    void registerQrCardSource();

    framework::Rx<QString> m_ainsMode{QString()};
    QString m_openWallet;
    QString m_userId;
    QString m_nickName;
    QString m_plainAvatarUrl;
    QString m_plainImNumber;
    QPointer<QWidget> m_globalKey;
    quint64 m_loadingBox = 0;
    IMEventSubscription m_changeLanguageSubscription;
    IMEventSubscription m_changeUserDataSubscription;
};

// The binding of the newer layout's own pages ("/me", "/mine_setting"): the settings home, made on its
// first look-up when none is registered.
class MeBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
