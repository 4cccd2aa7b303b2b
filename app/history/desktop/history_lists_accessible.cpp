// The history panel's list of every message on the desktop's accessibility bus: a list whose items are its
// rows, each named by what it shows (sender, the text or the kind such as "[Picture]", time) and shown while
// it lies in the list's view. The rows show pictures and painted bubbles, so without this a screen reader
// (and a test that drives the program through the bus) hears only the labels around them. The file list and
// the search results are Qt's own list views, whose rows take their names from the model.

#include "app/history/desktop/pc_search_history_view.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QLabel>

namespace app {

namespace {

class HistoryCellAccessible final : public QAccessibleWidget {
public:
    explicit HistoryCellAccessible(PCTextListSearchCell* cell)
        : QAccessibleWidget(cell, QAccessible::ListItem) {}

    [[nodiscard]] PCTextListSearchCell* cell() const { return static_cast<PCTextListSearchCell*>(widget()); }

    [[nodiscard]] QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name || !cell()->chatMessage()) {
            return QAccessibleWidget::text(kind);
        }
        const QWidget* body = cell()->body();
        if (!body) {
            // A row of a kind it cannot show says so in place of the sender.
            return cell()->nameText();
        }
        // A painted bubble carries its text as its name, a text body is a label; the rest (pictures, videos,
        // file cards) are named by their kind.
        QString shown = body->accessibleName();
        if (shown.isEmpty()) {
            const auto* label = qobject_cast<const QLabel*>(body);
            shown = label ? label->text() : historyRowText(*cell()->chatMessage());
        }
        return historyAccessibleName(*cell()->chatMessage(), shown);
    }

    // Out of sight while scrolled out of the list's view, as people see it.
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State shown = QAccessibleWidget::state();
        shown.selectable = true;
        for (QWidget* above = widget()->parentWidget(); above; above = above->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(above)) {
                const QRect view(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
                const QRect row(widget()->mapToGlobal(QPoint(0, 0)), widget()->size());
                if (!view.intersects(row)) {
                    shown.invisible = true;
                }
                break;
            }
        }
        return shown;
    }
};

QAccessibleInterface* historyListsAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("app::PCTextListSearchCell")) {
        if (auto* cell = qobject_cast<PCTextListSearchCell*>(object)) {
            return new HistoryCellAccessible(cell);
        }
    }
    if (className == QLatin1String("app::PCTextListHistoryColumn")) {
        if (auto* column = qobject_cast<PCTextListHistoryColumn*>(object)) {
            return new QAccessibleWidget(column, QAccessible::List);
        }
    }
    return nullptr;
}

void installHistoryListsAccessible() {
    QAccessible::installFactory(historyListsAccessible);
}

} // namespace

// Installed as the app code loads: the interface is asked for only once a screen reader listens.
Q_CONSTRUCTOR_FUNCTION(installHistoryListsAccessible)

} // namespace app
