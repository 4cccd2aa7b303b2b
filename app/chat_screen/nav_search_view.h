#pragma once

#include "app/chat_screen/nav_search_controller.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

class QHBoxLayout;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace app {

// The top bar of the search pages: a rounded box with the search icon and the field (the "search" hint),
// to which a page adds its clear button, and the bar's row, to which it adds its own controls.
struct SearchPageBar {
    QWidget* bar = nullptr;
    QHBoxLayout* barRow = nullptr;
    QWidget* box = nullptr;
    QHBoxLayout* boxRow = nullptr;
    QLineEdit* field = nullptr;
};
[[nodiscard]] SearchPageBar makeSearchPageBar(QWidget* parent, const QString& boxName, const QString& fieldName);

// Where the tab bar scrolls to so that a tab whose right edge lies beyond the visible width shows whole,
// 30 beyond it; the current offset when it shows already.
[[nodiscard]] int searchTabScrollTarget(int current, int tabRight, int visibleWidth);

// The global search page ("/nav-search"): the search box with its clear button and "cancel", the connection
// strip, the tabs and the results of the search controller. Every change of the box searches.
class NewNavSearchView final : public QWidget {
    Q_OBJECT
public:
    struct Tab {
        const char* labelKey;
        int number;
        const char* usageCode;
    };
    static const std::vector<Tab>& tabs();
    static constexpr int kScrollMs = 100;

    explicit NewNavSearchView(QWidget* parent = nullptr);

    [[nodiscard]] NavSearchController& controller() const;
    [[nodiscard]] QLineEdit* field() const { return m_field; }
    [[nodiscard]] QWidget* clearButton() const { return m_clear; }
    [[nodiscard]] QWidget* cancelButton() const { return m_cancel; }
    [[nodiscard]] QScrollArea* tabBar() const { return m_tabScroll; }
    [[nodiscard]] const QList<QWidget*>& tabButtons() const { return m_tabButtons; }
    // A tap on the tab of the given number.
    void tapTab(int number);
    void tapClear();
    // The rows shown: headers as "#" + their key, results by name, messages as "title: snippet"; the
    // empty state as "=" + its text.
    [[nodiscard]] QStringList rowTexts() const;
    // Taps the row at index of the rows shown; false for a header or no row.
    bool tapRow(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void rebuild();
    void refreshTabs();
    void scrollTabsTo(int target);

    QLineEdit* m_field = nullptr;
    QWidget* m_clear = nullptr;
    QWidget* m_cancel = nullptr;
    QScrollArea* m_tabScroll = nullptr;
    QList<QWidget*> m_tabButtons;
    QVBoxLayout* m_rows = nullptr;
    std::vector<std::pair<SearchPageRow, QPointer<QWidget>>> m_shown;
};

} // namespace app
