#include "app/shell/pc_main_view.h"

#include "app/contacts/pc_main_contact_controller.h"
#include "app/core/console_log.h"
#include "app/core/file_utils.h"
#include "app/messaging/init_app_execute_controller.h"
#include "app/messaging/message_controller.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/message_sync.h"
#include "app/service/files/image_utils.h"
#include "app/service/http/concurrent_pool.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/shell/app_pages.h"
#include "app/shell/call_signalling.h"
#include "app/shell/main_binding.h"
#include "app/shell/main_controller.h"
#include "app/shell/messaging_link.h"
#include "app/shell/pc_person_info_dialogue.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "engine/app_lifecycle.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/translations.h"
#include "platform/window_manager.h"

#include <QAction>
#include <QButtonGroup>
#include <QCursor>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr int kBadgeSize = 16;

// The destinations' pages, by stack index. The settings frame with its panes is some 3 MB of widgets that
// most starts never show: it is built when it is first selected, and kept from then on.
struct Destination {
    const char* page;
    bool builtAtStart;
};
constexpr Destination kDestinations[] = {
    {"pcMainChatPage", true}, {"pcMainContactPage", true}, {"pcSettingsView", false}};

QWidget* destinationPage(const char* objectName)
{
    // The destination pages belong to their own subsystems, which hand them in by name; until they are
    // there each is a plain page.
    if (const PageSources::PageSource source = PageSources::find(QString::fromLatin1(objectName)); source.page) {
        QWidget* page = source.page();
        page->setObjectName(QString::fromLatin1(objectName));
        return page;
    }
    auto* page = new QLabel;
    page->setObjectName(QString::fromLatin1(objectName));
    page->setTextFormat(Qt::PlainText);
    page->setAlignment(Qt::AlignCenter);
    page->setText(QString::fromLatin1(objectName));
    return page;
}

} // namespace

RailBadge::RailBadge(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setFixedSize(kBadgeSize, kBadgeSize);
    setStyleSheet(QStringLiteral("background:#FF5F82; color:white; border-radius:8px; font-weight:bold; "
                                 "font-size:9px;"));
    setCount(0);
}

QString RailBadge::textFor(int count)
{
    if (count <= 0) {
        return {};
    }
    return count >= 100 ? QStringLiteral("...") : QString::number(count);
}

void RailBadge::setCount(int count)
{
    const QString shown = textFor(count);
    setText(shown);
    setVisible(!shown.isEmpty());
    // A screen reader reads the count with the destination's button.
    if (parentWidget()) {
        parentWidget()->setAccessibleDescription(shown);
    }
}

