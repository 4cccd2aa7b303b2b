#include "app/account/register_pages.h"
#include "app/core/translation_service.h"

#include "app/account/account_form_parts.h"
#include "app/account/question_menu.h"
#include "app/core/app_theme.h"
#include "app/service/usage_tracking.h"
#include "app/service/user_data.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/newer_buttons.h"
#include "app/ui_kit/older_app_bar.h"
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
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <chrono>

namespace app {

namespace {

// The method selector: a rounded, bordered panel with the two-segment switch and the caption under it.
class VerificationTab final : public QWidget {
public:
    VerificationTab(RegisterController& controller, QWidget*& emailTab, QWidget*& questionTab, QWidget* parent)
        : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(10);
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        QPointer<RegisterController> target(&controller);
        const auto segment = [this, target](const char* key, int method) {
            auto* label =
                makePlainLabel(text(key), uiFont(13, 400), accountFormTheme().dividerColor, Qt::AlignCenter);
            label->setFixedHeight(34);
            auto* button = new ThrottleButton([target, method] {
                if (target) {
                    target->method.setValue(method);
                }
            }, label, this);
            button->setObjectName(method == 1 ? QStringLiteral("emailTab") : QStringLiteral("questionTab"));
            m_labels.append(label);
            return button;
        };
        emailTab = segment("email_verification", 1);
        questionTab = segment("verification_question", 2);
        row->addWidget(emailTab, 1);
        row->addWidget(questionTab, 1);
        column->addLayout(row);
        column->addWidget(keyText("choose_email", uiFont(11), QColor(0xFF918F99), this));
        paintSegments(controller.method.value());
        controller.method.listen(this, [this](const int& method) { paintSegments(method); });
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.setPen(QPen(QColor(0xFFE5E5EA), 1));
        painter.drawPath(path);
    }

private:
    void paintSegments(int method)
    {
        for (qsizetype i = 0; i < m_labels.size(); ++i) {
            const bool current = method == i + 1;
            QLabel* label = m_labels.at(i);
            label->setFont(uiFont(13, current ? 700 : 400));
            label->setStyleSheet(current ? QStringLiteral("background:%1; color:white; border-radius:8px;")
                                               .arg(accountFormTheme().focusColor.name())
                                         : QStringLiteral("background:transparent; color:%1;")
                                               .arg(accountFormTheme().dividerColor.name()));
        }
    }

    QList<QLabel*> m_labels;
};

} // namespace

