/*
 * Builds the password login page and wires it to a LoginController that it registers for itself.
 * Typed text lives in the controller's inputs and taps call its methods, while changes of
 * passwordHidden and agreementAccepted come back through listeners that rebuild the widgets
 * showing them. A login tap without the agreement opens a dialog whose OK continues the login. The
 * language menu is an overlay filled from the controller's list. The registry owns the controller,
 * so callbacks that use it hold a QPointer and test it first.
 */
#include "app/account/login_page.h"
#include "app/core/translation_service.h"

#include "app/account/account_form_parts.h"
#include "app/account/login_controller.h"
#include "app/core/app_theme.h"
#include "app/service/user_data.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/newer_buttons.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/pwd_input_box.h"
#include "app/ui_kit/settings_rows.h"
#include "app/ui_kit/text_inputs.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "app/web/web_library.h"
#include "framework/registry.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// Looked up anew on each call. Code that calls it while painting picks up a changed theme at the
// next repaint; a label built with it keeps the colour it was given.
QColor focusColor() { return themeForPreference(UserData::instance().theme()).focusColor; }

// A label whose text is a translation key, shown again whenever the language changes.
QLabel* keyLabel(const char* key, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = makePlainLabel(text(key), font, color, Qt::AlignLeft | Qt::AlignVCenter, parent);
    const QString name = QString::fromLatin1(key);
    // The label is the context object, so the connection ends with it and the lambda never meets a
    // deleted label. The key is captured as a QString of its own.
    QObject::connect(&framework::Translations::instance(), &framework::Translations::localeChanged, label,
                     [label, name] { label->setText(framework::translate(name)); });
    return label;
}

// A bold link in the focus colour.
ThrottleButton* link(const char* key, QString suffix, std::function<void()> onTap, QWidget* parent)
{
    // The label starts without a parent and is handed to the button below. The suffix is no part
    // of the translation, so the language handler has to append it again.
    auto* label = makePlainLabel(text(key) + suffix, uiFont(13, 700), focusColor(), Qt::AlignCenter);
    const QString name = QString::fromLatin1(key);
    QObject::connect(&framework::Translations::instance(), &framework::Translations::localeChanged, label,
                     [label, name, suffix] { label->setText(framework::translate(name) + suffix); });
    auto* button = new ThrottleButton(std::move(onTap), label, parent);
    // The name is built from the key, as in "link_register_account".
    button->setObjectName(QStringLiteral("link_") + name);
    return button;
}

// The square language button: the white icon on the focus colour, radius 8.
class LanguageSquare final : public QWidget {
public:
    explicit LanguageSquare(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(35, 35);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(rect(), 8, 8);
        painter.fillPath(path, focusColor());
        const QPixmap icon = uiAssetPixmap(QStringLiteral("ic_lang"), QSize(21, 21), QColor(Qt::white));
        if (!icon.isNull()) {
            // The 21 px icon is centred in the 35 px square: (35 - 21) / 2 = 7.
            painter.drawPixmap(7, 7, icon);
        }
    }
};

// The language menu's box: radius 15 on the canvas colour.
class MenuBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(rect(), 15, 15);
        painter.fillPath(path, themeForPreference(UserData::instance().theme()).canvasColor);
    }
};

} // namespace

