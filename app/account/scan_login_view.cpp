/*
 * Shows the desktop's QR sign-in as one of three stacked layouts: the code, a remembered account,
 * or the wait for confirmation on the phone. The page registers its own ScanloginController and
 * listens to its values; a change in one of them leads to refresh(), which chooses the layout and
 * fills in texts and pictures. Button taps go the other way, into the controller. The code widget
 * draws its own waiting veil and reports clicks on it, which ask the controller to try again.
 */
#include "app/account/scan_login_view.h"
#include "app/core/translation_service.h"

#include "app/account/scan_login_link.h"
#include "app/core/app_theme.h"
#include "app/service/files/image_utils.h"
#include "app/service/usage_tracking.h"
#include "app/service/user_data.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/qr_card.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "platform/window_manager.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace app {

namespace {

// Serves as the size of both the widget and the generated image, so the code is drawn without
// scaling, which would blur its modules.
constexpr int kCodeSide = 200;
constexpr int kAvatarSide = 107; // 106.67

} // namespace

QWidget* scanLoginAvatar(const QString& url, int side, QWidget* parent)
{
    // The phone's picture comes from a notice anyone who sees the code can send: only web addresses.
    const bool web = url.startsWith(QLatin1String("https://")) || url.startsWith(QLatin1String("http://"));
    ImageLoadOptions look;
    look.width = side;
    look.height = side;
    look.radius = side;
    auto* image = new ImageLoad(web ? url : QString(), look, parent);
    image->setFixedSize(side, side);
    return image;
}

ScanLoginCode::ScanLoginCode(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("scanLoginCode"));
    setFixedSize(kCodeSide, kCodeSide);
    // The ring turns from the start, before the first setCode() says whether a code is ready.
    m_timer = startTimer(50);
}

// Called on every refresh(), often with unchanged values, so it has to bear repetition. An empty
// text gives a null image, which paintEvent() leaves out.
void ScanLoginCode::setCode(const QString& text, bool ready)
{
    m_code = text.isEmpty() ? QImage() : qrCodeImage(text, kCodeSide, 6);
    m_ready = ready;
    // A timer id of 0 stands for no running timer. Testing it keeps repeated calls from starting a
    // second timer, whose id would overwrite the first and leave that one impossible to stop.
    if (m_ready && m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    } else if (!m_ready && !m_timer) {
        m_timer = startTimer(50);
    }
    update();
}

void ScanLoginCode::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer) {
        // Each tick of 50 ms adds 30 degrees, so a full turn takes 12 ticks or 600 ms. The
        // remainder keeps the angle between 0 and 330.
        m_angle = (m_angle + 30) % 360;
        update();
    }
}

void ScanLoginCode::mousePressEvent(QMouseEvent* event)
{
    // Only the left button on a code that is not ready counts. A click on a finished code emits
    // nothing, so it cannot trigger a new request.
    if (!m_ready && event->button() == Qt::LeftButton) {
        emit veilClicked();
    }
    QWidget::mousePressEvent(event);
}

// Paints from back to front: white ground, code, veil, ring. A ready code stops after the second
// step.
void ScanLoginCode::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    if (!m_code.isNull()) {
        painter.drawImage(rect(), m_code);
    }
    if (m_ready) {
        return;
    }
    // An alpha of 178 out of 255 covers about 70 percent, so an old code stays faintly visible
    // under the veil.
    painter.fillRect(rect(), QColor(255, 255, 255, 178));
    QPen pen(themeForPreference(UserData::instance().theme()).focusColor, 2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Centres a ring of 36 pixels: with a side of 200 it starts at 82 (100 - 18) in both
    // directions.
    const QRectF ring(width() / 2.0 - 18, height() / 2.0 - 18, 36, 36);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The negative start makes
    // the ring turn clockwise: at 30 degrees it begins at -480 and spans 4320, three quarters of a
    // circle.
    painter.drawArc(ring, -m_angle * 16, 270 * 16);
}