RegisterView::RegisterView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("registerView"));
    fillBackground(this, Qt::white);
    m_controller = &framework::Registry::instance().find<RegisterController>();
    RegisterController& controller = *m_controller;
    QPointer<RegisterController> target(m_controller);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(imAppBar(text("register"), this));
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 10, 0, 30);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    auto* content = new QWidget(body);
    content->setFixedWidth(460);
    bodyColumn->addWidget(content, 0, Qt::AlignHCenter);
    bodyColumn->addStretch(1);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    InputBoxOptions accountOptions;
    accountOptions.label = text("Your account Name (Consists of 3-15 characters)");
    accountOptions.hintText = text("enter_account_name");
    accountOptions.maxLength = 15;
    m_account = new InputBoxWidget(controller.accountInput, accountOptions, content);
    m_account->setObjectName(QStringLiteral("accountBox"));
    focusOnPress(m_account);
    column->addWidget(m_account);
    column->addWidget(sidePadded(errorLine(controller.nameError, content)));

    const auto toggle = [target] {
        if (target) {
            target->toggleEye();
        }
    };
    PwdInputBoxOptions passwordOptions;
    passwordOptions.label = text("Enter Combination of 5-12 digits+letters");
    passwordOptions.hint = text("enter_your_password");
    passwordOptions.maxLength = 12;
    auto* password =
        new PasswordBoxSlot(controller.passwordHidden, controller.passwordInput, toggle, passwordOptions, content);
    password->setObjectName(QStringLiteral("passwordBox"));
    column->addWidget(password);
    column->addWidget(sidePadded(errorLine(controller.passwordError, content)));
    PwdInputBoxOptions repeatOptions;
    repeatOptions.hint = text("Re-enter Password");
    repeatOptions.maxLength = 12;
    auto* repeat = new PasswordBoxSlot(controller.passwordHidden, controller.repeatInput, toggle, repeatOptions, content);
    repeat->setObjectName(QStringLiteral("repeatBox"));
    column->addWidget(repeat);
    column->addWidget(sidePadded(errorLine(controller.repeatError, content)));

    auto* tabHolder = new QWidget(content);
    auto* tabLayout = new QVBoxLayout(tabHolder);
    tabLayout->setContentsMargins(16, 0, 16, 0);
    tabLayout->addWidget(new VerificationTab(controller, m_emailTab, m_questionTab, tabHolder));
    column->addWidget(tabHolder);

    m_pane = new QStackedWidget(content);
    column->addWidget(m_pane);
    auto* emailPane = new QWidget;
    auto* emailColumn = new QVBoxLayout(emailPane);
    emailColumn->setContentsMargins(0, 6, 0, 0);
    emailColumn->setSpacing(6);
    auto* emailRow = new QHBoxLayout;
    emailRow->setContentsMargins(0, 0, 16, 0);
    InputBoxOptions emailOptions;
    emailOptions.hintText = text("type_here_your_email");
    auto* email = new InputBoxWidget(controller.emailInput, emailOptions, emailPane);
    email->setObjectName(QStringLiteral("emailBox"));
    focusOnPress(email);
    emailRow->addWidget(email, 1);
    m_send = new SendCodeButton(controller.countDown.count, controller.countDown.sendLabel, EmailCodeCountDown::kIdleCount, [target] {
        if (target) {
            target->sendTap();
        }
    }, emailPane);
    emailRow->addWidget(m_send, 0, Qt::AlignBottom);
    emailColumn->addLayout(emailRow);
    emailColumn->addWidget(sidePadded(errorLine(controller.emailError, emailPane)));
    InputBoxOptions codeOptions;
    codeOptions.hintText = text("OTP_here");
    auto* code = new InputBoxWidget(controller.codeInput, codeOptions, emailPane);
    code->setObjectName(QStringLiteral("codeBox"));
    focusOnPress(code);
    emailColumn->addWidget(code);
    emailColumn->addStretch(1);
    m_pane->addWidget(emailPane);

    auto* questionPane = new QWidget;
    auto* questionColumn = new QVBoxLayout(questionPane);
    questionColumn->setContentsMargins(0, 6, 0, 0);
    questionColumn->setSpacing(6);
    const auto slot = [&, target](int index, TextInput& answer, const char* caption) {
        questionColumn->addWidget(
            sidePadded(keyText(caption, uiFont(12, 700), accountFormTheme().dividerColor, questionPane), 16));
        QuestionSlotSource source = questionSlotSource(target, index);
        source.onOpening = [target] {
            if (target) {
                target->menuOpening();
            }
        };
        auto* view = new QuestionSlotView(std::move(source), questionPane);
        view->setObjectName(QStringLiteral("questionSlot%1").arg(index));
        questionColumn->addWidget(view);
        InputBoxOptions answerOptions;
        answerOptions.hintText = text("type_answer");
        auto* box = new InputBoxWidget(answer, answerOptions, questionPane);
        box->setObjectName(QStringLiteral("answerBox%1").arg(index));
        focusOnPress(box);
        questionColumn->addWidget(box);
        return view;
    };
    m_first = slot(1, controller.firstAnswer, "account_hint");
    m_second = slot(2, controller.secondAnswer, "account_hint2");
    questionColumn->addStretch(1);
    m_pane->addWidget(questionPane);
    refreshQuestionSlots(controller, this, m_first, m_second);

    // Footer: back to the sign-in, then the register button.
    auto* footerLine = new QWidget(content);
    auto* footerRow = new QHBoxLayout(footerLine);
    footerRow->setContentsMargins(0, 10, 0, 4);
    footerRow->setSpacing(4);
    footerRow->addStretch(1);
    footerRow->addWidget(makePlainLabel(text("already_have_account"), uiFont(12), QColor(0xFF918F99),
                                        Qt::AlignCenter, footerLine));
    footerRow->addWidget(makePlainLabel(text("login"), uiFont(12, 700), accountFormTheme().focusColor,
                                        Qt::AlignCenter, footerLine));
    footerRow->addWidget(makePlainLabel(text("here"), uiFont(12), QColor(0xFF918F99), Qt::AlignCenter, footerLine));
    footerRow->addStretch(1);
    auto* login = new ThrottleButton([] {
        if (framework::Navigator* navigator = framework::Navigator::instance()) {
            navigator->maybeBack();
        }
    }, footerLine, content);
    login->setObjectName(QStringLiteral("loginLink"));
    login->setCursor(Qt::PointingHandCursor);
    m_login = login;
    column->addWidget(login);
    newer::MyButtonOptions registerOptions;
    registerOptions.width = kFillWidth;
    registerOptions.height = 32;
    auto* registerButton = new newer::MyButton([target] {
        dropFormKeyboardFocus();
        if (target) {
            framework::startTask(target->goRegin(), QStringLiteral("registration"));
        }
    }, text("register"), registerOptions, content);
    registerButton->setObjectName(QStringLiteral("registerButton"));
    m_register = registerButton;
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(16, 0, 16, 0);
    buttonRow->addWidget(registerButton);
    column->addLayout(buttonRow);

    showMethod();
    controller.method.listen(this, [this](const int&) { showMethod(); });
    loadingCoverFor(controller, this);
}