HomePageWidget::HomePageWidget(QWidget* parent)
    : QWidget(parent)
    , m_main(&framework::find<MainController>())
    , m_trayMenu(std::make_unique<QMenu>())
    , m_window(mainWindowManager())
{
    setObjectName(QStringLiteral("homePageWidget"));
    PreferencesStore& store = PreferencesStore::instance();
    m_autoId = store.getString(QString::fromLatin1(prefs::kAutoId));
    m_userName = store.getString(QStringLiteral("user_name"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* rail = new QWidget(this);
    rail->setObjectName(QStringLiteral("navigationRail"));
    rail->setFixedWidth(kRailWidth);
    rail->setAttribute(Qt::WA_StyledBackground);
    // No selection indicator: only the selected icon shows which destination is open.
    rail->setStyleSheet(QStringLiteral("#navigationRail { background:#1E1E2A; } "
                                       "#navigationRail QToolButton { border:none; background:transparent; }"));
    auto* railLayout = new QVBoxLayout(rail);
    railLayout->setContentsMargins(10, 18, 10, 0);
    railLayout->setSpacing(0);
    auto* logo = new QLabel(rail);
    logo->setObjectName(QStringLiteral("railLogo"));
    logo->setFixedHeight(30);
    logo->setPixmap(uiAssetPixmap(QStringLiteral("dark_logo"), QSize(30, 30)));
    railLayout->addWidget(logo, 0, Qt::AlignHCenter);
    railLayout->addSpacing(15 + 22);

    m_avatar = new QWidget;
    m_avatar->setObjectName(QStringLiteral("railAvatar"));
    m_avatar->setFixedSize(54, 54);
    auto* avatarButton = new ThrottleButton([this] { openOwnProfileCard(); }, m_avatar, rail,
                                            std::chrono::milliseconds(300));
    avatarButton->setObjectName(QStringLiteral("railAvatarButton"));
    avatarButton->setAccessibleName(m_userName);
    railLayout->addWidget(avatarButton, 0, Qt::AlignHCenter);
    railLayout->addSpacing(8);
    showAvatar(m_main->avatarUrl.value());
    m_main->avatarUrl.listen(this, [this](const QString& url) { showAvatar(url); });

    m_destinations = new QButtonGroup(this);
    m_destinations->setExclusive(true);
    const char* names[] = {"railConversations", "railContacts", "railSettings"};
    const char* titles[] = {"message", "Mail list", "nav_setting"};
    const char* icons[][2] = {{"ic_chat", "ic_chat_sel"}, {"ic_cont", "ic_profile"}, {"ic_setting", "ic_setting_sel"}};
    constexpr QSize kIconSize(27, 27); // 26.67
    for (int index = 0; index < 3; ++index) {
        auto* button = new QToolButton(rail);
        button->setObjectName(QString::fromLatin1(names[index]));
        button->setAccessibleName(framework::translate(QString::fromLatin1(titles[index])));
        button->setCheckable(true);
        button->setFixedSize(70, 56);
        button->setAutoRaise(true);
        button->setIconSize(kIconSize);
        QIcon icon;
        icon.addPixmap(uiAssetPixmap(QString::fromLatin1(icons[index][0]), kIconSize, QColor(Qt::white)), QIcon::Normal,
                       QIcon::Off);
        icon.addPixmap(uiAssetPixmap(QString::fromLatin1(icons[index][1]), kIconSize, QColor(0xFF6715FF)),
                       QIcon::Normal, QIcon::On);
        button->setIcon(icon);
        m_destinations->addButton(button, index);
        railLayout->addWidget(button, 0, Qt::AlignHCenter);
        if (index < 2) {
            auto* badge = new RailBadge(button);
            badge->move(button->width() / 2 + 6, 6);
            (index == 0 ? m_conversationsBadge : m_contactsBadge) = badge;
        }
    }
    railLayout->addStretch(1);
    connect(m_destinations, &QButtonGroup::idClicked, this, [this](int index) {
        selectDestination(index);
        // The selection follows selectedIndex, not the click: a refused change keeps the old button checked.
        showSelected(m_main->selectedIndex.value());
    });
    layout->addWidget(rail);

    m_content = new QStackedWidget(this);
    m_content->setObjectName(QStringLiteral("homeContent"));
    for (const Destination& destination : kDestinations) {
        m_content->addWidget(destination.builtAtStart ? destinationPage(destination.page) : new QWidget);
        m_built.push_back(destination.builtAtStart);
    }
    layout->addWidget(m_content, 1);

    showSelected(m_main->selectedIndex.value());
    m_main->selectedIndex.listen(this, [this](int index) { showSelected(index); });

    MessagingLink& link = MessagingLink::instance();
    m_conversationsBadge->setCount(link.unreadTotal.value());
    link.unreadTotal.listen(this, [this](int count) { m_conversationsBadge->setCount(count); });
    const auto redrawContacts = [this](int) { m_contactsBadge->setCount(m_main->newFriendCount.value()); };
    redrawContacts(0);
    m_main->newFriendCount.listen(this, redrawContacts);
    m_main->friendApplyCount.listen(this, redrawContacts);

    initApp();
    link.usage(QStringLiteral("aan***001"));
    if (m_window) {
        connect(m_window, &platform::WindowManager::windowEvent, this, &HomePageWidget::onWindowEvent);
    }
    initTray();
    m_signalling = new CallSignalling(CallSignalling::Layout::desktop, this);
}

HomePageWidget::~HomePageWidget() = default;

QAbstractButton* HomePageWidget::destinationButton(int index) const
{
    return m_destinations->button(index);
}

void HomePageWidget::showAvatar(const QString& url)
{
    m_avatar->setProperty("avatarUrl", url);
    delete m_avatarImage;
    ImageLoadOptions look;
    look.width = m_avatar->width();
    look.height = m_avatar->height();
    look.radius = m_avatar->width();
    // The signed-in user's own picture ("face_url"), never a peer's address: a local file of it is shown.
    look.ownFile = true;
    m_avatarImage = new ImageLoad(url, look, m_avatar);
    m_avatarImage->show();
}

void HomePageWidget::openOwnProfileCard()
{
    MessagingLink::instance().usage(QStringLiteral("aan***004"));
    OverlayHost* host = OverlayHost::current();
    if (!host) {
        return;
    }
    FriendList own;
    own.avatar = m_main->avatarUrl.value();
    own.nickName = m_userName;
    own.randomNo = m_autoId;
    auto* card = new PcPersonInfoDialogue(own, true);
    OverlayOptions options;
    options.maskColor = Qt::transparent;
    // Beside the rail, level with the avatar.
    const QPoint avatarTop = m_avatar->mapTo(host->window(), QPoint(0, 0));
    options.position = QPoint(kRailWidth + 8, avatarTop.y());
    host->showOverlay(card, options);
}

void HomePageWidget::showSelected(int index)
{
    if (index >= 0 && index < m_content->count()) {
        if (!m_built[static_cast<size_t>(index)]) {
            QWidget* placeholder = m_content->widget(index);
            m_content->insertWidget(index, destinationPage(kDestinations[index].page));
            m_content->removeWidget(placeholder);
            delete placeholder;
            m_built[static_cast<size_t>(index)] = true;
        }
        m_content->setCurrentIndex(index);
    }
    if (QAbstractButton* button = m_destinations->button(index)) {
        button->setChecked(true);
    }
}

void HomePageWidget::initApp()
{
    QTimer::singleShot(kInitDelayMs, this, [this] { afterForeground(); });
}

void HomePageWidget::afterForeground()
{
    MessagingLink& link = MessagingLink::instance();
    link.inBackground = false;
    // The chat screen's read marking joins here once that subsystem registers its controller.
    if (link.openChatChannel.isEmpty()) {
        checkControllerState();
    }
}

void HomePageWidget::initTray()
{
    if (m_window) {
        m_window->setPreventClose(true);
    }
    QAction* quit = m_trayMenu->addAction(QStringLiteral("退出IM"));
    quit->setObjectName(QStringLiteral("trayQuit"));
    connect(quit, &QAction::triggered, this, &HomePageWidget::quitFromTray);
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = new QSystemTrayIcon(trayIcon(), this);
        m_tray->setContextMenu(m_trayMenu.get());
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) {
                onTrayIconMouseDown();
            } else if (reason == QSystemTrayIcon::Context) {
                onTrayIconRightMouseDown();
            }
        });
        m_tray->show();
    }
}

