/*
 * Builds the small tiles that show a picked person: avatar, shortened name and, for everyone but
 * the user himself, a removal mark at the top right corner. The two concrete chips only choose
 * sizes and the idle mark, and wrap their typed removal callback with a copy of the person into
 * the plain one the base class hands to its button. Hover events on that button reach the base
 * through an event filter, which swaps the mark's picture.
 */
#include "app/calls/window/select_chips.h"

#include "app/calls/call_preferences.h"
#include "app/service/preference_keys.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>

#include <cmath>

namespace app {

namespace {
constexpr qreal kChipNameWidth = 42.67;
constexpr qreal kChipNameSize = 13.33;
constexpr int kChipMarkSide = 16;
const QString kChipHoverMark = QStringLiteral("br_pc_avatar_selected");

// While no own uuid is stored, or the person has none, the answer is false, so the chip gets a
// removal mark.
bool chipIsOwn(const std::optional<QString>& uuid)
{
    const QString own = userPreferenceText(prefs::kUuid);
    return uuid && !own.isEmpty() && *uuid == own;
}
} // namespace

SelectChip::SelectChip(const QString& avatar, qreal avatarSide, qreal radius, const QString& name, bool own,
                       QString idleMark, std::function<void()> remove, QWidget* parent)
    : QWidget(parent)
    , m_idleMark(std::move(idleMark))
{
    setObjectName(QStringLiteral("selectChip"));
    const int side = qRound(avatarSide);
    // Half the mark hangs over the avatar's right edge, hence the extra 8. A side of 42.67 rounds
    // to 43 and gives 43 + 8 = 51 wide; a side of 48 gives 56, and the mark then spans 40 to 56.
    const int width = std::max(side, qRound(kChipNameWidth)) + kChipMarkSide / 2;
    const int nameTop = side + 6;
    setFixedSize(width, nameTop + 20);
    ImageLoadOptions look;
    look.width = side;
    look.height = side;
    look.radius = radius;
    auto* picture = new ImageLoad(avatar, look, this);
    picture->setObjectName(QStringLiteral("chipAvatar"));
    picture->setGeometry(0, kChipMarkSide / 2, side, side);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);

    const QFont font = uiFont(kChipNameSize);
    m_name = makePlainLabel(QFontMetrics(font).elidedText(name, Qt::ElideRight, qFloor(kChipNameWidth)), font,
                            QColor(0x8C8C99), Qt::AlignCenter, this);
    m_name->setObjectName(QStringLiteral("chipName"));
    // The label holds only the shortened text, so the whole name is kept as a property.
    m_name->setProperty("fullName", name);
    m_name->setGeometry(0, nameTop + kChipMarkSide / 2 - 4, std::max(side, qRound(kChipNameWidth)), 18);

    // The own chip gets neither button nor picture: both pointers stay null, removeMark returns
    // null, and the user cannot take himself out.
    if (!own) {
        m_markPicture = new QLabel;
        m_markPicture->setFixedSize(kChipMarkSide, kChipMarkSide);
        m_remove = new ThrottleButton(std::move(remove), m_markPicture, this);
        m_remove->setObjectName(QStringLiteral("chipRemove"));
        m_remove->setGeometry(side - kChipMarkSide / 2, 0, kChipMarkSide, kChipMarkSide);
        m_remove->setAttribute(Qt::WA_Hover);
        m_remove->installEventFilter(this);
        // Loads the idle picture; until this call the label is blank.
        showMark(false);
    }
}

QWidget* SelectChip::removeMark() const { return m_remove; }

QString SelectChip::markAsset() const { return m_hovered ? kChipHoverMark : m_idleMark; }

bool SelectChip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_remove) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter) {
            showMark(true);
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave) {
            showMark(false);
        }
    }
    // The event is only observed and passed on, so the button still gets its own enter, leave and
    // click handling.
    return QWidget::eventFilter(watched, event);
}

void SelectChip::showMark(bool hovered)
{
    // Set before the picture is drawn, because markAsset chooses by this flag.
    m_hovered = hovered;
    if (m_markPicture) {
        m_markPicture->setPixmap(uiAssetPixmap(markAsset(), QSize(kChipMarkSide, kChipMarkSide)));
        m_markPicture->setProperty("asset", markAsset());
    }
}

MemberSelectWidget::MemberSelectWidget(const Members& member, std::function<void(const Members&)> remove,
                                       QWidget* parent)
    : SelectChip(member.avatar.value_or(QString()), 48, 88, member.name(), chipIsOwn(member.userUUid),
                 QStringLiteral("cancel_select"),
                 [remove = std::move(remove), member] {
                     if (remove) {
                         remove(member);
                     }
                 },
                 parent)
{
    setObjectName(QStringLiteral("memberSelectWidget"));
}

FriendSelectWidget::FriendSelectWidget(const FriendList& person, std::function<void(const FriendList&)> remove,
                                       QWidget* parent)
    : SelectChip(person.avatar.value_or(QString()), 42.67, 10.67, person.name(), chipIsOwn(person.userUUid),
                 QStringLiteral("br_pc_avatar_unselected"),
                 [remove = std::move(remove), person] {
                     if (remove) {
                         remove(person);
                     }
                 },
                 parent)
{
    setObjectName(QStringLiteral("friendSelectWidget"));
}

} // namespace app
