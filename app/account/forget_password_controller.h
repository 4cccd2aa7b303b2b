#pragma once

#include "app/account/email_code_count_down.h"
#include "app/account/security_questions.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>

namespace app {

class CustomPopupMenuController;

// The desktop forgotten password ("/forgot_password") and its new-password page
// ("/ResetPasswordQuestion"), which works on the same controller: the account proven by an e-mail code
// or by two security questions, then the new password sent to the reset. Timers run on the UI kit's timers.
class ForgetPasswordController final : public BaseController {
    Q_OBJECT
public:
    ForgetPasswordController();
    explicit ForgetPasswordController(RepositoryImpl& repository);
    ~ForgetPasswordController() override;

    TextInput accountInput{QString()};
    TextInput emailInput{QString()};
    TextInput passwordInput{QString()};
    TextInput confirmInput{QString()};
    TextInput codeInput{QString()};
    TextInput firstAnswer{QString()};
    TextInput secondAnswer{QString()};

    framework::Rx<int> method{1};
    framework::Rx<int> storedMethod{0};
    framework::Rx<ListElementQuestion> firstQuestion{ListElementQuestion()};
    framework::Rx<ListElementQuestion> secondQuestion{ListElementQuestion()};
    framework::Rx<int> menuChangeCount{0};
    framework::Rx<bool> passwordHidden{true};
    framework::Rx<QString> accountError{QString()};
    framework::Rx<QString> passwordError{QString()};
    framework::Rx<QString> confirmError{QString()};
    framework::Rx<QString> codeError{QString()};
    framework::Rx<QString> emailError{QString()};
    // The e-mail code's send button.
    EmailCodeCountDown countDown;

    static constexpr int kMethodDelayMs = 200;

    // The loaded list; the menus read it each time they open.
    [[nodiscard]] const QuestionsModel& questionModel() const { return m_questionModel; }
    [[nodiscard]] QList<ListElementQuestion> questions() const;
    [[nodiscard]] QString checkValue() const { return m_checkValue; }

    QCoro::Task<> getQuestions();
    QCoro::Task<> sentOtpEmail();
    // The send button: ignored while counting.
    void sendTap();
    // A tap on a question row of the menu of slot; closes menu when the slot took the question.
    void selectQuestion(const ListElementQuestion& question, int slot, CustomPopupMenuController* menu);
    void toggleEye() { passwordHidden.setValue(!passwordHidden.value()); }
    void validateInput(const QString& text, const QString& field);
    bool validateEmail();
    bool validateRegister();
    bool validatQ();
    QCoro::Task<> verifyQuestions();
    QCoro::Task<> resetPassword();

protected:
    void onInit() override;
    void onClose() override;

private:

    QuestionsModel m_questionModel;
    QString m_checkValue;
};

// Makes the page's controller and registers it at once.
class ForgetPasswordBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