QIcon HomePageWidget::trayIcon()
{
    // Looked up in the assets folder beside the app code: the working folder of the program is the user's.
    return QIcon(ImageUtils::assetFile(QStringLiteral("assets/images/app_icon_128px.ico")));
}

void HomePageWidget::quitFromTray()
{
    MessagingLink::instance().usage(QStringLiteral("aan***002"));
    if (m_window) {
        m_window->destroy();
    }
}

void HomePageWidget::onTrayIconMouseDown()
{
    LogUtil::d(QStringLiteral("--------onTrayIconMouseDown----"));
    if (m_window) {
        m_window->restore();
        m_window->show();
        m_window->focus();
    }
}

void HomePageWidget::onTrayIconRightMouseDown()
{
    LogUtil::d(QStringLiteral("--------onTrayIconRightMouseDown----"));
    m_trayMenu->popup(QCursor::pos());
}

void HomePageWidget::onWindowClose()
{
    LogUtil::d(QStringLiteral("--------onWindowClose----"));
}

void HomePageWidget::onWindowEvent(const QString& name)
{
    LogUtil::d(QStringLiteral("[WindowManager] pc_main_view_onWindowEvent: ") + name);
    MessagingLink& link = MessagingLink::instance();
    QString event = name;
    if (event == QLatin1String("close")) {
        if (m_window) {
            m_window->minimize();
        }
        event = QStringLiteral("minimize");
    }
    if (event == QLatin1String("minimize")) {
        link.inBackground = true;
        MessageManagementService::instance().isBackground = true;
        engine::AppLifecycle::instance().windowMinimised();
        if (auto* executor = framework::Registry::instance().tryFind<InitAppExecuteController>()) {
            ConcurrentPool::instance().clear();
            executor->getRealTimeMessage(60);
            FileUtils::writeToLogFile(QStringLiteral("pc->main->pc_main_view---进入后台-关闭定时器"));
        }
    } else if (event == QLatin1String("focus") || event == QLatin1String("restore") ||
               event == QLatin1String("blur")) {
        link.inBackground = false;
        MessageManagementService::instance().isBackground = false;
        engine::AppLifecycle::instance().windowRestored();
        if (link.openChatChannel.isEmpty()) {
            checkControllerState();
        }
    }
}

