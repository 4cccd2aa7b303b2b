#pragma once

#include "app/service/records/contact_records.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace app {

class ThrottleButton;

// A selectable member row of the administrator pickers, 60 high: the tick box (ticked, or pre-ticked
// whatever the tick says), the avatar, the name with the search key highlighted and the closed-account
// mark. The box calls onTick with the ticked input; a tap elsewhere on the row calls onRow.
class CommonManagersItem final : public QWidget {
    Q_OBJECT
public:
    CommonManagersItem(const Members& member, bool ticked, bool preTicked, std::function<void(bool)> onTick,
                       std::function<void()> onRow, const QString& highlight = QString(), QWidget* parent = nullptr);

    [[nodiscard]] bool showsTicked() const { return m_ticked; }
    [[nodiscard]] ThrottleButton* tickBox() const { return m_tickBox; }
    [[nodiscard]] QLabel* nameLabel() const { return m_name; }
    [[nodiscard]] QLabel* cancelledMark() const { return m_cancelled; }
    [[nodiscard]] const Members& member() const { return m_member; }

    // The part of name the key picks out, in the name's own letters: what the highlight shows.
    [[nodiscard]] static QString highlightIn(const QString& name, const QString& key);

private:
    Members m_member;
    bool m_ticked = false;
    ThrottleButton* m_tickBox = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_cancelled = nullptr;
};

} // namespace app