ScanLoginView::ScanLoginView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("scanLoginView"));
    fillBackground(this, QColor(0xFFF7F7F7));

    // The page's own controller, in place of any registered one.
    framework::Registry& registry = framework::Registry::instance();
    // The old controller goes before the new one is put in its place, so the page does not start
    // with the code or state of an earlier visit.
    if (registry.isRegistered<ScanloginController>()) {
        registry.remove<ScanloginController>({}, true);
    }
    m_controller = &registry.put<ScanloginController>(std::make_unique<ScanloginController>());
    ScanloginController* controller = m_controller;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    // The code layout.
    auto* codePage = new QWidget;
    codePage->setObjectName(QStringLiteral("scanLoginCodeLayout"));
    auto* codeColumn = new QVBoxLayout(codePage);
    codeColumn->setContentsMargins(0, 100, 0, 0);
    codeColumn->setSpacing(0);
    m_code = new ScanLoginCode(codePage);
    codeColumn->addWidget(m_code, 0, Qt::AlignHCenter);
    // The signal is emitted only while the code is not ready, so a retry cannot replace a code
    // that is ready to scan.
    connect(m_code, &ScanLoginCode::veilClicked, this, [this] {
        if (m_controller) {
            m_controller->retryApply();
        }
    });
    codeColumn->addSpacing(24);
    codeColumn->addWidget(makePlainLabel(text("scan_login"), uiFont(21, 500), Qt::black, Qt::AlignCenter, codePage));
    codeColumn->addSpacing(8);
    auto* description = makePlainLabel(text("scan_des"), uiFont(19), QColor(0, 0, 0, 128), Qt::AlignCenter, codePage);
    description->setWordWrap(true);
    codeColumn->addWidget(description);
    codeColumn->addStretch(1);
    // This page gets index 0, the remembered account 1 and the confirmation 2. refresh() uses the
    // numeric value of Layout as the index, so the order of the three addWidget() calls on the
    // stack has to match that enum.
    m_stack->addWidget(codePage);

    // The remembered-account layout.
    auto* rememberedPage = new QWidget;
    rememberedPage->setObjectName(QStringLiteral("scanLoginRememberedLayout"));
    auto* rememberedColumn = new QVBoxLayout(rememberedPage);
    rememberedColumn->setContentsMargins(25, 0, 25, 40);
    rememberedColumn->setSpacing(0);
    rememberedColumn->addStretch(1);
    // The slot stays empty until placeAvatar() fills it. As a layout of its own it keeps the
    // picture's place in the column when the widget is exchanged.
    m_rememberedAvatarSlot = new QVBoxLayout;
    rememberedColumn->addLayout(m_rememberedAvatarSlot);
    rememberedColumn->addSpacing(49);
    auto* welcome = new QWidget;
    auto* welcomeColumn = new QVBoxLayout(welcome);
    welcomeColumn->setContentsMargins(0, 0, 0, 0);
    welcomeColumn->addWidget(
        makePlainLabel(text("welcome_back"), uiFont(21, 700), QColor(0xFF312B3E), Qt::AlignCenter, welcome));
    m_nickname = makePlainLabel(QString(), uiFont(15), QColor(0xFF312B3E), Qt::AlignCenter, welcome);
    m_nickname->setObjectName(QStringLiteral("scanLoginNickname"));
    welcomeColumn->addWidget(m_nickname);
    auto* welcomeButton = new ThrottleButton(
        [controller] {
            reportUsage(QStringLiteral("aak***002"));
            if (controller) {
                framework::startTask(controller->changeAccount(), QStringLiteral("change account"));
            }
        },
        welcome, rememberedPage, std::chrono::milliseconds(300));
    welcomeButton->setObjectName(QStringLiteral("scanLoginWelcome"));
    m_welcome = welcomeButton;
    rememberedColumn->addWidget(welcomeButton);
    rememberedColumn->addSpacing(16);
    auto* logo = new QLabel(rememberedPage);
    logo->setAlignment(Qt::AlignCenter);
    logo->setPixmap(uiAssetPixmap(QStringLiteral("dark_logo"), QSize(88, 88)));
    rememberedColumn->addWidget(logo);
    rememberedColumn->addStretch(1);
    MyButtonOptions loginLook;
    loginLook.width = 300;
    loginLook.height = 48;
    auto* login = new MyButton(
        [controller] {
            reportUsage(QStringLiteral("aak***003"));
            if (controller) {
                controller->getLogin();
            }
        },
        text("login"), loginLook, rememberedPage);
    login->setObjectName(QStringLiteral("scanLoginQuickLogin"));
    m_login = login;
    rememberedColumn->addWidget(login, 0, Qt::AlignHCenter);
    rememberedColumn->addSpacing(16);
    // Starts from a copy of the sign-in button's options, so both buttons share the size of 300 by
    // 48 and differ only in colour.
    MyButtonOptions switchLook = loginLook;
    switchLook.backgroundColor = QColor(0xFFAAAAAA);
    switchLook.textColor = QColor(Qt::white);
    auto* switchAccount = new MyButton(
        [] {
            reportUsage(QStringLiteral("aak***004"));
            framework::Registry& controllers = framework::Registry::instance();
            // The controller is looked up at the moment of the tap, and one is registered if there
            // is none, so this callback needs no pointer from the constructor.
            ScanloginController* current = controllers.tryFind<ScanloginController>();
            if (!current) {
                current = &controllers.put<ScanloginController>(std::make_unique<ScanloginController>());
            }
            framework::startTask(current->changeAccount(), QStringLiteral("change account"));
        },
        text("switch_account"), switchLook, rememberedPage);
    switchAccount->setObjectName(QStringLiteral("scanLoginSwitchAccount"));
    m_switch = switchAccount;
    rememberedColumn->addWidget(switchAccount, 0, Qt::AlignHCenter);
    m_stack->addWidget(rememberedPage);

    // The confirmation layout.
    auto* confirmPage = new QWidget;
    confirmPage->setObjectName(QStringLiteral("scanLoginConfirmLayout"));
    auto* confirmColumn = new QVBoxLayout(confirmPage);
    confirmColumn->setContentsMargins(25, 153, 25, 40);
    confirmColumn->setSpacing(0);
    // A second slot with its own picture widget, since a widget can sit in only one layout at a
    // time.
    m_confirmAvatarSlot = new QVBoxLayout;
    confirmColumn->addLayout(m_confirmAvatarSlot);
    confirmColumn->addSpacing(24);
    m_state = makePlainLabel(QString(), uiFont(22), Qt::black, Qt::AlignCenter, confirmPage);
    m_state->setObjectName(QStringLiteral("scanLoginState"));
    m_state->setWordWrap(true);
    confirmColumn->addWidget(m_state);
    confirmColumn->addSpacing(8);
    m_hint = makePlainLabel(QString(), uiFont(15), QColor(0xFF918F99), Qt::AlignCenter, confirmPage);
    m_hint->setObjectName(QStringLiteral("scanLoginHint"));
    m_hint->setWordWrap(true);
    confirmColumn->addWidget(m_hint);
    confirmColumn->addStretch(1);
    MyButtonOptions cancelLook;
    cancelLook.width = 300;
    cancelLook.height = 48;
    cancelLook.enabled = false;
    cancelLook.textColor = QColor(0xFFE53935);
    auto* cancel = new MyButton(
        [controller] {
            reportUsage(QStringLiteral("aak***005"));
            if (controller) {
                controller->cancelLogin();
            }
        },
        text("cancel_login"), cancelLook, confirmPage);
    cancel->setObjectName(QStringLiteral("scanLoginCancel"));
    m_cancel = cancel;
    confirmColumn->addWidget(cancel, 0, Qt::AlignHCenter);
    m_stack->addWidget(confirmPage);

    // The generic parameter lets one lambda serve text, flag and number values alike; the
    // std::function wrappers give it the exact signature for each field. The new value is ignored,
    // because refresh() reads everything from the controller again.
    const auto redraw = [this](auto&&) { refresh(); };
    controller->qrText.listen(this, std::function<void(const QString&)>(redraw));
    controller->qrReady.listen(this, std::function<void(const bool&)>(redraw));
    controller->accountRemembered.listen(this, std::function<void(const bool&)>(redraw));
    controller->avatar.listen(this, std::function<void(const QString&)>(redraw));
    controller->nickname.listen(this, std::function<void(const QString&)>(redraw));
    controller->scanned.listen(this, std::function<void(const bool&)>(redraw));
    controller->loginState.listen(this, std::function<void(const int&)>(redraw));
    // The first drawing is made here explicitly, so the page shows the current values without
    // waiting for one to change.
    refresh();

    // Without a window manager the page still works, but a "close" event then does not reach it.
    if (platform::WindowManager* window = scanLoginWindowManager()) {
        connect(window, &platform::WindowManager::windowEvent, this, &ScanLoginView::onWindowEvent);
    }
}