ZavezozorLoginPage::ZavezozorLoginPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("zavezozorLoginPage"));
    fillBackground(this, Qt::white);

    // The page's own controller, in place of any registered one.
    framework::Registry& registry = framework::Registry::instance();
    // Starting with a fresh controller means that text typed on an earlier visit does not carry
    // over to this one.
    if (registry.isRegistered<LoginController>()) {
        registry.remove<LoginController>({}, true);
    }
    // The registry takes ownership; m_controller only points to the object and must not delete it.
    m_controller = &registry.put<LoginController>(std::make_unique<LoginController>());
    LoginController& controller = *m_controller;

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the page's width but is not squeezed below its minimum; the area scrolls
    // instead.
    scroll->setWidgetResizable(true);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("loginBody"));
    m_column = new QVBoxLayout(body);
    // The form starts at y 180, below the language button, which floats over the page from y 50 to
    // 85.
    m_column->setContentsMargins(0, 180, 0, 40);
    m_column->setSpacing(0);
    scroll->setWidget(body);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto* content = new QWidget(body);
    // Together with the minimum of 380 set below, this keeps the form between 380 and 420 wide,
    // centred in the page.
    content->setMaximumWidth(420);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_column->addWidget(content, 0, Qt::AlignHCenter);
    m_column->addStretch(1);
    content->setMinimumWidth(380);

    auto* header = new QWidget(content);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(25, 0, 25, 0);
    headerColumn->setSpacing(8);
    auto* logo = new AssetPicture(QStringLiteral("ic_logo_murvel"), QSizeF(60, 60), std::nullopt, header);
    logo->setObjectName(QStringLiteral("logo"));
    headerColumn->addWidget(logo, 0, Qt::AlignLeft);
    headerColumn->addSpacing(8);
    headerColumn->addWidget(keyLabel("welcome_back", uiFont(23, 600), QColor(0xFF312B3E), header));
    headerColumn->addWidget(keyLabel("sign_to_chatting", uiFont(15), QColor(0xFF918F99), header));
    column->addWidget(header);
    column->addSpacing(28);

    InputBoxOptions accountOptions;
    accountOptions.hintText = text("enter_account_name");
    m_account = new InputBoxWidget(controller.accountInput, accountOptions, content);
    m_account->setObjectName(QStringLiteral("accountBox"));
    // A press anywhere on the box moves the keyboard into its field.
    m_account->box()->installEventFilter(this);
    column->addWidget(m_account);
    column->addSpacing(14);

    // A layout of its own holds the password box's place in the column, since buildPasswordBox
    // replaces the widget and would otherwise have to find its position again.
    m_passwordSlot = new QVBoxLayout;
    m_passwordSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_passwordSlot);
    buildPasswordBox();
    // The box above is the first one; changes of the eye state build the later ones here. The page
    // is the listener's owner, as the callback uses this.
    controller.passwordHidden.listen(this, [this](const bool&) { buildPasswordBox(); });
    column->addSpacing(12);

    auto* links = new QHBoxLayout;
    links->setContentsMargins(16, 0, 16, 0);
    links->addWidget(link("forget_password?", QString(), [] {
        if (auto* navigator = framework::Navigator::instance()) {
            navigator->open(QStringLiteral("/forgot_password"));
        }
    }, content));
    links->addStretch(1);
    // Shared by the callbacks below. The controller belongs to the registry and can be removed
    // while the page still exists.
    QPointer<LoginController> target(&controller);
    links->addWidget(link("register_account", QStringLiteral(" "), [target] {
        if (target) {
            target->getRegister();
        }
    }, content));
    column->addLayout(links);
    column->addSpacing(24);

    newer::MyButtonOptions loginOptions;
    loginOptions.width = kFillWidth;
    loginOptions.height = 32;
    auto* login = new newer::MyButton([this] { onLoginTap(); }, text("login"), loginOptions, content);
    login->setObjectName(QStringLiteral("loginButton"));
    m_login = login;
    auto* loginRow = new QHBoxLayout;
    loginRow->setContentsMargins(16, 0, 16, 0);
    loginRow->addWidget(login);
    column->addLayout(loginRow);
    column->addSpacing(16);

    auto* agreement = new QHBoxLayout;
    agreement->setContentsMargins(12, 0, 16, 0);
    agreement->setSpacing(0);
    // A tap only flips the value. The picture follows through the listener below, so the dialog's
    // answers, which set the same value, update the check as well.
    m_check = new ThrottleButton([target] {
        if (target) {
            target->agreementAccepted.setValue(!target->agreementAccepted.value());
        }
    }, nullptr, content);
    m_check->setObjectName(QStringLiteral("agreementCheck"));
    m_check->setFixedSize(30, 30);
    agreement->addWidget(m_check);
    // Has to come after m_check is set: refreshAgreement returns early without it, and the button,
    // created with no content, would stay empty.
    refreshAgreement();
    controller.agreementAccepted.listen(this, [this](const bool&) { refreshAgreement(); });
    const QColor grey(0xFF918F99);
    agreement->addWidget(keyLabel("agree_protocol1", uiFont(11), grey, content));
    // The returned lambda keeps the bare pointer, not a copy of the text, so it may only be given
    // string literals or other text that outlives the button.
    auto openAgreement = [](const char* type) {
        return [type] { WebLibrary::openAgreementPage(QString::fromLatin1(type)); };
    };
    auto* userAgreement = new ThrottleButton(openAgreement("2"),
                                             keyLabel("agree_protocol2", uiFont(11, 700), QColor(0xFF312B3E), nullptr),
                                             content);
    userAgreement->setObjectName(QStringLiteral("userAgreement"));
    agreement->addWidget(userAgreement);
    agreement->addWidget(keyLabel("agree_protocol3", uiFont(11), grey, content));
    auto* privacy = new ThrottleButton(openAgreement("1"),
                                       keyLabel("agree_protocol4", uiFont(11, 700), QColor(0xFF312B3E), nullptr),
                                       content);
    privacy->setObjectName(QStringLiteral("privacyPolicy"));
    agreement->addWidget(privacy);
    agreement->addStretch(1);
    column->addLayout(agreement);

    // A child of the page and not of the scrolled body, so it stays in its corner while the form
    // scrolls. Its position is set in resizeEvent.
    m_language = new ThrottleButton([this] { showLanguageMenu(); }, new LanguageSquare, this);
    m_language->setObjectName(QStringLiteral("languageButton"));
    m_language->setFixedSize(35, 35);
    m_language->raise();

    // Created last and sized in resizeEvent, which also keeps it above the other widgets.
    m_loading = loadingCoverFor(controller, this);
}

