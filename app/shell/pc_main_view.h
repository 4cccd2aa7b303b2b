#pragma once

#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QButtonGroup;
class QMenu;
class QStackedWidget;
class QSystemTrayIcon;
class QAbstractButton;

namespace platform {
class WindowManager;
}

namespace app {

class CallSignalling;
class MainController;

// A rail badge: a 16 by 16 circle with the count, "..." from 100 on, hidden at 0 or less.
class RailBadge final : public QLabel {
    Q_OBJECT
public:
    explicit RailBadge(QWidget* parent = nullptr);
    void setCount(int count);
    // The text shown for count; empty when the badge is hidden.
    [[nodiscard]] static QString textFor(int count);
};

// The desktop main page's body: the navigation rail (logo, own avatar, three destinations with badges) and
// the three destination pages in one stack that shows the selected one; a page built on its first selection
// (the settings) is kept built from then on. It also owns the
// window and tray behaviour: closing the window only minimises it, and the tray menu's item is the only way
// to quit.
class HomePageWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRailWidth = 90;
    static constexpr int kInitDelayMs = 1000;

    explicit HomePageWidget(QWidget* parent = nullptr);
    ~HomePageWidget() override;

    // The rail's selection callback.
    void selectDestination(int index);
    void onWindowEvent(const QString& name);
    void onWindowClose();
    void onTrayIconMouseDown();
    void onTrayIconRightMouseDown();
    // Re-creates at most one released messaging controller while the main route is shown.
    void checkControllerState();
    // The tray menu's only item.
    void quitFromTray();
    // The tray's icon: the asset "assets/images/app_icon_128px.ico" of the app's assets folder.
    [[nodiscard]] static QIcon trayIcon();
    // The avatar's tap: the usage code and the own-profile card.
    void openOwnProfileCard();

    [[nodiscard]] QStackedWidget* content() const { return m_content; }
    [[nodiscard]] RailBadge* conversationsBadge() const { return m_conversationsBadge; }
    [[nodiscard]] RailBadge* contactsBadge() const { return m_contactsBadge; }
    [[nodiscard]] QAbstractButton* destinationButton(int index) const;
    [[nodiscard]] QMenu* trayMenu() const { return m_trayMenu.get(); }
    [[nodiscard]] QWidget* avatar() const { return m_avatar; }
    [[nodiscard]] CallSignalling* callSignalling() const { return m_signalling; }

private:
    void initApp();
    void initTray();
    void afterForeground();
    void showSelected(int index);
    void showAvatar(const QString& url);

    MainController* m_main;
    QString m_autoId;
    QString m_userName;
    QStackedWidget* m_content = nullptr;
    std::vector<bool> m_built; // by stack index: the page is there, not its placeholder
    QButtonGroup* m_destinations = nullptr;
    RailBadge* m_conversationsBadge = nullptr;
    RailBadge* m_contactsBadge = nullptr;
    QWidget* m_avatar = nullptr;
    QWidget* m_avatarImage = nullptr;
    std::unique_ptr<QMenu> m_trayMenu;
    QSystemTrayIcon* m_tray = nullptr;
    QPointer<platform::WindowManager> m_window;
    CallSignalling* m_signalling = nullptr;
};

// The page of "/pcmain": a plain frame around HomePageWidget.
class PcMainView final : public QWidget {
    Q_OBJECT
public:
    explicit PcMainView(QWidget* parent = nullptr);
    [[nodiscard]] HomePageWidget* home() const { return m_home; }

private:
    HomePageWidget* m_home;
};

} // namespace app
