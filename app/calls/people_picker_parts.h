#pragma once

#include <QFont>
#include <QList>
#include <QMargins>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace app {

class TapArea;

// The two desktop people pickers (the call window's friends, the chat's group members) lay out the same
// card: the people and their search on the left, a hairline, then the title with the count of the chosen,
// the chosen chips in a grid and the buttons on the right. Each keeps its own sizes here; the searches,
// the buttons and the ticks differ in kind and stay with their pages.
// A row of the people's list.
struct PeopleRowLook {
    QString name;
    int height = 44;
    int avatarSide = 32;
    qreal avatarRadius = 8;
    qreal nameSize = 13;
};

struct PeoplePickerLook {
    // The left panel: its object name (none when empty), a fixed width (0 shares the card with the right).
    QString listPanelName;
    int listWidth = 0;
    QMargins listMargins;
    // The object name of the people's list inside its scroll area.
    QString listName;
    // The lists' own margins: none keeps the style's margins and spacings for both; set, the people's rows
    // stand edge to edge and the chips are this far apart (across, down).
    std::optional<QSize> chipSpacing;
    QString chosenPanelName;
    QMargins chosenMargins;
    int chosenSpacing = 10;
    QFont titleFont;
    QFont countFont;
    PeopleRowLook row;
    // The space above "no_search_result" in the list.
    int noResultSpace = 0;
    int chipsPerRow = 4;
};

// What the page fills: its buttons go below the grid, in chosenColumn.
struct PeoplePickerPanels {
    QWidget* list = nullptr;
    QWidget* chosenPanel = nullptr;
    QVBoxLayout* chosenColumn = nullptr;
    QWidget* chosen = nullptr;
    // "chosenCount", right of the title.
    QLabel* count = nullptr;
};

// Lays the panels on the card (a vertical list layout in list, a grid in chosen); the title reads
// "select_members". makeSearch builds the page's search in the left panel, above the people, before them in
// the focus chain.
PeoplePickerPanels buildPeoplePickerPanels(QWidget* card, const PeoplePickerLook& look,
                                           const std::function<QWidget*(QWidget* panel)>& makeSearch);

// One person of the list: the tick, the avatar and the name, a tap anywhere picking or unpicking.
TapArea* peopleRow(const PeopleRowLook& look, QWidget* tick, const QString& avatar, const QString& name,
                   std::function<void()> onTap, QWidget* parent);

// "no_search_result" in the list, the look's space below its top, the rest of the list empty.
void showNoSearchResult(const PeoplePickerLook& look, QVBoxLayout* column, QWidget* list);

// The chips row by row, the look's number to a row, each at the top left of its cell; the grid's spare room
// stays below and right of them.
void fillChosenGrid(const PeoplePickerLook& look, QGridLayout* grid, const QList<QWidget*>& chips);

// The count right of the title: "3 contacts".
QString chosenCountText(qsizetype count);

} // namespace app