void HomePageWidget::checkControllerState()
{
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator || !navigator->currentName().startsWith(QLatin1String("/pcmain"))) {
        return;
    }
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<MessageController>()) {
        registry.put<MessageController>(std::make_unique<MessageController>());
        FileUtils::writeToLogFile(
            QStringLiteral("pc->main->pc_main_view----从后台切换到前台，MessageController被释放了，需要重新加载"));
    } else if (!registry.isRegistered<InitAppExecuteController>()) {
        registry.put<InitAppExecuteController>(std::make_unique<InitAppExecuteController>());
        FileUtils::writeToLogFile(QStringLiteral(
            "pc->main->pc_main_view----从后台切换到前台，InitAppExecuteController被释放了，需要重新加载"));
    } else if (!registry.isRegistered<MessageSync>()) {
        registry.put<MessageSync>(std::make_unique<MessageSync>());
        FileUtils::writeToLogFile(
            QStringLiteral("pc->main->pc_main_view----从后台切换到前台，MessageSync被释放了，需要重新加载"));
    }
}

void HomePageWidget::selectDestination(int index)
{
    framework::Registry& registry = framework::Registry::instance();
    const int current = m_main->selectedIndex.value();
    if (index == current) {
        if (auto* messages = registry.tryFind<MessageController>()) {
            messages->toNextUnreadItem();
        }
        return;
    }
    if (index == 1) {
        resetContactsPane();
    }
    if (current == 0 && index == 1) {
        if (!registry.isRegistered<MessageController>()) {
            return;
        }
    } else if (index == 0) {
        auto* messages = registry.tryFind<MessageController>();
        if (!messages) {
            return;
        }
        messages->reGoChat(MessagingLink::instance().openChatChannel);
    }
    m_main->selectedIndex.setValue(index);
    MessagingLink::instance().versionCheck();
}

PcMainView::PcMainView(QWidget* parent)
    : QWidget(parent)
    , m_home(new HomePageWidget(this))
{
    setObjectName(QStringLiteral("pcMainView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_home);
}

namespace {
const bool kPcMainViewRegistered = PageSources::registerPage(
    QStringLiteral("/pcmain"), {[]() -> QWidget* { return new PcMainView; }, std::make_shared<MainBinding>()});
} // namespace

} // namespace app
