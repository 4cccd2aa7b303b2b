/*
 * Runs the profile set-up after a registration: picking or photographing an avatar, typing a
 * nickname and sending them. InitRegisterBinding must have registered the controller before
 * InitInfoRegister is constructed, since the page looks it up there. The page's callbacks call the
 * controller, whose avatar and nickname observables drive showAvatar and refreshDone, and these
 * replace the affected widget. Network and camera work runs in coroutines that check a life guard
 * after a wait, because the controller may be destroyed meanwhile. One process-wide set of sources
 * decides where the pictures come from.
 */
#include "app/account/init_register.h"
#include "app/core/translation_service.h"

#include "app/account/account_form_parts.h"
#include "app/account/login_controller.h"
#include "app/account/sign_in_steps.h"
#include "app/core/app_theme.h"
#include "app/service/files/camera_util.h"
#include "app/service/http/repository_impl.h"
#include "app/service/local_files.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/newer_buttons.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace app {

namespace {

// A function-local static is created on first use, so it doesn't depend on the order in which
// other statics are initialised.
ProfilePictureSources& sources()
{
    static ProfilePictureSources installed;
    return installed;
}

// An installed source wins over the gallery dialog. Callers have to treat both nullopt and an
// empty path as "nothing picked".
std::optional<QString> pickImage()
{
    if (sources().pickImage) {
        return sources().pickImage();
    }
    return PickerUtilities::pickSingleImageFromGallery(QApplication::activeWindow());
}

// This is no coroutine itself: it passes on the task of the chosen source, and the caller awaits
// that.
QCoro::Task<std::optional<QString>> takePicture()
{
    if (sources().takePicture) {
        return sources().takePicture();
    }
    return CameraUtil::goTakePictures();
}

// Answers an empty string when the data is no object, the key is missing or its value isn't a
// string, so {"smfileUrl": 5} counts as no address. The type test comes first because get would
// throw on a wrong type.
QString smallFileUrl(const ApiResponse& reply)
{
    const nlohmann::ordered_json& data = reply.data;
    if (!data.is_object()) {
        return {};
    }
    const auto found = data.find("smfileUrl");
    return found != data.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// The rounded panel of the page body: radius 20 at the top, dark in dark mode and white otherwise.
class TopRoundedPanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The path reaches 20 px below the widget, so its lower round corners are clipped away. At
        // a height of 600 it ends at 620, and the curve starts at 600, leaving the bottom edge
        // square.
        path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 20), 20, 20);
        // The theme is read at each paint, so a change shows with the next repaint.
        const bool dark = UserData::instance().theme() == QLatin1String("dark");
        painter.fillPath(path, dark ? QColor(0xFF1C1C1E) : QColor(Qt::white));
    }
};

// The light grey rounded card of the avatar.
class AvatarCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(rect(), 12, 12);
        painter.fillPath(path, QColor(0xFFF7F7FC));
    }
};

} // namespace

// Replaces the whole set. A member left empty falls back to the built-in source, and since the set
// is read at each pick, the change counts from the next one.
void setProfilePictureSources(ProfilePictureSources installed) { sources() = std::move(installed); }

InitRegisterController::InitRegisterController() = default;

InitRegisterController::InitRegisterController(RepositoryImpl& repository)
    : BaseController(repository)
{
}

void InitRegisterController::onInit()
{
    BaseController::onInit();
    // Copies each edit into the nickname observable, which the page listens to for its "done"
    // button.
    nicknameInput.listen(this, [this](const QString& value) { nickname.setValue(value); });
}

void InitRegisterController::chooseAvatar()
{
    const std::optional<QString> picked = pickImage();
    if (!picked || picked->isEmpty()) {
        return;
    }
    // Until the upload answers with an address, avatar holds a local path; afterwards it holds
    // that address.
    avatar.setValue(*picked);
    framework::startTask(uploadAvatar(*picked, QFileInfo(*picked).fileName()), QStringLiteral("avatar upload"));
}

// Unlike chooseAvatar, this doesn't put the photo's path into avatar: the new picture appears only
// when uploadAvatar receives an address.
QCoro::Task<> InitRegisterController::camera()
{
    // Taken before the wait, as the members may no longer be touched afterwards unless the guard
    // still says alive.
    const framework::LifeGuard alive = guard();
    auto taking = takePicture();
    const std::optional<QString> photo = co_await std::move(taking);
    if (!alive || !photo || photo->isEmpty()) {
        // No camera or no photo: nothing happens.
        co_return;
    }
    framework::startTask(uploadAvatar(*photo, QStringLiteral("temp")), QStringLiteral("avatar upload"));
}