ZavezozorLoginPage::~ZavezozorLoginPage() = default;

// Replaces the whole box instead of switching its mode. The typed password survives because it is
// held in the controller's passwordInput, which the new box is given. The constructor calls this
// once, the passwordHidden listener on changes.
void ZavezozorLoginPage::buildPasswordBox()
{
    if (!m_controller) {
        return;
    }
    // Read before the old box is hidden, as hiding a widget takes the focus from its field.
    const bool hadFocus = m_password && m_password->textField()->field()->hasFocus();
    if (m_password) {
        m_password->hide();
        // Deleted later, because the rebuild usually starts in the old box's own eye button; an
        // immediate delete would destroy a widget whose handler is still running.
        m_password->deleteLater();
    }
    PwdInputBoxOptions options;
    options.hint = QStringLiteral("********");
    QPointer<LoginController> target(m_controller);
    m_password = new PwdInputBoxNew(m_controller->passwordHidden.value(), m_controller->passwordInput, [target] {
        if (target) {
            target->toggleEye();
        }
    }, options);
    m_password->setObjectName(QStringLiteral("passwordBox"));
    // The outer widget has the same name, but findChild searches descendants only and so returns
    // the inner box. Each rebuild creates a new inner box, so the filter has to be installed
    // again.
    if (auto* box = m_password->findChild<QWidget*>(QStringLiteral("passwordBox"))) {
        box->installEventFilter(this);
    }
    m_passwordSlot->addWidget(m_password);
    // Without this, a tap on the eye in the middle of typing would leave the keyboard without a
    // field.
    if (hadFocus) {
        m_password->textField()->field()->setFocus();
    }
}

void ZavezozorLoginPage::refreshAgreement()
{
    if (!m_controller || !m_check) {
        return;
    }
    // The old picture goes once control is back in the event loop; until then the new one, created
    // later, lies above it.
    if (m_checkPicture) {
        m_checkPicture->deleteLater();
    }
    const QString asset = m_controller->agreementAccepted.value() ? QStringLiteral("user_agreement_selected")
                                                                  : QStringLiteral("user_agreement");
    auto* picture = new AssetPicture(asset, QSizeF(30, 30), std::nullopt, m_check);
    picture->setObjectName(asset);
    // Presses have to pass through to m_check, since the picture covers the button's full 30 x 30
    // area.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A child added to a parent that is already visible stays hidden until it is shown.
    picture->show();
    m_checkPicture = picture;
}

void ZavezozorLoginPage::onLoginTap()
{
    // True means that the login has started. False means that the agreement is missing, and the
    // dialog below asks for it.
    if (!m_controller || m_controller->loginTap()) {
        return;
    }
    QPointer<LoginController> target(m_controller);
    MyPopUpOptions options;
    // Declining closes the dialog and sets the agreement to false, which also redraws the check;
    // no login starts.
    options.functionCancel = [target] {
        if (target) {
            target->declineAgreement();
        }
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismiss();
        }
    };
    // The OK colour is the button's fill under its white label.
    options.colorTextOk = QColor(0xFF6715FF);
    showMyPopUp(text("agree"), text("disagree"), QString(), text("agreement_text"), [target] {
        // dismiss() names no overlay, so the dialog is closed before the login starts and can put
        // a loading box or a toast on the host.
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismiss();
        }
        if (target) {
            target->acceptAgreementAndLogin();
        }
    }, options);
}

