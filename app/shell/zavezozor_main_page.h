#pragma once

#include "app/shell/call_signalling.h"

#include <QLabel>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QStackedWidget;

namespace app {

class UnreadCountView;

class MainController;
class ThrottleButton;

// One tab of the newer layout's bar: asset names of its icons and the translation key of its title.
struct NavigationTabBarItem {
    QString icon;
    QString selectedIcon;
    QString title;
};

// The newer layout's bottom tab bar: the items spread evenly, each with its icon, title and (on the first
// two) an unread badge. A tap on another tab selects it; a tap on the current tab re-selects it.
class ZavezozorTabBarView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 55; // 55.33 logical pixels
    static constexpr int kContactsTab = 0;
    static constexpr int kMessageTab = 1;

    using Callback = std::function<void(int index)>;

    ZavezozorTabBarView(QList<NavigationTabBarItem> items, Callback onSelect, Callback onReselect,
                        QWidget* parent = nullptr);

    // A tap on tab index, as the tab's button reports it.
    void tap(int index);
    [[nodiscard]] int currentIndex() const { return m_current; }
    [[nodiscard]] UnreadCountView* badge(int index) const;
    [[nodiscard]] ThrottleButton* tabButton(int index) const;
    [[nodiscard]] QLabel* title(int index) const;
    [[nodiscard]] QLabel* icon(int index) const;

private:
    void redraw();

    struct Cell {
        ThrottleButton* button = nullptr;
        QLabel* icon = nullptr;
        QLabel* title = nullptr;
        UnreadCountView* badge = nullptr;
    };

    QList<NavigationTabBarItem> m_items;
    Callback m_onSelect;
    Callback m_onReselect;
    int m_current = kMessageTab;
    MainController* m_main;
    QList<Cell> m_cells;
};

// The page of "/main" in the newer layout: contacts, conversations and the own page in a pager that only
// the tab bar turns, starting on the conversations. It shares the call signalling of the desktop page.
class ZavezozorMainPage final : public QWidget {
    Q_OBJECT
public:
    explicit ZavezozorMainPage(QWidget* parent = nullptr);
    ~ZavezozorMainPage() override;

    // The page's current tab for the whole process (the notifications read it); -1 while no such page is
    // open.
    [[nodiscard]] static int currentTab();

    [[nodiscard]] ZavezozorTabBarView* tabBar() const { return m_tabBar; }
    [[nodiscard]] QStackedWidget* pager() const { return m_pager; }
    [[nodiscard]] CallSignalling* callSignalling() const { return m_signalling; }

    static QList<NavigationTabBarItem> tabItems();

private:
    void onSelect(int index);
    void onReselect(int index);
    void onPageChanged(int index);

    QStackedWidget* m_pager = nullptr;
    ZavezozorTabBarView* m_tabBar = nullptr;
    CallSignalling* m_signalling = nullptr;
};

} // namespace app