// The strings are taken by value because callers start this without awaiting it: the coroutine
// keeps its own copies while the caller's variables go out of scope. Since standard exceptions are
// caught here, a failed upload doesn't stop changeNickName either.
QCoro::Task<> InitRegisterController::uploadAvatar(QString path, QString fileName)
{
    const framework::LifeGuard alive = guard();
    const QString userId = PreferencesStore::instance().getString(QString::fromLatin1(prefs::kUserId));
    try {
        auto request = repository().uploadAvatar(userId, path, fileName);
        const ApiResponse reply = co_await std::move(request);
        if (!alive) {
            co_return;
        }
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismiss();
        }
        const QString address = smallFileUrl(reply);
        // A reply without a usable address leaves the shown picture as it is.
        if (!address.isEmpty()) {
            avatar.setValue(address);
        }
        PreferencesStore::instance().setString(QString::fromLatin1(prefs::kFaceUrl), avatar.value());
    } catch (const std::exception&) {
        // Silent: the card keeps what it showed.
    }
}

// Checks the nickname, uploads the avatar if there is one, sends the name, and only then stores it
// and opens "/main". Each step waits for the one before it, and a missing reply to the name
// request ends the sequence on this page.
QCoro::Task<> InitRegisterController::changeNickName()
{
    const framework::LifeGuard alive = guard();
    // The copy fixes the name for the whole sequence: edits made during the waits change neither
    // what is sent nor what is stored.
    const QString name = nicknameInput.value();
    if (name.isEmpty()) {
        showPlainToast(text("nickname_hint"));
        co_return;
    }
    if (!avatar.value().isEmpty()) {
        co_await uploadAvatar(avatar.value(), QStringLiteral("avatar"));
        // The page may have been closed during the upload; without this test the code below would
        // use a destroyed controller.
        if (!alive) {
            co_return;
        }
    }
    const QString userId = PreferencesStore::instance().getString(QString::fromLatin1(prefs::kUserId));
    auto request = repository().updateUserInfo(userId, name, QString());
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> reply = co_await std::move(call);
    // No reply means the name wasn't accepted, so nothing is stored and the user stays here to try
    // again.
    if (!alive || !reply) {
        co_return;
    }
    resetPageState();
    // Stored before "/main" opens, so that a page reading the preference there already finds the
    // new name.
    PreferencesStore::instance().setString(QString::fromLatin1(prefs::kUserName), name);
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->open(QStringLiteral("/main"));
    }
}

// Starts the sign-out step supplied by signInSteps and returns without waiting for it; no
// navigation happens here.
void InitRegisterController::signOut()
{
    framework::startTask(awaitSignInStep(signInSteps().signOut, "signOut"), QStringLiteral("sign out"));
}

void InitRegisterBinding::dependencies()
{
    // The factory runs at the first find, which normally comes from the page's constructor.
    framework::Registry::instance().lazyPut<InitRegisterController>(
        [] { return std::make_unique<InitRegisterController>(); });
}