QWidget* languageMenuPanel(const QList<LanguageList>& entries, int selected, std::function<void(int)> onChoose)
{
    // Built without a parent; the caller has to hand it to an owner, as showLanguageMenu does with
    // the overlay host.
    auto* box = new MenuBox;
    box->setObjectName(QStringLiteral("languageMenu"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(25, 20, 25, 12);
    column->setSpacing(0);
    // Every language of the list is offered, the last one too.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        CommonSingleChooseItemOptions options;
        options.icon = QStringLiteral("ic_lang");
        // Each row captures its own copy of the index, the position in entries, which is also what
        // chooseMenuLanguage expects.
        const int index = static_cast<int>(i);
        auto* row = new CommonSingleChooseItem(
            index == selected, LoginController::menuLabel(entries.at(i).languageCode.value_or(QString())),
            [onChoose, index] {
                // With an empty onChoose the rows are still shown, but a tap on them has no
                // effect.
                if (onChoose) {
                    onChoose(index);
                }
            },
            options, box);
        row->setObjectName(QStringLiteral("languageRow"));
        column->addWidget(row);
    }
    // The side margins of 25 and 25 take the 50, which leaves 700 for the rows.
    box->setFixedWidth(700 + 50);
    return box;
}

QWidget* ZavezozorLoginPage::showLanguageMenu()
{
    OverlayHost* host = OverlayHost::current();
    // Returns null and shows nothing when there is no overlay host or no controller.
    if (!host || !m_controller) {
        return nullptr;
    }
    QPointer<LoginController> target(m_controller);
    // The rows are built once from the current values. A list that arrives while the menu is open
    // appears the next time it is opened.
    QWidget* box = languageMenuPanel(m_controller->languages.value(), m_controller->selectedLanguage.value(),
                                     [target](int index) {
                                         // The menu closes first, then the language switches.
                                         if (OverlayHost* overlay = OverlayHost::current()) {
                                             overlay->dismiss();
                                         }
                                         if (target) {
                                             target->chooseMenuLanguage(index);
                                         }
                                     });
    OverlayOptions options;
    options.clickMaskDismiss = true;
    host->showOverlay(box, std::move(options));
    return box;
}

bool ZavezozorLoginPage::eventFilter(QObject* watched, QEvent* event)
{
    // Handles presses on the two input boxes; other events go on to the base class. Returning true
    // ends the press here.
    if (event->type() == QEvent::MouseButtonPress) {
        // Taken here: the page's own press handler would take the focus away again.
        if (m_account && watched == m_account->box()) {
            ImFocnsNodeManager::requestFocus(m_account->formField()->field());
            return true;
        }
        // Compares the parent with the present m_password, so the filter still works after a
        // rebuild, and an old box awaiting deletion no longer matches.
        if (m_password && watched->parent() == m_password) {
            ImFocnsNodeManager::requestFocus(m_password->textField()->field());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ZavezozorLoginPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the button 20 px from the right edge: on a page 1000 wide, 1000 - 20 - 35 puts it at x
    // 945.
    m_language->move(width() - 20 - m_language->width(), 50);
    m_language->raise();
    m_loading->setGeometry(rect());
    // Raised after the language button, so the cover lies over it too and the language cannot be
    // switched through it.
    m_loading->raise();
}

void ZavezozorLoginPage::mousePressEvent(QMouseEvent* event)
{
    // A press beside the inputs takes the keyboard focus away.
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
    QWidget::mousePressEvent(event);
}

namespace {
// The constant exists for its initialiser, which registers the page during static initialisation.
// The factory creates a new page when called; the binding offers the lazy controller that the
// page's constructor then replaces.
const bool kLoginPageRegistered = PageSources::registerPage(
    QStringLiteral("/zavezozor-login"),
    {[]() -> QWidget* { return new ZavezozorLoginPage; }, std::make_shared<LoginBinding>()});
} // namespace

} // namespace app
