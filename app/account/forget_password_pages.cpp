/*
 * Builds the two password recovery pages as widget trees bound to one ForgetPasswordController
 * taken from the registry. Typed text, error messages, password visibility and the current method
 * live in that controller, while the pages keep only pointers to their parts. On the first page a
 * tab tap writes the method, and a listener then switches the pane and replaces the footer button.
 * The footer starts either the question check or the password reset as a task; the second page can
 * only start the reset. Button callbacks hold the controller through a QPointer, so a tap after
 * its end does nothing.
 */
#include "app/account/forget_password_pages.h"
#include "app/core/translation_service.h"

#include "app/account/account_form_parts.h"
#include "app/account/question_menu.h"
#include "app/core/app_theme.h"
#include "app/service/user_data.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/newer_app_bars.h"
#include "app/ui_kit/newer_buttons.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/text_inputs.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace app {

namespace {

// Counted with QString::size(), that is in UTF-16 units, so a character outside the basic plane
// uses up two of the 15.
constexpr int kAccountTypingLimit = 15;

// The title bar of the recovery pages, whose arrow goes back to where the page was opened from.
WalletAppbarPc* recoveryBar(const char* titleKey)
{
    // The navigator is looked up when the arrow is tapped, not when the bar is built, and a tap
    // without one has no effect.
    return new WalletAppbarPc(text(titleKey), nullptr, [] {
        if (framework::Navigator* navigator = framework::Navigator::instance()) {
            navigator->maybeBack();
        }
    });
}

// The controller of the route: the registered one, else a new one registered now.
ForgetPasswordController& pageController()
{
    // The registry takes ownership of the controller, so the pages must not delete it. While the
    // first page's controller is registered, the second page gets that same object, with the
    // account and answers already in it.
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<ForgetPasswordController>()) {
        registry.put<ForgetPasswordController>(std::make_unique<ForgetPasswordController>());
    }
    return registry.find<ForgetPasswordController>();
}

// The strip of the two methods: 350 by 45, corners 9, the focus colour at 20 %; the current half shows a
// 50 by 3 bar under its label.
class MethodTabs final : public QWidget {
public:
    // emailTab and questionTab are references to the caller's pointers and are filled here. A tap
    // only writes the method; the bar and the page's pane follow through their own listeners, so
    // changing the value from elsewhere moves them too.
    MethodTabs(ForgetPasswordController& controller, QWidget*& emailTab, QWidget*& questionTab, QWidget* parent)
        : QWidget(parent)
        , m_controller(&controller)
    {
        setFixedSize(350, 45);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        const auto half = [this, &controller](const char* key, int method) {
            auto* label = keyText(key, uiFont(15, 700), accountFormTheme().dividerColor, nullptr);
            label->setAlignment(Qt::AlignCenter);
            // The controller belongs to the registry and may go before this widget does, so the
            // callback keeps a QPointer and tests it instead of holding the reference.
            QPointer<ForgetPasswordController> target(&controller);
            auto* button = new ThrottleButton([target, method] {
                if (target) {
                    target->method.setValue(method);
                }
            }, label, this);
            button->setObjectName(method == 1 ? QStringLiteral("emailTab") : QStringLiteral("questionTab"));
            return button;
        };
        emailTab = half("email_verification", 1);
        questionTab = half("verification_question", 2);
        row->addWidget(emailTab, 1);
        row->addWidget(questionTab, 1);
        // paintEvent reads the method afresh, so a repaint is enough to move the bar and no copy
        // of the value has to be kept in step.
        controller.method.listen(this, [this](const int&) { update(); });
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 9, 9);
        QColor fill = accountFormTheme().focusColor;
        // Only this copy of the colour is made translucent; the bar below asks the theme again and
        // is painted at the theme's own strength.
        fill.setAlphaF(0.2f);
        painter.fillPath(path, fill);
        if (!m_controller) {
            return;
        }
        const qreal halfWidth = width() / 2.0;
        // With a width of 350 each half is 175, and (175 - 50) / 2 gives a margin of 62.5. The bar
        // therefore starts at 62.5 for the e-mail method and at 237.5 for the questions; a value
        // other than 2 counts as e-mail.
        const qreal left = (m_controller->method.value() == 2 ? halfWidth : 0) + (halfWidth - 50) / 2;
        QPainterPath bar;
        // At a height of 45 the bar covers 37 to 40, which leaves 5 pixels under it. Qt limits the
        // vertical corner radius to half the bar's height, here 1.5.
        bar.addRoundedRect(QRectF(left, height() - 8, 50, 3), 5, 5);
        painter.fillPath(bar, accountFormTheme().focusColor);
    }

