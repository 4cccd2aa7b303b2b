/*
 * Builds one picker row as two nested throttle buttons: an outer one around the whole content for
 * the row tap and a small one around the tick box. The row is drawn once from the constructor's
 * values and has no setter for the tick, so showing another state takes a new row. The name's
 * highlighted part comes from highlightIn, which is static and can be used without a widget.
 */
#include "app/groups/common_managers_item.h"

#include "app/groups/group_managers_picking.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/text_views.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr int kManagersRowHeight = 60;
constexpr int kManagersAvatar = 48;
constexpr int kManagersBox = 19;

} // namespace

// Finds the first match whatever its case and returns the name's own letters: "Joanna" with the
// key "NN" matches at index 3 and gives "nn". An empty result means there is nothing to highlight.
QString CommonManagersItem::highlightIn(const QString& name, const QString& key) {
    if (key.isEmpty()) {
        return {};
    }
    const qsizetype at = name.indexOf(key, 0, Qt::CaseInsensitive);
    return at < 0 ? QString() : name.mid(at, key.size());
}

CommonManagersItem::CommonManagersItem(const Members& member, bool ticked, bool preTicked,
                                       std::function<void(bool)> onTick, std::function<void()> onRow,
                                       const QString& highlight, QWidget* parent)
    : QWidget(parent)
    , m_member(member)
    , m_ticked(ticked || preTicked) {
    setObjectName(QStringLiteral("commonManagersItem"));
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(20, 0, 16, 0);
    row->setSpacing(8);

    auto* box = new AssetPicture(m_ticked ? QStringLiteral("ic_selected_box") : QStringLiteral("ic_unselected_box"),
                                 QSizeF(kManagersBox, kManagersBox));
    // The picture follows m_ticked, but the callback gets the plain ticked input: with ticked
    // false and preTicked true the box is drawn selected and still calls onTick(false). An empty
    // onTick is skipped.
    m_tickBox = new ThrottleButton(
        [onTick, ticked] {
            if (onTick) {
                onTick(ticked);
            }
        },
        box, content, kThrottleInterval, HitBehavior::Opaque);
    m_tickBox->setObjectName(QStringLiteral("managerTickBox"));
    m_tickBox->setFixedSize(kManagersBox, kManagersBox);
    row->addWidget(m_tickBox);

    ImageLoadOptions options;
    options.width = kManagersAvatar;
    options.height = kManagersAvatar;
    options.radius = kManagersAvatar;
    row->addWidget(new ImageLoad(member.avatar.value_or(QString()), options, content));

    const QString name = GroupManagersPicking::rowName(member);
    m_name = new LightText(name, highlightIn(name, highlight), {uiFont(14), QColor(0xFF312B3E)},
                           {uiFont(14), QColor(0xFF6715FF)}, 2, TextOverflow::ellipsis, content);
    m_name->setObjectName(QStringLiteral("managerName"));
    // The stretch of 1 gives the name the spare width, which keeps the closed-account mark at the
    // right end.
    row->addWidget(m_name, 1);

    // A fixed caption of the member lists, not a translation key.
    m_cancelled = makePlainLabel(QStringLiteral("（已注销）"), uiFont(10), QColor(0xFFFF5F82),
                                 Qt::AlignLeft | Qt::AlignVCenter, content);
    m_cancelled->setObjectName(QStringLiteral("managerCancelled"));
    m_cancelled->setVisible(member.isCancelAccount);
    row->addWidget(m_cancelled);

    auto* whole = new ThrottleButton(std::move(onRow), content, this, kThrottleInterval, HitBehavior::Opaque);
    whole->setObjectName(QStringLiteral("managerRow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(whole);
    setFixedHeight(kManagersRowHeight);
}

} // namespace app