ScanLoginView::~ScanLoginView()
{
    // The other pages keep the shell's minimum.
    if (platform::WindowManager* window = scanLoginWindowManager()) {
        window->setMinimumSize(kShellMinimum);
    }
}

void ScanLoginView::onWindowEvent(const QString& name)
{
    framework::Navigator* nav = framework::Navigator::instance();
    // The route is compared because the page may still exist while another one is current; a
    // "close" event then must not end the program from here.
    if (name == QLatin1String("close") && nav && nav->currentName() == QLatin1String("/scanlogin")) {
        QCoreApplication::exit(0);
    }
}

// Puts the picture for url into the slot. current is a reference to the member pointer, so the
// caller's member ends up pointing at the new widget.
void ScanLoginView::placeAvatar(QVBoxLayout* slot, QWidget*& current, const QString& url)
{
    // refresh() runs for every changed value, and keeping the widget while the address is the same
    // avoids loading the picture again. The address is stored as it was given, even when
    // scanLoginAvatar() does not use it, so the comparison holds for such addresses too.
    if (current && current->property("avatarUrl").toString() == url) {
        return;
    }
    // Deleting null does nothing on the first call. Later, destroying the old widget also takes it
    // out of the slot's layout, so pictures do not pile up.
    delete current;
    current = scanLoginAvatar(url, kAvatarSide);
    current->setProperty("avatarUrl", url);
    slot->addWidget(current, 0, Qt::AlignHCenter);
}

