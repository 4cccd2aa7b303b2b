/*
 * Builds the widgets of a people picker: a search box over a scrolling list on the left, and a
 * header with a count over a scrolling grid of chosen people on the right. buildPeoplePickerPanels
 * makes the frame and hands back containers that are still empty; the other functions make the
 * rows, the no-result message, the grid of chips and the count text that go into them. Nothing is
 * kept between calls: sizes, fonts and names come in through the look structs, and Qt parents own
 * the widgets.
 */
#include "app/calls/people_picker_parts.h"

#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/ui_text.h"
#include "framework/translations.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

QString peoplePickerText(const char* key) {
    return framework::translate(QString::fromLatin1(key));
}

// A frameless white scroll area around a new content widget of the name.
QWidget* whiteScrolled(const QString& contentName, QVBoxLayout* column, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The background is tied to the content's object name, so the rows or chips inside don't
    // inherit it as they would from a rule without a selector.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, #%1 { background: white; }").arg(contentName));
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    content->setObjectName(contentName);
    // The content is created without a parent; setWidget gives its ownership to the scroll area.
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    return content;
}

} // namespace

// The card must not have a layout yet, since this one installs its own. makeSearch must be
// callable: it runs once, during the build, with the left panel as its argument.
PeoplePickerPanels buildPeoplePickerPanels(QWidget* card, const PeoplePickerLook& look,
                                           const std::function<QWidget*(QWidget* panel)>& makeSearch) {
    PeoplePickerPanels panels;
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* left = new QWidget(card);
    if (!look.listPanelName.isEmpty()) {
        left->setObjectName(look.listPanelName);
    }
    if (look.listWidth > 0) {
        left->setFixedWidth(look.listWidth);
    }
    auto* listColumn = new QVBoxLayout(left);
    listColumn->setContentsMargins(look.listMargins);
    listColumn->setSpacing(10);
    listColumn->addWidget(makeSearch(left));
    panels.list = whiteScrolled(look.listName, listColumn, left);
    auto* people = new QVBoxLayout(panels.list);
    // Without a chip spacing, the list keeps the style's default margins and spacing, as does the
    // grid below. A spacing of zero by zero still counts as given.
    if (look.chipSpacing) {
        people->setContentsMargins(0, 0, 0, 0);
        people->setSpacing(0);
    }
    // A fixed list leaves the remaining width to the right panel: in a card 601 wide, a list of
    // 240 and the line of 1 leave 360. With no list width, both sides have stretch 1 and aim for
    // 300 each.
    row->addWidget(left, look.listWidth > 0 ? 0 : 1);

    auto* line = new QWidget(card);
    line->setFixedWidth(1);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: #EEEEF2;"));
    row->addWidget(line);

    auto* right = new QWidget(card);
    if (!look.chosenPanelName.isEmpty()) {
        right->setObjectName(look.chosenPanelName);
    }
    panels.chosenPanel = right;
    panels.chosenColumn = new QVBoxLayout(right);
    panels.chosenColumn->setContentsMargins(look.chosenMargins);
    panels.chosenColumn->setSpacing(look.chosenSpacing);
    auto* header = new QHBoxLayout;
    header->addWidget(makePlainLabel(peoplePickerText("select_members"), look.titleFont, QColor(0x262626),
                                     Qt::AlignLeft | Qt::AlignVCenter, right));
    header->addStretch();
    panels.count =
        makePlainLabel(QString(), look.countFont, QColor(0x8C8C99), Qt::AlignRight | Qt::AlignVCenter, right);
    panels.count->setObjectName(QStringLiteral("chosenCount"));
    header->addWidget(panels.count);
    panels.chosenColumn->addLayout(header);
    panels.chosen = whiteScrolled(QStringLiteral("chosenGrid"), panels.chosenColumn, right);
    auto* grid = new QGridLayout(panels.chosen);
    if (look.chipSpacing) {
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(look.chipSpacing->width());
        grid->setVerticalSpacing(look.chipSpacing->height());
    }
    row->addWidget(right, 1);
    return panels;
}

TapArea* peopleRow(const PeopleRowLook& look, QWidget* tick, const QString& avatar, const QString& name,
                   std::function<void()> onTap, QWidget* parent) {
    auto* row = new TapArea(std::move(onTap), parent);
    row->setObjectName(look.name);
    row->setFixedHeight(look.height);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 0, 4, 0);
    line->setSpacing(10);
    // Adding the tick to the row's layout also makes the row its parent, so it is deleted with the
    // row.
    line->addWidget(tick);
    ImageLoadOptions picture;
    picture.width = look.avatarSide;
    picture.height = look.avatarSide;
    picture.radius = look.avatarRadius;
    auto* image = new ImageLoad(avatar, picture, row);
    image->setFixedSize(look.avatarSide, look.avatarSide);
    // Presses on the picture go through to the row, so they count as taps on it.
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(image);
    auto* label =
        makePlainLabel(name, uiFont(look.nameSize), QColor(0x262626), Qt::AlignLeft | Qt::AlignVCenter, row);
    label->setObjectName(QStringLiteral("name"));
    line->addWidget(label, 1);
    return row;
}

// Appends to the column without clearing it, so earlier rows must be removed first.
void showNoSearchResult(const PeoplePickerLook& look, QVBoxLayout* column, QWidget* list) {
    auto* none = makePlainLabel(peoplePickerText("no_search_result"), uiFont(13), QColor(0x8C8C99),
                                Qt::AlignCenter, list);
    none->setObjectName(QStringLiteral("noSearchResult"));
    // A space of nothing would still take the layout's spacing.
    if (look.noResultSpace > 0) {
        column->addSpacing(look.noResultSpace);
    }
    column->addWidget(none);
    // The stretch takes the height left over and keeps the message near the top.
    column->addStretch();
}

// Places chips row by row without removing old ones; chipsPerRow must be above zero because it
// divides. With 4 per row, chip index 5 goes to row 1, column 1.
void fillChosenGrid(const PeoplePickerLook& look, QGridLayout* grid, const QList<QWidget*>& chips) {
    const int columns = look.chipsPerRow;
    for (int index = 0; index < chips.size(); ++index) {
        grid->addWidget(chips.at(index), index / columns, index % columns, Qt::AlignTop | Qt::AlignLeft);
    }
    // The first row after the chips, rounded up, takes the spare height: 6 chips at 4 per row give
    // (6 + 3) / 4 = 2, and no chips give row 0. The column past the last one does the same for
    // width, so chips stay packed at the top left.
    grid->setRowStretch(static_cast<int>((chips.size() + columns - 1) / columns), 1);
    grid->setColumnStretch(columns, 1);
}

QString chosenCountText(qsizetype count) {
    return QString::number(count) + QLatin1Char(' ') + peoplePickerText("contacts");
}

} // namespace app