InitInfoRegister::InitInfoRegister(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("initInfoRegister"));
    fillBackground(this, QColor(0xFFF7F7F7));
    m_controller = &framework::Registry::instance().find<InitRegisterController>();
    InitRegisterController& controller = *m_controller;
    // The callbacks that outlive this constructor hold a guarded pointer, as the controller's life
    // is not tied to the page's.
    QPointer<InitRegisterController> target(m_controller);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    ImAppBarOptions barOptions;
    barOptions.onBack = [target] {
        if (target) {
            target->signOut();
        }
    };
    ImAppBar* bar = imAppBar(text("set_your_nickname"), this, barOptions);
    m_back = bar->backButton();
    outer->addWidget(bar);

    auto* panel = new TopRoundedPanel(this);
    outer->addWidget(panel, 1);
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(0, 20, 0, 20);
    auto* scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // An opaque viewport would cover the panel's colour and its round corners.
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    scroll->setWidget(body);
    // The panel's own colour shows through (setWidget turns the filling on).
    body->setAutoFillBackground(false);
    panelColumn->addWidget(scroll, 1);

    auto* content = new QWidget(body);
    // The same width as the "done" button, so both line up when centred.
    content->setFixedWidth(420);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(16);
    column->addWidget(content, 0, Qt::AlignHCenter);
    column->addStretch(1);

    auto* card = new AvatarCard(content);
    card->setFixedHeight(170);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 20, 0, 16);
    cardColumn->setSpacing(12);
    // The avatar has a layout of its own so that a replacement lands in the same place, above the
    // edit row, and not at the end of the card.
    m_avatarSlot = new QVBoxLayout;
    cardColumn->addLayout(m_avatarSlot);
    auto* editRow = new QWidget;
    auto* editLayout = new QHBoxLayout(editRow);
    editLayout->setContentsMargins(0, 0, 0, 0);
    editLayout->setSpacing(6);
    editLayout->addWidget(new AssetPicture(QStringLiteral("ic_edit"), QSizeF(16, 16), std::nullopt, editRow));
    editLayout->addWidget(makePlainLabel(text("set_avatar"), uiFont(14, 600), accountFormTheme().dividerColor,
                                         Qt::AlignLeft | Qt::AlignVCenter, editRow));
    auto* setAvatar = new ThrottleButton([this] { showAvatarDialog(); }, editRow, card);
    setAvatar->setObjectName(QStringLiteral("setAvatar"));
    m_setAvatar = setAvatar;
    cardColumn->addWidget(setAvatar, 0, Qt::AlignHCenter);
    contentColumn->addWidget(card);
    // The first picture is drawn directly and the listener handles later changes. Both need
    // m_avatarSlot to exist already.
    showAvatar();
    controller.avatar.listen(this, [this](const QString&) { showAvatar(); });

    InputBoxOptions nicknameOptions;
    nicknameOptions.label = text("nick_name");
    nicknameOptions.hintText = text("enter_nickName");
    m_nickname = new InputBoxWidget(controller.nicknameInput, nicknameOptions, content);
    m_nickname->setObjectName(QStringLiteral("nicknameBox"));
    contentColumn->addWidget(m_nickname);
    // The controller follows whether the nickname has the keyboard.
    m_nickname->formField()->field()->installEventFilter(this);

    // The slot sits below the scroll area, not inside it, so the button stays in view while the
    // body scrolls.
    m_doneSlot = new QHBoxLayout;
    m_doneSlot->setContentsMargins(0, 0, 0, 0);
    panelColumn->addLayout(m_doneSlot);
    refreshDone();
    controller.nickname.listen(this, [this](const QString&) { refreshDone(); });
}

// Replaces the whole picture widget whenever avatar changes, whether to a local path or to an
// uploaded address.
void InitInfoRegister::showAvatar()
{
    if (!m_controller) {
        return;
    }
    // Hiding takes the old picture out of the layout at once, while deleteLater waits for the
    // event loop, so no widget is destroyed in the middle of its own event.
    if (m_avatar) {
        m_avatar->hide();
        m_avatar->deleteLater();
    }
    ImageLoadOptions options;
    options.width = 89;
    options.height = 89;
    options.radius = 89;
    // The picked file is the page's own, wherever it lies.
    options.ownFile = true;
    m_avatar = new ImageLoad(m_controller->avatar.value(), options);
    m_avatar->setObjectName(QStringLiteral("registerAvatar"));
    m_avatarSlot->addWidget(m_avatar, 0, Qt::AlignHCenter);
}

// Runs on each edit of the nickname but replaces the button only when its state flips. Typing "A"
// into the empty field makes an enabled button, "Ab" returns early, and clearing the field makes a
// disabled one.
void InitInfoRegister::refreshDone()
{
    if (!m_controller) {
        return;
    }
    // Without a nickname the button is off and looks it.
    const bool enabled = !m_controller->nickname.value().isEmpty();
    if (m_done) {
        if (m_done->isEnabled() == enabled) {
            return;
        }
        m_done->hide();
        m_done->deleteLater();
    }
    QPointer<InitRegisterController> target(m_controller);
    newer::MyButtonOptions options;
    options.width = 420;
    options.height = 57;
    options.enabled = enabled;
    auto* done = new newer::MyButton([target] {
        // The keyboard focus is dropped before the task starts, so the nickname field is no longer
        // being edited while the request runs.
        dropFormKeyboardFocus();
        if (target) {
            framework::startTask(target->updateProfile(), QStringLiteral("profile set-up"));
        }
    }, text("done"), options);
    done->setObjectName(QStringLiteral("doneButton"));
    // The next refreshDone compares against this flag, so it has to match the look given by
    // options.enabled.
    done->setEnabled(enabled);
    m_done = done;
    m_doneSlot->addWidget(done, 0, Qt::AlignHCenter);
}