private:
    QPointer<ForgetPasswordController> m_controller;
};

} // namespace

// Parts are made from top to bottom, and the order matters at the end: showMethod needs both the
// pane stack and the footer slot, so it runs only after they exist.
ForgetPasswordView::ForgetPasswordView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("forgetPasswordView"));
    fillBackground(this, Qt::white);
    m_controller = &pageController();
    ForgetPasswordController& controller = *m_controller;
    // The plain reference serves the construction below; callbacks that run later copy this
    // QPointer, which turns null when the controller is destroyed.
    QPointer<ForgetPasswordController> target(m_controller);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = recoveryBar("forget_password");
    m_back = bar->backButton();
    outer->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the body take the viewport's full width, which is what allows the 500 wide content to
    // sit in the middle of a wider window.
    scroll->setWidgetResizable(true);
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it.
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 30, 0, 0);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    auto* content = new QWidget(body);
    content->setFixedWidth(500);
    bodyColumn->addWidget(content, 0, Qt::AlignHCenter);
    bodyColumn->addStretch(1);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(new MethodTabs(controller, m_emailTab, m_questionTab, content), 0, Qt::AlignHCenter);
    column->addSpacing(20);

    InputBoxOptions accountOptions;
    accountOptions.label = text("Your account Name (Consists of 3-15 characters)");
    accountOptions.hintText = text("enter_account_name");
    m_account = new InputBoxWidget(controller.accountInput, accountOptions, content);
    m_account->setObjectName(QStringLiteral("accountBox"));
    // Typing stops at 15 here, but the new-password page on the same input takes 20: a limit on the field
    // itself would cut a longer name typed there as soon as it reached this page's field.
    QLineEdit* accountField = m_account->formField()->field();
    // textEdited is sent for the user's own edits, pasting included, but not for setText. The
    // correction therefore does not call itself again, and a longer name set by the program stays
    // whole. Pasting 18 characters into the empty field leaves the first 15.
    connect(accountField, &QLineEdit::textEdited, accountField, [accountField](const QString& typed) {
        if (typed.size() > kAccountTypingLimit) {
            accountField->setText(typed.left(kAccountTypingLimit));
        }
    });
    focusOnPress(m_account);
    column->addWidget(m_account);
    column->addWidget(sidePadded(errorLine(controller.accountError, content)));

    // The order of the addWidget calls fixes the indexes showMethod uses: the e-mail pane is 0 and
    // the question pane is 1. The stack takes ownership of both panes.
    m_pane = new QStackedWidget(content);
    column->addWidget(m_pane);

    // Method 1: e-mail, send button, code, then the new password.
    auto* emailPane = new QWidget;
    auto* emailColumn = new QVBoxLayout(emailPane);
    emailColumn->setContentsMargins(0, 12, 0, 0);
    emailColumn->setSpacing(0);
    auto* emailRow = new QHBoxLayout;
    emailRow->setContentsMargins(0, 0, 16, 0);
    InputBoxOptions emailOptions;
    emailOptions.hintText = text("type_here_your_email");
    m_email = new InputBoxWidget(controller.emailInput, emailOptions, emailPane);
    m_email->setObjectName(QStringLiteral("emailBox"));
    focusOnPress(m_email);
    emailRow->addWidget(m_email, 1);
    m_send = new SendCodeButton(controller.countDown.count, controller.countDown.sendLabel, EmailCodeCountDown::kIdleCount,
                                [target] {
                                    if (target) {
                                        target->sendTap();
                                    }
                                },
                                emailPane);
    emailRow->addWidget(m_send, 0, Qt::AlignBottom);
    emailColumn->addLayout(emailRow);
    emailColumn->addWidget(sidePadded(errorLine(controller.emailError, emailPane)));
    InputBoxOptions codeOptions;
    codeOptions.label = text("OTP_here");
    codeOptions.hintText = text("type_here");
    auto* code = new InputBoxWidget(controller.codeInput, codeOptions, emailPane);
    code->setObjectName(QStringLiteral("codeBox"));
    focusOnPress(code);
    emailColumn->addWidget(code);
    emailColumn->addWidget(sidePadded(errorLine(controller.codeError, emailPane)));
    // Both password boxes share this callback and the one passwordHidden flag, so a single tap
    // changes the visibility state for the two together.
    const auto toggle = [target] {
        if (target) {
            target->toggleEye();
        }
    };
    PwdInputBoxOptions passwordOptions;
    passwordOptions.label = text("(Enter Combination of 6 digits)");
    passwordOptions.hint = text("enter_your_password");
    passwordOptions.maxLength = 6;
    m_password = new PasswordBoxSlot(controller.passwordHidden, controller.passwordInput, toggle, passwordOptions,
                                     emailPane);
    m_password->setObjectName(QStringLiteral("newPasswordBox"));
    emailColumn->addWidget(m_password);
    emailColumn->addWidget(sidePadded(errorLine(controller.passwordError, emailPane)));
    emailColumn->addSpacing(10);
    // Copied after the hint and the limit of 6 are set, so the two boxes accept the same length
    // and only the label differs.
    PwdInputBoxOptions confirmOptions = passwordOptions;
    confirmOptions.label = text("Re-enter Password");
    m_confirm = new PasswordBoxSlot(controller.passwordHidden, controller.confirmInput, toggle, confirmOptions,
                                    emailPane);
    m_confirm->setObjectName(QStringLiteral("confirmBox"));
    emailColumn->addWidget(m_confirm);
    emailColumn->addWidget(sidePadded(errorLine(controller.confirmError, emailPane)));
    emailColumn->addSpacing(10);
    emailColumn->addStretch(1);
    m_pane->addWidget(emailPane);

    // Method 2: the two questions and their answers.
    auto* questionPane = new QWidget;
    auto* questionColumn = new QVBoxLayout(questionPane);
    questionColumn->setContentsMargins(0, 12, 0, 0);
    questionColumn->setSpacing(6);
    QColor hintColor = accountFormTheme().dividerColor;
    hintColor.setAlphaF(0.6f);
    // Capturing by reference is fine here because the lambda is called only inside this
    // constructor. The index, 1 or 2, selects the question in the controller and also ends the
    // object names, as in questionSlot1 and answerBox1.
    const auto slot = [&, target](int index, TextInput& answer, const char* caption) {
        questionColumn->addWidget(sidePadded(keyText(caption, uiFont(12, 700), hintColor, questionPane), 16));
        QuestionSlotSource source = questionSlotSource(target, index);
        auto* view = new QuestionSlotView(std::move(source), questionPane);
        view->setObjectName(QStringLiteral("questionSlot%1").arg(index));
        questionColumn->addWidget(view);
        InputBoxOptions answerOptions;
        answerOptions.hintText = text("type_answer");
        auto* box = new InputBoxWidget(answer, answerOptions, questionPane);
        box->setObjectName(QStringLiteral("answerBox%1").arg(index));
        focusOnPress(box);
        questionColumn->addWidget(box);
        questionColumn->addSpacing(20);
        return view;
    };
    m_first = slot(1, controller.firstAnswer, "account_hint");
    m_second = slot(2, controller.secondAnswer, "account_hint2");
    questionColumn->addStretch(1);
    m_pane->addWidget(questionPane);
    // Needs both views, so it can only follow the two slot calls above.
    refreshQuestionSlots(controller, this, m_first, m_second);

    column->addSpacing(10);
    // A fixed holder for the footer button: showMethod can swap the button inside it without
    // having to find its place in the column again.
    auto* footerSlot = new QWidget(content);
    footerSlot->setLayout(new QHBoxLayout);
    footerSlot->layout()->setContentsMargins(0, 0, 0, 0);
    m_footerSlot = footerSlot;
    column->addWidget(footerSlot, 0, Qt::AlignHCenter);
    column->addSpacing(20);

    // The direct call chooses the pane and makes the first footer button from the method's present
    // value; the listener repeats this for later changes.
    showMethod();
    controller.method.listen(this, [this](const int&) { showMethod(); });
    loadingCoverFor(controller, this);
}

