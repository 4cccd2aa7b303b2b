#pragma once

#include "app/account/email_code_count_down.h"
#include "app/account/security_questions.h"
#include "app/service/http/api_response.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/controller.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>

namespace app {

class CustomPopupMenuController;

// The send-button state of a phone code: enabled while the watched phone text has 3 to 20 characters,
// kept while counting.
class CountDownController final : public framework::Controller {
    Q_OBJECT
public:
    CountDownController();
    framework::Rx<bool> sendEnabled{false};
    framework::Rx<bool> counting{false};
    framework::Rx<QString> label{QString()};
    // The watched phone text changed.
    void phoneChanged(const QString& phone);
};

// Registered beside the registration's count-down; nothing on these pages reads it.
class TimerCountController final : public framework::Controller {
    Q_OBJECT
};

// The registration ("/register"): account name and password, proven by an e-mail code or two security
// questions; on success the new account is signed in and the profile set-up opens. Timers run on the UI
// kit's timers.
class RegisterController final : public BaseController {
    Q_OBJECT
public:
    RegisterController();
    explicit RegisterController(RepositoryImpl& repository);
    ~RegisterController() override;

    TextInput accountInput{QString()};
    TextInput passwordInput{QString()};
    TextInput repeatInput{QString()};
    TextInput emailInput{QString()};
    TextInput codeInput{QString()};
    TextInput firstAnswer{QString()};
    TextInput secondAnswer{QString()};
    // Watched for the phone count-down; no field of the page edits it.
    TextInput phoneInput{QString()};

    framework::Rx<QString> areaCode{QStringLiteral("93")};
    framework::Rx<int> method{1};
    framework::Rx<bool> passwordHidden{true};
    framework::Rx<ListElementQuestion> firstQuestion{ListElementQuestion()};
    framework::Rx<ListElementQuestion> secondQuestion{ListElementQuestion()};
    framework::Rx<int> menuChangeCount{0};
    // The e-mail code's send button.
    EmailCodeCountDown countDown;
    framework::Rx<QString> nameError{QString()};
    framework::Rx<QString> passwordError{QString()};
    framework::Rx<QString> repeatError{QString()};
    framework::Rx<QString> emailError{QString()};

    [[nodiscard]] const QuestionsModel& questionList() const { return m_questionList; }
    [[nodiscard]] QList<ListElementQuestion> questions() const;

    QCoro::Task<> getQuestions();
    QCoro::Task<> sentOtpEmail();
    // The send button: ignored while counting.
    void sendTap();
    void selectQuestion(const ListElementQuestion& question, int slot, CustomPopupMenuController* menu);
    // A question menu is opening: an empty list (its request pending or failed) is asked for again.
    void menuOpening();
    void toggleEye() { passwordHidden.setValue(!passwordHidden.value()); }
    void validateInput(const QString& text, const QString& kind);
    [[nodiscard]] static bool hasLettersAndNumbers(const QString& text);
    bool validateRegister();
    bool validateEmail();
    bool validatQ();
    bool validation();
    QCoro::Task<> goRegin();

protected:
    void onInit() override;
    void onReady() override;
    void onClose() override;

private:
    QCoro::Task<> signIn(ApiResponse reply);

    QuestionsModel m_questionList;
    bool m_loadingQuestions = false;
};

// Registers the registration's controllers for lazy creation; also serves "/input-code" and
// "/input-password".
class RegisterBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