void RegisterView::showMethod()
{
    if (m_controller) {
        m_pane->setCurrentIndex(m_controller->method.value() == 2 ? 1 : 0);
    }
}

void RegisterView::mousePressEvent(QMouseEvent* event)
{
    dropFormKeyboardFocus();
    QWidget::mousePressEvent(event);
}

namespace {

// A placeholder step: the whole page one tap area that records its usage code and takes the focus away.
QWidget* placeholderBody(QWidget* page, const QString& usageCode, int topSpace)
{
    fillBackground(page, QColor(0xFFF7F7F7));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, topSpace, 0, 0);
    auto* area = new QWidget;
    auto* tap = new ThrottleButton([usageCode] {
        reportUsage(usageCode);
        dropFormKeyboardFocus();
    }, area, page, std::chrono::milliseconds(300));
    tap->setObjectName(QStringLiteral("placeholderTap"));
    layout->addWidget(tap, 1);
    return tap;
}

} // namespace

ZavezozorInputCodeView::ZavezozorInputCodeView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("zavezozorInputCodeView"));
    m_tap = placeholderBody(this, QStringLiteral("aai***001"), 30);
}

ZavezozorInputPasswordView::ZavezozorInputPasswordView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("zavezozorInputPasswordView"));
    m_tap = placeholderBody(this, QStringLiteral("aaj***001"), 0);
}

namespace {
const bool kRegisterRegistered = PageSources::registerPage(
    QStringLiteral("/register"),
    {[]() -> QWidget* { return new RegisterView; }, std::make_shared<RegisterBinding>()});
const bool kCodeRegistered = PageSources::registerPage(
    QStringLiteral("/input-code"),
    {[]() -> QWidget* { return new ZavezozorInputCodeView; }, std::make_shared<RegisterBinding>()});
const bool kPasswordRegistered = PageSources::registerPage(
    QStringLiteral("/input-password"),
    {[]() -> QWidget* { return new ZavezozorInputPasswordView; }, std::make_shared<RegisterBinding>()});
} // namespace

} // namespace app