// Brings the pane and the footer in line with the method. The button is rebuilt because its label
// and its action are both fixed when it is made: "next" checks the answers, "done" sends the new
// password.
void ForgetPasswordView::showMethod()
{
    if (!m_controller) {
        return;
    }
    const bool questions = m_controller->method.value() == 2;
    m_pane->setCurrentIndex(questions ? 1 : 0);
    // Null on the first call, when there is no button yet. Later the old button is hidden at once,
    // so the layout gives it no room beside the new one, and it is deleted from the event loop,
    // when none of its own handlers can still be running.
    if (m_footer) {
        m_footer->hide();
        m_footer->deleteLater();
    }
    QPointer<ForgetPasswordController> target(m_controller);
    newer::MyButtonOptions options;
    options.width = 340;
    options.height = 57;
    auto* footer = new newer::MyButton([target, questions] {
        if (!target) {
            return;
        }
        // A click handler cannot await, so the coroutine is handed to startTask. The conditional
        // creates only the chosen coroutine, and the captured flag ties each button to the method
        // it was made for.
        framework::startTask(questions ? target->verifyQuestions() : target->resetPassword(),
                             QStringLiteral("password recovery"));
    }, text(questions ? "next" : "done"), options);
    footer->setObjectName(QStringLiteral("footerButton"));
    m_footer = footer;
    m_footerSlot->layout()->addWidget(footer);
}

