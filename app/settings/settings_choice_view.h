#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace app {

class CommonSingleChooseItem;

// One row of a settings choice list.
struct SettingsChoiceRow {
    QString title;
    bool checked = false;
    std::function<void()> onTap;
};

// Where a choice list stands: a page of the newer layout (white, a title bar with a back arrow, the
// connection banner, rows on light boxes) or a pane of the desktop settings frame (light grey, the pane's
// title bar without a back arrow, white rounded rows with separators in one rounded list).
enum class SettingsChoiceLayout { newerPage, desktopPane };

// The body of the language and line pages and panes: the title, then the rows that showRows sets, each
// with the icon given and its check box.
class SettingsChoiceView : public QWidget {
    Q_OBJECT
public:
    SettingsChoiceView(const QString& title, const QString& icon, SettingsChoiceLayout layout, int gapAboveList,
                       QWidget* parent = nullptr);

    // The rows on screen, top to bottom.
    [[nodiscard]] QList<CommonSingleChooseItem*> rows() const;

protected:
    void showRows(const QList<SettingsChoiceRow>& rows);

private:
    QString m_icon;
    SettingsChoiceLayout m_layout;
    QWidget* m_box = nullptr;
    QVBoxLayout* m_list = nullptr;
};

} // namespace app
