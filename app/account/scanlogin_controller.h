#pragma once

#include "app/account/scan_login_models.h"
#include "app/service/login_model.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/rx.h"
#include "realtime/types.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace app {

// The desktop's QR sign-in: applies for a temporary login, shows its code, polls the server every 3 s for
// the phone's decision and signs in with the token it hands out. A remembered account can ask its phone to
// confirm without scanning. Waits run on the UI kit's timers (UiTimers), so tests move time by hand.
class ScanloginController final : public BaseController {
    Q_OBJECT
public:
    ScanloginController();
    explicit ScanloginController(RepositoryImpl& repository);
    ~ScanloginController() override;

    // Login states.
    static constexpr int kIdle = 0;
    static constexpr int kWaitingForPhone = 1;
    static constexpr int kSigningIn = 2;

    framework::Rx<QString> qrText{QString()};
    framework::Rx<bool> accountRemembered{false};
    framework::Rx<QString> avatar{QString()};
    framework::Rx<QString> nickname{QString()};
    framework::Rx<bool> qrReady{false};
    qint64 rememberedUserId = 0;
    std::optional<QString> authoriserChannel;
    framework::Rx<bool> scanned{false};
    framework::Rx<int> loginState{kIdle};
    std::optional<ScanLoginPCInformationModel> temporaryLogin;

    using ErrorCallback = std::function<void(const QString& error)>;

    QCoro::Task<> getUserTempChannel(ErrorCallback callback = {});
    QCoro::Task<> getPCTemplateChannelAndUUIDSuccess(ScanLoginPCInformationModel record, ErrorCallback callback = {});
    void receiverMessage(const realtime::Envelope& envelope);
    QCoro::Task<> rollPolingLoginState(QString channel, ErrorCallback callback = {});
    QCoro::Task<> authorFinish(QString result, QString token, ErrorCallback callback = {});
    // Quick login: asks the remembered account's phone to confirm.
    void getLogin();
    void cancelLogin();
    QCoro::Task<> changeAccount();
    void sendPcLoginMessage();
    // A click on the veil while no code is shown: applies again at once.
    void retryApply();

    [[nodiscard]] bool isPolling() const { return m_pollActive; }
    // The confirmation layout shows while a phone scanned or a login runs.
    [[nodiscard]] bool showsConfirmation() const { return scanned.value() || loginState.value() > kIdle; }

    static constexpr int kPollMs = 3000;
    static constexpr int kApplyRetryMs = 3000;
    static constexpr int kWindowDelayMs = 200;
    static constexpr int kMainPageDelayMs = 1000;

protected:
    void onReady() override;
    void onClose() override;

private:
    void startPoll(const QString& channel);
    void stopPoll();
    void armPoll();
    void scheduleApplyRetry();
    // Ends a sign-in that did not complete: the stored token goes, and a new code is applied for.
    void abandonSignIn(const QString& error, const ErrorCallback& callback);
    QCoro::Task<> completeSignIn(LoginModel record, ErrorCallback callback);

    bool m_pollActive = false;
    QString m_pollChannel;
    UiTimers::TimerId m_pollTimer = 0;
    UiTimers::TimerId m_retryTimer = 0;
    bool m_applying = false;
    bool m_applyFailed = false;
    ErrorCallback m_applyCallback;
};

} // namespace app
