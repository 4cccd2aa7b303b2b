#pragma once

#include "app/service/login_model.h"
#include "app/service/records/language_records.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

namespace app {

// The password login's state and steps: the inputs, the agreement box, the language list and menu, and
// the sign-in itself. Waits run on the UI kit's timers (UiTimers), so tests move time by hand.
class LoginController final : public BaseController {
    Q_OBJECT
public:
    LoginController();
    explicit LoginController(RepositoryImpl& repository);

    TextInput accountInput{QString()};
    TextInput passwordInput{QString()};
    TextInput phoneInput{QString()};
    framework::Rx<QString> areaCode{QStringLiteral("55")};
    framework::RxList<LanguageList> languages;
    framework::Rx<int> selectedLanguage{0};
    framework::Rx<QString> currentLanguageKey{QStringLiteral("en_US")};
    framework::Rx<bool> passwordHidden{true};
    framework::Rx<bool> agreementAccepted{false};
    framework::Rx<int> loginType{1};

    // The key of the app's current locale: its language ("zh", or fallback when there is none), "_", and
    // TW, RU, VN, KR or US.
    [[nodiscard]] static QString languageKeyFor(const QString& language, const QString& fallback);
    // Whether the app has a translation table for the language key.
    [[nodiscard]] static bool hasTranslation(const QString& languageKey);
    // The menu label of a language code ("en" English, ..., an unknown code empty).
    [[nodiscard]] static QString menuLabel(const QString& languageCode);

    QCoro::Task<> getAllSupportLang(std::optional<QString> currentLang = std::nullopt);
    QCoro::Task<> setLoginInfo();
    void toggleEye() { passwordHidden.setValue(!passwordHidden.value()); }
    // The login button: sends its usage code; with the agreement accepted runs getLogin and answers true,
    // otherwise answers false (the page then asks for the agreement).
    bool loginTap();
    // The agreement dialog's answers.
    void acceptAgreementAndLogin();
    void declineAgreement() { agreementAccepted.setValue(false); }
    QCoro::Task<> getLogin();
    void getRegister();
    // A row of the language menu: switches to that language when the app can show it.
    void chooseMenuLanguage(int index);

    // The wait before the pinned conversations and the delay of the main page.
    static constexpr int kContactsWaitMs = 400;
    static constexpr int kMainPageDelayMs = 2000;

protected:
    void onInit() override;
    void onReady() override;

private:
    QCoro::Task<> onLoginSuccess(LoginModel record);
    QCoro::Task<> leaveSignedInSession();
};

// Resumes a coroutine once a UI-kit timer has run out.
class LoginWait final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void fire() { emit elapsed(); }
signals:
    void elapsed();
};

// Registers a lazily created LoginController.
class LoginBinding final : public framework::Binding {
public:
    void dependencies() override;
};

// A plain toast: bottom centre, 2 s.
void showPlainToast(const QString& text);

} // namespace app
