/*
 * Builds the rows of the group and service lists: a picture and a one-line name inside a button
 * that opens the conversation. Both row widgets take their record from the controller by index,
 * lay out the same face and attach a helper that cuts the name to the label's width. A row keeps
 * its own copy of the record, so later changes to the list do not alter what a tap opens.
 */
#include "app/groups/group_chat_rows.h"

#include "app/groups/contact_group_chat_list_controller.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/task.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

namespace {

// With the 6 pixel margins above and below, 68 leaves 56 for the picture and the name.
constexpr int kGroupChatRowHeight = 68;

QLabel* groupChatRowName(const QString& name, QWidget* parent) {
    auto* label = makePlainLabel(name, uiFont(15, 500), QColor(0xFF1C1C1E), Qt::AlignLeft | Qt::AlignVCenter, parent);
    label->setObjectName(QStringLiteral("groupChatRowName"));
    // One line, cut with an ellipsis by the label's own width.
    label->setMinimumWidth(0);
    // The ignored width policy keeps a long text from widening the row: the layout disregards the
    // label's size hint and gives it the space left over. It also keeps the shortened text from
    // feeding back into the width it was cut for.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setWordWrap(false);
    return label;
}

// Takes both widgets as children. The name has the only stretch factor, so it gets the whole width
// that the picture and the spacing leave.
QWidget* groupChatRowFace(QWidget* avatar, QLabel* name) {
    auto* face = new QWidget;
    face->setFixedHeight(kGroupChatRowHeight);
    auto* row = new QHBoxLayout(face);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(12);
    avatar->setParent(face);
    row->addWidget(avatar);
    name->setParent(face);
    row->addWidget(name, 1);
    return face;
}

// The label shows as much of the name as fits and an ellipsis.
class GroupChatElidedName final : public QObject {
public:
    // The label is the parent, so the helper lives exactly as long as needed and its creator need
    // not keep a pointer.
    GroupChatElidedName(QLabel* label, QString text)
        : QObject(label)
        , m_label(label)
        , m_text(std::move(text)) {
        label->installEventFilter(this);
        elide();
    }

protected:
    // Returns false so that the label still handles its own resize; the filter only adds the new
    // cut.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_label && event->type() == QEvent::Resize) {
            elide();
        }
        return false;
    }

private:
    // Cuts from the stored full text and not from the label's current one, which may already be
    // shortened; otherwise a label that grows again could not get its lost letters back.
    void elide() {
        m_label->setText(m_label->fontMetrics().elidedText(m_text, Qt::ElideRight, std::max(0, m_label->width())));
    }

    QLabel* m_label;
    QString m_text;
};

} // namespace

ZavezozorBuildContactsGroupItemWidget::ZavezozorBuildContactsGroupItemWidget(
    ContactGroupChatListController* controller, int index, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("groupChatGroupRow"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The index must lie within the shown groups: with three groups, 0 to 2. Any other index, or
    // no controller, leaves an empty row with its layout and no button.
    if (!controller || index < 0 || index >= controller->shownGroups.size()) {
        return;
    }
    const GroupModel group = controller->shownGroups.value().at(index);
    QStringList faces = group.avatars().value_or(QStringList());
    auto* grid = new ZavezozorNineGridImage(faces);
    // The record's own name is used when present; a group without one gets its default name.
    const QString name = group.chatGroupName ? *group.chatGroupName : group.defaultGroupName();
    m_name = groupChatRowName(name, nullptr);
    QWidget* face = groupChatRowFace(grid, m_name);
    // The tooltip carries the full name, which the label may show only in part.
    m_name->setToolTip(name);
    new GroupChatElidedName(m_name, name);
    // The row may outlive the controller, so the tap checks this guarded pointer and does nothing
    // once the controller is gone.
    QPointer<ContactGroupChatListController> owner(controller);
    m_tap = new ThrottleButton(
        [owner, group] {
            if (owner) {
                framework::startTask(owner->gotoGroupChat(group), QStringLiteral("group list: open group"));
            }
        },
        face, this);
    outer->addWidget(m_tap);
}

// Follows the group row's steps with the shown services, including the empty row for an index out
// of range.
ZavezozorBuildContactsServiceItemWidget::ZavezozorBuildContactsServiceItemWidget(
    ContactGroupChatListController* controller, int index, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("groupChatServiceRow"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (!controller || index < 0 || index >= controller->shownServices.size()) {
        return;
    }
    const ServiceModel service = controller->shownServices.value().at(index);
    // Gives the single picture the side length of the group rows' grid, so that names line up
    // across both kinds of row.
    ImageLoadOptions round;
    round.width = ZavezozorNineGridImage::kSide;
    round.height = ZavezozorNineGridImage::kSide;
    round.radius = 8;
    auto* avatar = new ImageLoad(service.serviceAvatar.value_or(QString()), round);
    const QString name = service.serviceName.value_or(QString());
    m_name = groupChatRowName(name, nullptr);
    QWidget* face = groupChatRowFace(avatar, m_name);
    m_name->setToolTip(name);
    new GroupChatElidedName(m_name, name);
    QPointer<ContactGroupChatListController> owner(controller);
    m_tap = new ThrottleButton(
        [owner, service] {
            if (owner) {
                framework::startTask(owner->gotoServiceChat(service), QStringLiteral("group list: open service"));
            }
        },
        face, this);
    outer->addWidget(m_tap);
}

} // namespace app
