/*
 * Builds the incoming-call banner and keeps the process's one shown entry. show() wraps the
 * request's three callbacks, makes the widget without a parent, hands it to the overlay host and
 * then calls watchLayer(), so that the banner finds the layer it was placed on. Taps, upward drags
 * and both buttons meet in act(), which runs the wrapped callback (this removes the host's entry)
 * and then starts the slide-out. The slide's progress, the scroll offset and the layer's size all
 * end in placeBox(), which derives the box's geometry and the layer's mask from them, so code that
 * changes one of them has to call it.
 */
#include "app/calls/voice_call_overlay.h"

#include "app/calls/call_room.h"
#include "app/core/console_log.h"
#include "app/service/files/image_utils.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/translations.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace app {

namespace {

QString bannerText(const char* key) { return framework::translate(QString::fromLatin1(key)); }

constexpr int kBannerCardRadius = 12;
constexpr int kBannerAvatarSide = 44;
constexpr int kBannerButtonSide = 36;
constexpr int kBannerRoomAvatarSide = 16;
// The list reaches this far below the box, so that it can be pulled up and lets go.
constexpr int kBannerPullRoom = 60;
// The card keeps clear of the window's top edge.
constexpr int kBannerCardTop = 8;
constexpr int kBannerCardPadding = 14;

// The size does not depend on the picture: when the asset cannot be loaded, the label stays empty,
// but label and button still take 36 by 36 pixels and the accessible name still tells what the
// button does.
QWidget* pictureButton(const QString& asset, const char* name, const QString& purpose,
                       std::function<void()> onTap, QWidget* parent)
{
    auto* picture = new QLabel;
    const QPixmap drawn(ImageUtils::assetFile(asset));
    if (!drawn.isNull()) {
        picture->setPixmap(drawn.scaled(kBannerButtonSide, kBannerButtonSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    picture->setFixedSize(kBannerButtonSide, kBannerButtonSide);
    auto* button = new ThrottleButton(std::move(onTap), picture, parent);
    button->setObjectName(QString::fromLatin1(name));
    // A picture only: screen readers (and the scenario tests) know the button by what it does.
    button->setAccessibleName(purpose);
    button->setFixedSize(kBannerButtonSide, kBannerButtonSide);
    return button;
}

// The banner's one shown entry, process-wide.
struct BannerEntry {
    bool showing = false;
    OverlayHost::Id overlay = 0;
    QPointer<VoiceCallOverlay> widget;
};

// The entry is made on the first call and lasts as long as the process. Its widget pointer turns
// null by itself when the banner is destroyed, while "showing" changes only in show() and
// handleClose().
BannerEntry& bannerEntry()
{
    static BannerEntry entry;
    return entry;
}

} // namespace

// The box clips the list and the list clips the card, which is what hides the card while it slides
// and scrolls. All three are made before the animation starts and before watchLayer() runs,
// because both lead to placeBox(), which sets their geometry.
VoiceCallOverlay::VoiceCallOverlay(Setup setup, QWidget* parent)
    : QWidget(parent)
    , m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("voiceCallOverlay"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("voiceCallBox"));
    m_box->setAttribute(Qt::WA_TranslucentBackground);
    m_list = new QScrollArea(m_box);
    m_list->setObjectName(QStringLiteral("voiceCallList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, kBannerCardTop, 0, 0);
    m_card = buildVoiceCall();
    column->addWidget(m_card);
    column->addStretch(1);
    // The box shows at most 127 pixels and the content is at least 127 + 60 = 187 high, so there
    // is always something to scroll, however small the card is.
    content->setMinimumHeight(qRound(kBannerHeight) + kBannerPullRoom);
    m_list->setWidget(content);
    m_list->setWidgetResizable(true);
    // The bars are hidden, but the vertical one still holds the list's offset, so its signal
    // reports every scroll.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &VoiceCallOverlay::onScrolled);

    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kSlideMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    // The animated value is a progress from 0 to 1 and not a position, so the same animation
    // serves the way in and, run backwards, the way out.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_slide = value.toReal();
        placeBox();
    });
    m_animation->start();
    watchLayer();
}

// The constructor calls this for a banner that has its parent from the start, and show() calls it
// again once the host has the banner. A repeated call on the same layer does no harm: Qt does not
// run one filter object twice for an event. Without a parent only the box is placed.
void VoiceCallOverlay::watchLayer()
{
    if (QWidget* layer = parentWidget()) {
        layer->installEventFilter(this);
        setGeometry(layer->rect());
    }
    placeBox();
}

QSize VoiceCallOverlay::sizeHint() const
{
    // The banner covers the whole overlay it is shown on.
    return parentWidget() ? parentWidget()->size() : QSize(kCardWidth, qRound(kBannerHeight));
}

VoiceCallOverlay::~VoiceCallOverlay() = default;

QWidget* VoiceCallOverlay::buildVoiceCall()
{
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("voiceCallCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#voiceCallCard { background: black; border-radius: %1px; }").arg(kBannerCardRadius));
    // As high as what it holds.
    card->setFixedWidth(kCardWidth);
    card->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    card->setCursor(Qt::PointingHandCursor);
    // The card is a plain widget without handlers of its own: its mouse, move and resize events
    // are handled in eventFilter().
    card->installEventFilter(this);
    auto* column = new QVBoxLayout(card);
    // A one-to-one call's group part is the empty gap under the row: the row gets as much above it, so that
    // it sits in the card's middle.
    const int top = m_setup.isGroup ? kBannerCardPadding : kGroupRowHeight;
    // For a one-to-one call this gives 16 above the row, no spacing, the empty part of 16 and 0
    // below it. For a group call it gives 14 above, 8 between the row and the group part, and 14
    // below.
    column->setContentsMargins(16, top, 16, m_setup.isGroup ? kBannerCardPadding : 0);
    column->setSpacing(m_setup.isGroup ? 8 : 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    ImageLoadOptions avatar;
    avatar.width = kBannerAvatarSide;
    avatar.height = kBannerAvatarSide;
    avatar.radius = kBannerAvatarSide;
    avatar.isGroup = m_setup.isGroup;
    auto* picture = new ImageLoad(m_setup.avatar, avatar, card);
    picture->setObjectName(QStringLiteral("bannerAvatar"));
    row->addWidget(picture);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = makePlainLabel(m_setup.nickName.value_or(QString()), uiFont(16, 600), QColor(0xFFF2F2F7),
                                Qt::AlignLeft, card);
    name->setObjectName(QStringLiteral("bannerNickName"));
    auto* hint = makePlainLabel(bannerText(m_setup.isGroup ? "multi_voice_tips" : "voice_tips"), uiFont(13),
                                QColor(0xFFB0B0BC), Qt::AlignLeft, card);
    hint->setObjectName(QStringLiteral("bannerHint"));
    texts->addWidget(name);
    texts->addWidget(hint);
    row->addLayout(texts, 1);
    row->addWidget(pictureButton(
        QStringLiteral("assets/images/chat/disinvite.png"), "bannerDecline", QStringLiteral("Decline"),
        [this] { act(m_setup.onReject); }, card));
    row->addWidget(pictureButton(
        QStringLiteral("assets/images/chat/answer.png"), "bannerAnswer", QStringLiteral("Answer"),
        [this] { act(m_setup.onAccept); }, card));
    column->addLayout(row);
    column->addWidget(buildOtherVoiceCall(card));
    return card;
}

// A one-to-one call gets only an empty part of fixed height. The room line and the avatar strip
// then stay null, so fillRoomUsers() may be called for group calls only.
QWidget* VoiceCallOverlay::buildOtherVoiceCall(QWidget* parent)
{
    auto* part = new QWidget(parent);
    part->setObjectName(QStringLiteral("bannerGroupPart"));
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (!m_setup.isGroup) {
        part->setFixedHeight(kGroupRowHeight);
        return part;
    }
    m_roomLine = makePlainLabel(QString(), uiFont(12), QColor(0xFFB0B0BC), Qt::AlignLeft, part);
    m_roomLine->setObjectName(QStringLiteral("bannerRoomLine"));
    column->addWidget(m_roomLine);
    auto* strip = new QScrollArea(part);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setFixedHeight(kGroupRowHeight);
    strip->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_roomAvatars = new QWidget;
    m_roomAvatars->setObjectName(QStringLiteral("bannerRoomAvatars"));
    auto* avatars = new QHBoxLayout(m_roomAvatars);
    avatars->setContentsMargins(0, 0, 0, 0);
    avatars->setSpacing(4);
    avatars->addStretch(1);
    strip->setWidget(m_roomAvatars);
    strip->setWidgetResizable(true);
    column->addWidget(strip);
    // The present members are filled in first and the listener follows later changes. The list is
    // held by pointer and not copied, so it has to exist when the banner is built; a null pointer
    // shows a count of 0.
    if (m_setup.roomUsers) {
        fillRoomUsers(m_setup.roomUsers->value());
        m_setup.roomUsers->listen(this, [this](const QList<ChatUserModel>& users) { fillRoomUsers(users); });
    } else {
        fillRoomUsers({});
    }
    return part;
}

// Rebuilds the whole strip on every change instead of comparing the old and new members.
void VoiceCallOverlay::fillRoomUsers(const QList<ChatUserModel>& users)
{
    m_roomLine->setText(bannerText("left") + QString::number(users.size()) + bannerText("chat_with_people"));
    auto* avatars = static_cast<QHBoxLayout*>(m_roomAvatars->layout());
    // The old avatars leave the layout at once but are deleted on a later turn, as deleteLater()
    // does. Taking them out first leaves the stretch alone at index 0, which the insertion below
    // relies on.
    for (ImageLoad* old : m_roomAvatars->findChildren<ImageLoad*>(Qt::FindDirectChildrenOnly)) {
        avatars->removeWidget(old);
        old->deleteLater();
    }
    ImageLoadOptions small;
    small.width = kBannerRoomAvatarSide;
    small.height = kBannerRoomAvatarSide;
    small.radius = kBannerRoomAvatarSide;
    for (qsizetype at = 0; at < users.size(); ++at) {
        auto* avatar = new ImageLoad(users.at(at).avatar, small, m_roomAvatars);
        avatar->setObjectName(QStringLiteral("bannerRoomAvatar"));
        // Inserting at the member's own index keeps the list's order and pushes the stretch to the
        // end: with three members the avatars take 0, 1 and 2 and the stretch moves to 3, so they
        // stay at the left.
        avatars->insertWidget(int(at), avatar);
    }
}

// The single way into the callbacks. An empty callback still closes the banner, and a missing
// nickname is passed on as an empty string. The slide-out comes after the callback and uses this
// widget's members, so the widget has to outlive the callback.
void VoiceCallOverlay::act(const Callback& callback)
{
    if (m_closing) {
        return;
    }
    // The callback's wrapper removes the banner's entry; the widget itself goes on a later turn.
    const Callback call = callback;
    if (call) {
        call(m_setup.avatar, m_setup.nickName.value_or(QString()));
    }
    handleClose();
}

// Turning the direction while the slide-in still runs sends the box back from where it is, without
// a jump. After a finished slide-in the animation has stopped and must be started again, which
// begins at 1 and goes down to 0. The easing is played backwards too, so the box leaves slowly and
// then speeds up.
void VoiceCallOverlay::handleClose()
{
    if (m_closing) {
        return;
    }
    m_closing = true;
    m_animation->setDirection(QAbstractAnimation::Backward);
    if (m_animation->state() != QAbstractAnimation::Running) {
        m_animation->start();
    }
}

// There is no minimum distance: a step from 300 to 297 gives -3 and opens the call, while 0 or a
// downward step does nothing. Further steps of the same drag come to act() as well and are stopped
// there by m_closing.
void VoiceCallOverlay::handleSwipeUp(qreal deltaY)
{
    if (deltaY < 0) {
        act(m_setup.onOpen);
    }
}

// The box gets shorter by the offset up to 33 and then jumps back to its full height: offset 20
// leaves 106.67, offset 33 leaves 93.67, and offset 34 gives 126.67 again.
void VoiceCallOverlay::onScrolled(int offset)
{
    m_visibleHeight = offset > kShrinkOffset ? kBannerHeight : kBannerHeight - offset;
    placeBox();
}

void VoiceCallOverlay::placeBox()
{
    const int height = qRound(m_visibleHeight);
    const int width = kCardWidth;
    // At progress 0 the box sits at -127, just above the banner's top edge; at 0.5 it is at -63
    // and at 1 it is at 0.
    const int y = qRound(-kBannerHeight * (1 - m_slide));
    m_box->setGeometry((this->width() - width) / 2, y, width, height);
    m_list->setGeometry(0, 0, width, height);
    // Only the card, as far as the box shows it, takes the pointer: the rest of the window, the box's
    // transparent part under the card too, stays usable under the banner.
    if (QWidget* layer = parentWidget(); layer && m_card) {
        // The card's rectangle is first brought into the banner's coordinates, then cut to the
        // box, since the list can scroll part of the card out of it. The shift by pos() turns the
        // result into the layer's coordinates, which its mask needs.
        const QRect card(m_card->mapTo(this, QPoint(0, 0)), m_card->size());
        layer->setMask(QRegion(m_box->geometry().intersected(card).translated(pos())));
    }
    update();
}

// The banner takes the layer's whole area again when it is shown, so a size it was given before
// that does not last.
void VoiceCallOverlay::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (parentWidget()) {
        setGeometry(parentWidget()->rect());
    }
    placeBox();
}

// Serves two watched objects. The layer's resize is only observed and goes on to the layer, while
// the card's press, move and release are consumed here by returning true.
bool VoiceCallOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        placeBox();
    }
    if (watched == m_card) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            // The list laid the card out or scrolled it: the part that takes the pointer follows.
            placeBox();
            break;
        case QEvent::MouseButtonPress: {
            const auto* press = static_cast<QMouseEvent*>(event);
            // A press with another button clears the flag, so the moves and the release that
            // follow it neither drag nor tap.
            m_pressed = press->button() == Qt::LeftButton;
            m_lastDrag = press->globalPosition();
            return true;
        }
        case QEvent::MouseMove: {
            const auto* move = static_cast<QMouseEvent*>(event);
            if (m_pressed) {
                // Global positions are compared because the card itself can move under the pointer
                // while it slides or scrolls; positions within the card would mix both movements.
                const qreal delta = move->globalPosition().y() - m_lastDrag.y();
                m_lastDrag = move->globalPosition();
                handleSwipeUp(delta);
            }
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const auto* release = static_cast<QMouseEvent*>(event);
            // A tap needs a left press on the card and a release inside it, so dragging off the
            // card cancels it. When an upward drag has already opened the call, the release gets
            // here too, but act() ignores it.
            const bool tapped = m_pressed && m_card->rect().contains(release->position().toPoint());
            m_pressed = false;
            if (tapped) {
                act(m_setup.onOpen);
            }
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- The one banner of the process ----

void VoiceCallNotificationScreen::show(Request request)
{
    // The first banner wins: while one is shown, a further request is dropped and none of its
    // callbacks runs.
    BannerEntry& entry = bannerEntry();
    if (entry.showing) {
        return;
    }
    // The host is looked up before the entry is marked as shown. The other way round, a missing
    // host would leave the mark set and block later banners.
    OverlayHost* host = OverlayHost::currentFor("the incoming-call banner");
    if (!host) {
        return;
    }
    entry.showing = true;
    // Each action runs its callback and then removes the entry.
    const auto wrap = [](std::function<void()> callback) -> VoiceCallOverlay::Callback {
        // The banner's avatar and name are ignored, as the request's callbacks take no arguments.
        // The callback runs while the entry still counts as shown; if it closes the banner itself,
        // the handleClose() after it finds nothing to do.
        return [callback = std::move(callback)](const QString&, const QString&) {
            if (callback) {
                callback();
            }
            VoiceCallNotificationScreen::handleClose();
        };
    };
    VoiceCallOverlay::Setup setup;
    setup.avatar = request.avatar;
    setup.nickName = request.nickName;
    setup.isGroup = request.isGroup;
    setup.roomUsers = request.roomUsers;
    setup.onAccept = wrap(std::move(request.onAnswer));
    setup.onReject = wrap(std::move(request.onDecline));
    setup.onOpen = wrap(std::move(request.onOpen));
    auto* banner = new VoiceCallOverlay(std::move(setup));
    entry.widget = banner;
    OverlayOptions options;
    options.tag = QStringLiteral("voice_call_banner");
    options.clickMaskDismiss = false;
    options.permanent = true;
    options.maskColor = Qt::transparent;
    options.alignment = Qt::AlignHCenter | Qt::AlignTop;
    entry.overlay = host->showOverlay(banner, options);
    // The banner was made without a parent, so the constructor's call found no layer to follow;
    // this one makes it fill the layer and sets the mask.
    banner->watchLayer();
}

// May be called at any time and more than once. The mark is cleared before the host is asked to
// dismiss the entry, so a nested call returns at once.
void VoiceCallNotificationScreen::handleClose()
{
    BannerEntry& entry = bannerEntry();
    if (!entry.showing) {
        return;
    }
    entry.showing = false;
    OverlayHost* host = OverlayHost::current();
    if (!host || !host->dismissId(entry.overlay)) {
        // The window or its overlay went first: nothing is left to remove.
        ConsoleLog::write(QStringLiteral("voice call banner: the entry was gone already"), true);
    }
    entry.overlay = 0;
    entry.widget.clear();
}

bool VoiceCallNotificationScreen::isShowing() { return bannerEntry().showing; }

// Null when no banner is shown, and also when the widget was destroyed before handleClose() ran.
QWidget* VoiceCallNotificationScreen::banner() { return bannerEntry().widget; }

} // namespace app