// Qt passes a press up to the page when the child under it ignores it, so a click beside the
// fields arrives here.
void ForgetPasswordView::mousePressEvent(QMouseEvent* event)
{
    dropFormKeyboardFocus();
    QWidget::mousePressEvent(event);
}

// Binds to the same inputs as the first page, so text already in the shared controller belongs to
// these fields too. There is no choice of method here, and so no listener and no changing footer.
ResetPasswordQuestion::ResetPasswordQuestion(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("resetPasswordQuestion"));
    fillBackground(this, Qt::white);
    m_controller = &pageController();
    ForgetPasswordController& controller = *m_controller;
    QPointer<ForgetPasswordController> target(m_controller);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = recoveryBar("reset_password");
    m_back = bar->backButton();
    outer->addWidget(bar);
    auto* holder = new QHBoxLayout;
    holder->setContentsMargins(0, 30, 0, 0);
    outer->addLayout(holder, 1);
    auto* content = new QWidget(this);
    content->setFixedWidth(500);
    holder->addWidget(content, 0, Qt::AlignHCenter | Qt::AlignTop);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    InputBoxOptions accountOptions;
    accountOptions.label = text("Your account Name (Consists of 3-15 characters)");
    accountOptions.hintText = text("enter_account_name");
    accountOptions.maxLength = 20;
    m_account = new InputBoxWidget(controller.accountInput, accountOptions, content);
    m_account->setObjectName(QStringLiteral("accountBox"));
    focusOnPress(m_account);
    column->addWidget(m_account);
    column->addWidget(sidePadded(errorLine(controller.accountError, content)));
    column->addSpacing(10);
    const auto toggle = [target] {
        if (target) {
            target->toggleEye();
        }
    };
    PwdInputBoxOptions passwordOptions;
    passwordOptions.label = text("(Enter Combination of 6 digits)");
    passwordOptions.hint = text("enter_your_password");
    passwordOptions.maxLength = 6;
    // Set before the options are copied for the second box, so both boxes get it.
    passwordOptions.numericKeyboard = true;
    m_password = new PasswordBoxSlot(controller.passwordHidden, controller.passwordInput, toggle, passwordOptions,
                                     content);
    m_password->setObjectName(QStringLiteral("newPasswordBox"));
    column->addWidget(m_password);
    column->addWidget(sidePadded(errorLine(controller.passwordError, content)));
    column->addSpacing(10);
    PwdInputBoxOptions confirmOptions = passwordOptions;
    confirmOptions.label = text("Re-enter Password");
    m_confirm = new PasswordBoxSlot(controller.passwordHidden, controller.confirmInput, toggle, confirmOptions,
                                    content);
    m_confirm->setObjectName(QStringLiteral("confirmBox"));
    column->addWidget(m_confirm);
    column->addWidget(sidePadded(errorLine(controller.confirmError, content)));
    column->addSpacing(10);
    newer::MyButtonOptions doneOptions;
    // 470 wide in a column of 500, which leaves 15 on each side once centred.
    doneOptions.width = 500 - 30;
    doneOptions.height = 57;
    auto* done = new newer::MyButton([target] {
        if (target) {
            framework::startTask(target->resetPassword(), QStringLiteral("password reset"));
        }
    }, text("done"), doneOptions, content);
    done->setObjectName(QStringLiteral("doneButton"));
    m_done = done;
    column->addWidget(done, 0, Qt::AlignHCenter);
    loadingCoverFor(controller, this);
}

void ResetPasswordQuestion::mousePressEvent(QMouseEvent* event)
{
    dropFormKeyboardFocus();
    QWidget::mousePressEvent(event);
}

namespace {
// Registration is a side effect of initialising these constants, so it needs no call from
// elsewhere. Only factories are stored at that point: a widget made this early would come before
// the QApplication that Qt requires.
const bool kForgetRegistered = PageSources::registerPage(
    QStringLiteral("/forgot_password"),
    {[]() -> QWidget* { return new ForgetPasswordView; }, std::make_shared<ForgetPasswordBinding>()});
// No binding is given, so pageController alone supplies this page's controller: the registered one
// if there is one, otherwise a new one.
const bool kResetRegistered = PageSources::registerPage(
    QStringLiteral("/ResetPasswordQuestion"), {[]() -> QWidget* { return new ResetPasswordQuestion; }, nullptr});
} // namespace

} // namespace app