// Answers nullptr, with nothing shown, when there is no overlay host or the controller has gone. A
// click beside the card closes it without a choice.
QWidget* InitInfoRegister::showAvatarDialog()
{
    OverlayHost* host = OverlayHost::current();
    if (!host || !m_controller) {
        return nullptr;
    }
    auto* dialog = new AvaterDialogRegister(*m_controller);
    OverlayOptions options;
    options.clickMaskDismiss = true;
    host->showOverlay(dialog, std::move(options));
    return dialog;
}

// Only observes the nickname field's focus changes: the event goes on to the base class, so the
// field still handles it. The null tests matter because the filter can be called without a
// controller.
bool InitInfoRegister::eventFilter(QObject* watched, QEvent* event)
{
    if (m_controller && m_nickname && watched == m_nickname->formField()->field() &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        m_controller->nicknameFocused.setValue(event->type() == QEvent::FocusIn);
    }
    return QWidget::eventFilter(watched, event);
}

// Receives the presses that no child accepted, so a click on an empty area ends the editing.
void InitInfoRegister::mousePressEvent(QMouseEvent* event)
{
    dropFormKeyboardFocus();
    QWidget::mousePressEvent(event);
}

// The controller comes as a reference, so it must exist now, but the rows keep a guarded pointer
// because they are clicked later.
AvaterDialogRegister::AvaterDialogRegister(InitRegisterController& controller, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("avaterDialogRegister"));
    setFixedWidth(300);
    QPointer<InitRegisterController> target(&controller);
    auto* column = new QVBoxLayout(this);
    // Without margins and spacing the card is exactly as high as its parts: 45 + 1 + 45 = 91 px.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Builds one row. The key serves twice, as the translation key of the label and as the
    // button's object name, so renaming it affects both.
    const auto row = [this](const char* key, const QString& icon, std::optional<QColor> tint,
                            std::function<void()> action) {
        auto* body = new QWidget;
        body->setFixedHeight(45);
        auto* layout = new QHBoxLayout(body);
        layout->setContentsMargins(20, 0, 20, 0);
        layout->setSpacing(10);
        layout->addWidget(new AssetPicture(icon, QSizeF(28, 28), tint, body));
        layout->addWidget(makePlainLabel(text(key), uiFont(15, 700), accountFormTheme().dividerColor,
                                         Qt::AlignLeft | Qt::AlignVCenter, body), 1);
        auto* button = new ThrottleButton([action = std::move(action)] {
            // The card closes first, then the source opens.
            if (OverlayHost* host = OverlayHost::current()) {
                host->dismiss();
            }
            action();
        }, body, this);
        button->setObjectName(QString::fromLatin1(key));
        return button;
    };
    // camera is a coroutine and has to be started as a task, whereas the album row calls
    // chooseAvatar directly and waits until the picker returns.
    m_camera = row("avatar_camera", QStringLiteral("camera"), accountFormTheme().focusColor, [target] {
        if (target) {
            framework::startTask(target->camera(), QStringLiteral("camera"));
        }
    });
    column->addWidget(m_camera);
    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(0,0,0,20);"));
    column->addWidget(divider);
    // Without a tint the gallery icon is passed no colour, while the camera icon gets the theme's
    // focus colour.
    m_album = row("avatar_album", QStringLiteral("ic_gallery"), std::nullopt, [target] {
        if (target) {
            target->chooseAvatar();
        }
    });
    column->addWidget(m_album);
}

// Only the rounded shape is painted, so whatever lies behind the card shows at its corners.
void AvaterDialogRegister::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect(), 13, 13);
    painter.fillPath(path, accountFormTheme().canvasColor);
}

namespace {
// Ties the route to its page and binding during static initialisation; the constant's value is not
// read in this code.
const bool kInitRegisterRegistered = PageSources::registerPage(
    QStringLiteral("/init_register"),
    {[]() -> QWidget* { return new InitInfoRegister; }, std::make_shared<InitRegisterBinding>()});
} // namespace

} // namespace app