QString ScanLoginView::stateLine() const { return m_state->text(); }

QString ScanLoginView::hintLine() const { return m_hint->text(); }

// Brings the whole page in line with the controller. It can be called at any time and in any
// number, as it derives everything from current values and not from what changed.
void ScanLoginView::refresh()
{
    ScanloginController* controller = m_controller;
    if (!controller) {
        return;
    }
    // The code and the nickname are set whichever layout is showing, so they are already current
    // when the page switches.
    m_code->setCode(controller->qrText.value(), controller->qrReady.value());
    m_nickname->setText(controller->nickname.value());
    const int state = controller->loginState.value();
    // Confirmation is tested first and so wins over a remembered account: after a quick sign-in
    // request both can be true, and the wait for the phone has to be shown.
    if (controller->showsConfirmation()) {
        m_layout = Layout::confirmation;
    } else if (controller->accountRemembered.value()) {
        m_layout = Layout::rememberedAccount;
    } else {
        m_layout = Layout::code;
    }
    const QString avatar = controller->avatar.value();
    if (m_layout == Layout::confirmation) {
        placeAvatar(m_confirmAvatarSlot, m_confirmAvatar, avatar);
        if (state == ScanloginController::kWaitingForPhone) {
            m_state->setText(text("need_mobile_confirm"));
        } else if (state == ScanloginController::kSigningIn) {
            m_state->setText(text("on_login"));
        } else {
            // The remaining states depend on how the confirmation began: with a remembered account
            // no code was scanned, so the line asks for confirmation instead of reporting a scan.
            m_state->setText(text(controller->accountRemembered.value() ? "mobile_confirmation" : "scan_successful"));
        }
        // The hint appears only in the idle state. After a scan without a remembered account the
        // page reads "scan_successful" above "mobile_to_login"; in the other states the hint is
        // emptied.
        m_hint->setText(state == ScanloginController::kIdle ? text("mobile_to_login") : QString());
        m_shownAvatar = avatar;
    } else if (m_layout == Layout::rememberedAccount) {
        placeAvatar(m_rememberedAvatarSlot, m_rememberedAvatar, avatar);
        m_shownAvatar = avatar;
    } else {
        // The code layout shows no picture, so the record of the shown one is cleared. The picture
        // widgets in the hidden layouts are kept for reuse.
        m_shownAvatar.clear();
    }
    m_stack->setCurrentIndex(static_cast<int>(m_layout));
}

namespace {
// No binding is given, because the view's constructor registers the controller itself.
const bool kScanLoginViewRegistered = PageSources::registerPage(QStringLiteral("/scanlogin"),
                                                   {[]() -> QWidget* { return new ScanLoginView; }, nullptr});
} // namespace

} // namespace app
