#pragma once

#include "app/groups/group_chat_manager_pc_dialog_event.h"
#include "app/service/records/contact_records.h"

#include <QWidget>

class QLabel;

namespace app {

class GroupPCManagerController;
class ThrottleButton;

// The member grid of the desktop group panel, from the registered GroupPCManagerController: the tiles of
// imageLength() flowing into rows (members, then the add and the remove tile) and the expand control. A tile
// opens the member card or the member picker; one click per 300 ms.
class GroupPCMemberWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTileWidth = 60;
    static constexpr int kTileHeight = 92;
    static constexpr int kAvatar = 58;

    explicit GroupPCMemberWidget(QWidget* parent = nullptr);

    // Builds the tiles again from the controller's present state.
    void rebuild();
    [[nodiscard]] QList<ThrottleButton*> tiles() const { return m_tiles; }
    [[nodiscard]] ThrottleButton* expandControl() const { return m_expand; }

    // What the grid's taps open; the panel's own dialogs unless a test gives its own.
    static void showGroupMembersView(const ShowGroupMembersViewEvent& event);
    static void showPCUserInfoWidget(const ShowPCUserInfoWidgetEvent& event);

private:
    QWidget* memberTile(const Members& member);
    QWidget* actionTile(const char* image);

    QList<ThrottleButton*> m_tiles;
    ThrottleButton* m_expand = nullptr;
};

} // namespace app
