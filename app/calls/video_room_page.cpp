/*
 * Shows a call room as a window page: a title bar, a centre with either a scrolling grid of shares
 * and member tiles or one full-screen share, and a control bar. The page keeps little state of its
 * own: it listens to the reactive fields of the registered VideoRoomLogic, and a change rebuilds
 * the block concerned from scratch. Building and placing are separate steps, so a resize can move
 * the centre's widgets without making them again. Taps go back to the room, whose state changes
 * then return through the same listeners. The end of the code registers the page's route with a
 * binding that supplies a room if there is none.
 */
#include "app/calls/video_room_page.h"

#include "app/calls/agora_video_ui.h"
#include "app/calls/call_menu_row.h"

#include "app/calls/call_preferences.h"
#include "app/calls/video_room_layout.h"
#include "app/core/text_utils.h"
#include "app/core/user_notices.h"
#include "app/service/files/image_utils.h"
#include "app/service/preference_keys.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "rtc/rtc_video_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace app {

namespace {

namespace grid = room_layout;

// The desktop window has no system bars over it: both safe areas are empty.
constexpr int kSafeTop = 0;
constexpr int kSafeBottom = 0;
constexpr int kControlSize = 60;
constexpr int kShrinkSize = 34;

QString pageText(const char* key) { return framework::translate(QString::fromLatin1(key)); }

// Gives a null pixmap when the asset does not load. The aspect ratio is kept, so the result may be
// smaller than size on one side: a 100x50 picture asked for at 18x18 comes out 18x9.
QPixmap roomPicture(const QString& asset, QSize size, std::optional<QColor> tint = std::nullopt)
{
    QPixmap picture(ImageUtils::assetFile(asset));
    if (picture.isNull()) {
        return {};
    }
    picture = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (tint) {
        QPainter painter(&picture);
        // SourceIn keeps the picture's alpha and takes the colour from the fill, so the icon's
        // shape stays. With the default mode the fill would cover the whole rectangle.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(picture.rect(), *tint);
    }
    return picture;
}

QLabel* roomPictureLabel(const QString& asset, QSize size, QWidget* parent, std::optional<QColor> tint = std::nullopt)
{
    auto* label = new QLabel(parent);
    label->setFixedSize(size);
    label->setPixmap(roomPicture(asset, size, tint));
    // A picture that kept its ratio may not fill the fixed size, so it is centred in it.
    label->setAlignment(Qt::AlignCenter);
    // The label lets the mouse through, so a tap on the icon reaches the button, tile or row under
    // it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A small label of an icon and a text on a dark pill, at most maxWidth wide.
QWidget* roomIconLabel(const QString& asset, const QString& text, qreal maxWidth, const char* name, QWidget* parent)
{
    auto* label = new QWidget(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAttribute(Qt::WA_StyledBackground);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The rule names the widget by its object name, so the pill's background does not spread to
    // the picture and text labels inside it.
    label->setStyleSheet(QStringLiteral("#%1 { background: rgba(0,0,0,90); border-radius: 9px; }")
                             .arg(QString::fromLatin1(name)));
    label->setMaximumWidth(qFloor(maxWidth));
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(3);
    if (!asset.isEmpty()) {
        row->addWidget(roomPictureLabel(asset, QSize(14, 14), label));
    }
    auto* words = makePlainLabel(text, uiFont(11), Qt::white, Qt::AlignLeft | Qt::AlignVCenter, label);
    words->setObjectName(QStringLiteral("text"));
    row->addWidget(words, 1);
    label->adjustSize();
    // The final size is set here and not left to a layout, because callers read width() and
    // height() at once to place the label. A hint of 140 with a maxWidth of 92.5 gives a width of
    // 92.
    label->resize(std::min(label->sizeHint().width(), qFloor(maxWidth)), label->sizeHint().height());
    return label;
}

// A tile of the member grid: the round avatar with its labels; a tap runs onTap when there is one.
class RoomMemberTile final : public QWidget {
public:
    // An empty onTap is allowed and makes a tile that ignores taps.
    RoomMemberTile(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("memberTile"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (m_onTap && rect().contains(event->position().toPoint())) {
            // The copy keeps the function alive while it runs, even if the tap ends with this tile
            // being destroyed.
            const auto tap = m_onTap;
            tap();
        }
    }

private:
    std::function<void()> m_onTap;
};

// The round avatar's veil while a member is invited and has not joined.
class RoomTileVeil final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // An alpha of 178 out of 255 darkens the avatar by about 70 percent and still lets it show
        // through.
        painter.setBrush(QColor(0, 0, 0, 178));
        painter.drawEllipse(rect());
    }
};

// One row of the member menu. Pressing sets its pressed field of the room's state, a release or a cancel
// clears it; a release inside runs onTap. A disabled row is grey and takes nothing.
class RoomMenuRow final : public CallMenuRowBase {
public:
    using PressedField = framework::Rx<bool> VideoRoomState::*;

    // The member pointer picks which pressed flag of the room's state this row drives; without a
    // room the base gets a null flag instead of a reference into nothing. The enabled value is
    // taken once, here, and also sets the colours, so a later change needs a new row.
    RoomMenuRow(const QString& icon, const QString& text, bool enabled, QPointer<VideoRoomLogic> room,
                PressedField pressed, std::function<void()> onTap, QWidget* parent)
        : CallMenuRowBase(room.data(), room ? &(room->state.*pressed) : nullptr, OnLeave::keepsPressed,
                          std::move(onTap), parent)
    {
        setEnabled(enabled);
        setFixedHeight(48);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 8, 0);
        row->setSpacing(6);
        const QColor colour = enabled ? QColor(0x312B3E) : QColor(0xB0B0B8);
        row->addWidget(roomPictureLabel(icon, QSize(18, 18), this, colour));
        auto* words = makePlainLabel(text, uiFont(13), colour, Qt::AlignLeft | Qt::AlignVCenter, this);
        words->setObjectName(QStringLiteral("text"));
        row->addWidget(words, 1);
    }
};

// The share in full-screen mode: the frame of the share's video drawn in a box of the window's width and
// the room's screen height, centred and turned by the room's angle.
class RoomTurnedShare final : public QWidget {
public:
    RoomTurnedShare(QPointer<VideoRoomLogic> room, QWidget* parent)
        : QWidget(parent)
        , m_room(std::move(room))
        , m_video(new rtc::RtcVideoView(this))
    {
        setObjectName(QStringLiteral("fullScreenShare"));
        // The video view stays hidden and serves only as the source of frames. If it were shown,
        // it would cover the turned picture that this widget paints.
        m_video->hide();
        // update() has several overloads; qOverload picks the one without arguments, so each
        // presented frame asks for a repaint.
        connect(m_video, &rtc::RtcVideoView::framePresented, this, qOverload<>(&QWidget::update));
    }
    [[nodiscard]] rtc::RtcVideoView* video() const { return m_video; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        const QImage frame = m_video->currentFrame();
        // Before the first frame, or once the room is gone, the widget stays plain black.
        if (frame.isNull() || !m_room) {
            return;
        }
        const QSizeF box(width(), m_room->screenHeight(QSizeF(size())));
        // Fits the whole frame into the box without cropping: a 1920x1080 frame in a box of
        // 800x600 is drawn 800x450.
        const QSizeF drawn = QSizeF(frame.size()).scaled(box, Qt::KeepAspectRatio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The origin moves to the middle before the rotation, and the picture is drawn around that
        // origin, so it turns about its own centre. In the other order it would swing around the
        // widget's corner.
        painter.translate(width() / 2.0, height() / 2.0);
        // The state holds the angle in radians and QPainter wants degrees: pi / 2 becomes 90.
        painter.rotate(m_room->state.previewAngle.value() * 180 / M_PI);
        painter.drawImage(QRectF(-drawn.width() / 2, -drawn.height() / 2, drawn.width(), drawn.height()), frame);
    }

private:
    QPointer<VideoRoomLogic> m_room;
    rtc::RtcVideoView* m_video;
};

// Replaces what a block shows: the old widgets go on a later turn, since a button of theirs may be the one
// whose tap changed the state.
void dropBlockChildren(QWidget* block)
{
    // Only direct children are taken, as each one brings its own subtree along. They are hidden at
    // once because deleteLater leaves them in the block until the event loop gets to them.
    for (QWidget* child : block->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    if (QLayout* old = block->layout()) {
        // A widget accepts a new layout only when it has none, so the old one must go right away
        // for rebuildControlBar to install its own. Deleting a layout leaves its widgets alive.
        delete old;
    }
}

// Shows what a block built while it is on screen.
void showBuiltChildren(QWidget* block)
{
    for (QWidget* child : block->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Children that are already showing need nothing. The "built" mark tells new hidden
        // children from old ones that dropBlockChildren hid and that still wait for deletion;
        // without it the old ones would appear again.
        if (!child->testAttribute(Qt::WA_WState_Hidden) || child->property("built").toBool()) {
            continue;
        }
        child->setProperty("built", true);
        child->show();
    }
}

} // namespace

VideoRoomPage::VideoRoomPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("videoRoomPage"));
    m_background = QPixmap(ImageUtils::assetFile(QStringLiteral("assets/images/chat/bg_call.png")));
    // The page borrows the room from the registry. Without one, m_room stays null and the page
    // comes up with empty blocks, which is why the other methods check it first.
    framework::Registry& registry = framework::Registry::instance();
    if (registry.isRegistered<VideoRoomLogic>()) {
        m_room = &registry.find<VideoRoomLogic>();
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildTitleBar();
    column->addWidget(m_titleBar);
    m_centre = new QStackedWidget(this);
    m_scroll = new QScrollArea(m_centre);
    m_scroll->setObjectName(QStringLiteral("roomScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // layoutBlocks works out the content's size itself; a resizable area would override it and
    // spoil the scroll range.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A style sheet on the area restyles its scroll bar too: give it a thin light handle on the dark page.
    m_scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,70); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    m_scrollContent = new QWidget;
    m_scrollContent->setObjectName(QStringLiteral("roomCentre"));
    m_scroll->setWidget(m_scrollContent);
    // The filter sits on the viewport, not on the scroll area, because the tiles are measured by
    // the viewport's width, which also changes when the vertical scroll bar comes or goes.
    m_scroll->viewport()->installEventFilter(this);
    m_fullScreen = new QWidget(m_centre);
    m_fullScreen->setObjectName(QStringLiteral("fullScreenBlock"));
    m_fullScreen->installEventFilter(this);
    m_centre->addWidget(m_scroll);
    m_centre->addWidget(m_fullScreen);
    column->addWidget(m_centre, 1);
    m_controlBar = new QWidget(this);
    m_controlBar->setObjectName(QStringLiteral("roomControlBar"));
    column->addWidget(m_controlBar);

    if (m_room) {
        VideoRoomState& state = m_room->state;
        // The blocks must exist before the listeners are attached: updateTitle and the rebuild
        // methods use their widgets without a null check.
        const auto title = [this](const auto&) { updateTitle(); };
        state.chatName.listen(this, title);
        state.noticeText.listen(this, title);
        state.userList.listen(this, title);
        const auto centre = [this](const auto&) { rebuildCentre(); };
        state.userList.listen(this, centre);
        state.screenShares.listen(this, centre);
        state.isSharingScreen.listen(this, centre);
        state.isRemoteSharing.listen(this, centre);
        state.isFullScreen.listen(this, centre);
        // The turned share reads the angle each time it paints, so a new angle needs a repaint
        // only and no rebuild, which would drop the video view in the middle of a turn.
        state.previewAngle.listen(this, [this](double) { m_fullScreen->update(); });
        const auto controls = [this](const auto&) { rebuildControlBar(); };
        state.isInCall.listen(this, controls);
        state.autoJoin.listen(this, controls);
        state.isMicMuted.listen(this, controls);
        state.isSharingScreen.listen(this, controls);
        state.isFullScreen.listen(this, controls);
        // Besides the two rebuilds, full screen hides the title bar and repaints the page, since
        // paintEvent chooses between black and the background picture by this flag.
        state.isFullScreen.listen(this, [this](bool full) {
            m_titleBar->setVisible(!full);
            update();
        });
    }
    // This and the three calls below bring the page to the state the room has now, which may
    // already be a running call.
    m_titleBar->setVisible(!m_room || !m_room->state.isFullScreen.value());
    updateTitle();
    rebuildCentre();
    rebuildControlBar();

    // The route's arguments reach the room once, as the page starts.
    if (m_room) {
        if (const framework::Navigator* navigator = framework::Navigator::instance()) {
            const QVariantMap arguments = navigator->arguments().toMap();
            // An argument that is not a map turns into an empty one and is skipped. The listeners
            // are attached by now, so whatever the room changes here shows on the page.
            if (!arguments.isEmpty()) {
                m_room->initializeWithArguments(arguments);
            }
        }
    }
}

VideoRoomPage::~VideoRoomPage()
{
    // The watched widgets are children and are destroyed later, in the base destructor. The
    // filters come off while the page is still whole.
    m_scroll->viewport()->removeEventFilter(this);
    m_fullScreen->removeEventFilter(this);
    // The member menu is shown by the overlay host and is not a child of the page, so it would
    // stay on screen after it. An id of 0 means that no menu is open.
    if (OverlayHost* host = OverlayHost::current(); host && m_menu != 0) {
        host->dismissId(m_menu);
    }
}

// Makes the bar with both texts empty. It has to run before the first updateTitle, which fills
// m_title and m_subTitle without checking them.
void VideoRoomPage::buildTitleBar()
{
    m_titleBar = new QWidget(this);
    m_titleBar->setObjectName(QStringLiteral("roomTitleBar"));
    auto* row = new QHBoxLayout(m_titleBar);
    row->setContentsMargins(16, kSafeTop + 12, 16, 8);
    row->setSpacing(12);
    auto* shrink = new ThrottleButton(
        [this] {
            if (m_room) {
                m_room->minimize();
            }
        },
        roomPictureLabel(QStringLiteral("assets/images/imag-shrink.png"), QSize(kShrinkSize, kShrinkSize), nullptr),
        m_titleBar);
    shrink->setObjectName(QStringLiteral("roomShrink"));
    shrink->setFixedSize(kShrinkSize, kShrinkSize);
    row->addWidget(shrink, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = makePlainLabel(QString(), uiFont(17, 600), Qt::white, Qt::AlignLeft, m_titleBar);
    m_title->setObjectName(QStringLiteral("roomTitle"));
    m_subTitle = makePlainLabel(QString(), uiFont(12), QColor(255, 255, 255, 150), Qt::AlignLeft, m_titleBar);
    m_subTitle->setObjectName(QStringLiteral("roomSubTitle"));
    texts->addWidget(m_title);
    texts->addWidget(m_subTitle);
    // The stretch gives the texts all the width that the button leaves.
    row->addLayout(texts, 1);
}

void VideoRoomPage::updateTitle()
{
    m_title->setText(m_room ? m_room->state.chatName.value() : QString());
    // The subtitle is computed by the room on each call, so it is read again when the name, the
    // notice or the member list changes.
    m_subTitle->setText(m_room ? m_room->getSubTitle() : QString());
}

QWidget* VideoRoomPage::tile(int index) const
{
    // Gives null for an index out of range and also for a tile that has been destroyed since the
    // last rebuild.
    return index >= 0 && index < m_tiles.size() ? m_tiles.at(index).data() : nullptr;
}

QList<QWidget*> VideoRoomPage::shareViews() const
{
    QList<QWidget*> views;
    for (const QPointer<QWidget>& view : m_shares) {
        if (view) {
            views.append(view);
        }
    }
    return views;
}

QWidget* VideoRoomPage::fullScreenShare() const
{
    // After full screen is left, the dropped share lives on until its deferred deletion. Asking
    // for the current block first keeps it from being returned in that time.
    return m_centre->currentWidget() == m_fullScreen ? m_fullScreen->findChild<QWidget*>(QStringLiteral("fullScreenShare"))
                                                     : nullptr;
}

void VideoRoomPage::bindVideo(rtc::RtcVideoView* view, qint64 uid) const
{
    // Without an engine nothing is bound, and the full-screen share stays black.
    if (!m_room || !m_room->state.engine) {
        return;
    }
    rtc::VideoCanvas canvas;
    canvas.uid = uid;
    canvas.view = view;
    (void)m_room->state.engine->setupRemoteVideoEx(canvas, m_room->voiceConnection());
}

// Makes the share's widgets but gives them no real size: layoutBlocks places them later and finds
// the buttons by the object names set here.
QWidget* VideoRoomPage::makeShareView(const ScreenShareModel& share, bool fullScreen, QWidget* parent)
{
    QWidget* view = nullptr;
    if (fullScreen) {
        // The full-screen preview turns the picture with the room's angle: it draws the frames itself.
        auto* turned = new RoomTurnedShare(m_room, parent);
        bindVideo(turned->video(), share.uid);
        view = turned;
    } else {
        view = new QWidget(parent);
        view->setObjectName(QStringLiteral("shareView"));
        view->setAttribute(Qt::WA_StyledBackground);
        view->setStyleSheet(QStringLiteral("#shareView { background: #15131C; border-radius: 12px; }"));
        auto* video = new AgoraVideoUI(share.uid, m_room, view);
        video->setGeometry(0, 0, 0, 0);
    }
    view->setProperty("uid", share.uid);
    // The name is cut by its number of characters, so the width limit of 1e6 only means that the
    // label has none.
    auto* label = roomIconLabel(QStringLiteral("assets/images/chat/equipment.png"),
                            IMStringUtils::ellipsis(share.nickName, grid::kSharerNameChars), 1e6, "sharerLabel", view);
    label->move(12, fullScreen ? kSafeTop + 12 : 8);
    const auto flip = [this] {
        if (!m_room) {
            return;
        }
        VideoRoomState& state = m_room->state;
        if (state.isFullScreen.value()) {
            // Rotation and angle are reset on the way out, before the flag changes, so the next
            // full-screen view starts upright.
            state.previewRotation = 0;
            state.previewAngle.setValue(0);
        }
        // This runs rebuildCentre through the listener, which drops the very button whose tap is
        // being handled. That works because dropBlockChildren defers the deletion.
        state.isFullScreen.setValue(!state.isFullScreen.value());
    };
    // A member's own share gets no enlarge button in the grid. In full screen the button is made
    // for every share, since it is the way back.
    if (fullScreen || share.uid != (m_room ? m_room->state.userRandomId : 0)) {
        const QString icon = m_room ? m_room->imagePath() : QString();
        auto* button = new ThrottleButton(flip, roomPictureLabel(icon, QSize(32, 32), nullptr), view);
        button->setObjectName(fullScreen ? QStringLiteral("shareReduce") : QStringLiteral("shareEnlarge"));
        button->setAccessibleName(fullScreen ? QStringLiteral("Leave full screen") : QStringLiteral("Full screen"));
        button->setFixedSize(32, 32);
    }
    return view;
}

// The caller must have a room and an index within the member list; neither is checked here.
QWidget* VideoRoomPage::makeTile(int index, qreal side, QWidget* parent)
{
    const ChatUserModel member = m_room->state.userList.at(index);
    const bool own = member.uuid == userPreferenceText(prefs::kUuid);
    // The user's own tile gets an empty function, so no member menu opens on oneself.
    auto* tile = new RoomMemberTile(own ? std::function<void()>() : [this, index] { openMemberMenu(index); }, parent);
    tile->setProperty("index", index);
    // The side is cut to whole pixels and never drops to zero: 103.6 gives 103, and 0.4 gives 1.
    const int length = std::max(1, qFloor(side));
    tile->setFixedSize(length, length);
    ImageLoadOptions look;
    look.width = length;
    look.height = length;
    look.radius = length;
    auto* avatar = new ImageLoad(member.avatar, look, tile);
    avatar->setObjectName(QStringLiteral("tileAvatar"));
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    avatar->setGeometry(0, 0, length, length);
    if (m_room->isShowInvite(index)) {
        // Siblings created later lie on top, so the order avatar, veil, invite label, name
        // matters: made before the avatar, the veil would be hidden under it.
        auto* veil = new RoomTileVeil(tile);
        veil->setObjectName(QStringLiteral("tileVeil"));
        veil->setAttribute(Qt::WA_TransparentForMouseEvents);
        veil->setGeometry(0, 0, length, length);
        auto* invite = roomIconLabel(QStringLiteral("assets/images/chat/isJoin.png"), pageText("room_invite"),
                                 side - grid::kInviteLabelInset, "tileInvite", tile);
        // Centred on the tile: with a length of 100 and a label 60 wide it starts at x = 20.
        invite->move((length - invite->width()) / 2, 6);
    }
    // A member who is not muted passes an empty asset, and roomIconLabel then leaves the picture
    // out.
    auto* name = roomIconLabel(member.isMute ? QStringLiteral("assets/images/chat/self-banned-speaking-v4.png") : QString(),
                           IMStringUtils::ellipsis(m_room->getNickName(member), grid::kTileNameChars),
                           grid::kTileNameMaxWidth, "tileName", tile);
    name->move(0, length - name->height());
    return tile;
}

void VideoRoomPage::rebuildCentre()
{
    // Both blocks are emptied whatever the mode, because a switch to or from full screen leaves
    // widgets in the block that is no longer shown.
    dropBlockChildren(m_scrollContent);
    dropBlockChildren(m_fullScreen);
    m_tiles.clear();
    m_shares.clear();
    if (!m_room) {
        return;
    }
    const VideoRoomState& state = m_room->state;
    const QList<ScreenShareModel> shares = state.screenShares.value();
    // Full screen needs something to show: when the list of shares is empty, the grid is built
    // instead.
    if (state.isFullScreen.value() && !shares.isEmpty()) {
        QWidget* share = makeShareView(shares.first(), true, m_fullScreen);
        m_shares.append(share);
        // The current block is set before layoutBlocks is called, as that method chooses its
        // branch by it.
        m_centre->setCurrentWidget(m_fullScreen);
        layoutBlocks();
        showBuiltChildren(m_fullScreen);
        return;
    }
    m_centre->setCurrentWidget(m_scroll);
    // Remembers the width these tiles are made for; eventFilter compares against it to choose
    // between a rebuild and a mere move.
    m_builtWidth = m_scroll->viewport()->width();
    if (state.isSharingScreen.value() || state.isRemoteSharing.value()) {
        // At most two shares are shown: a list of five gives the first two. Entries in the list
        // count only while one of the sharing flags is set.
        for (qsizetype at = 0; at < std::min<qsizetype>(2, shares.size()); ++at) {
            m_shares.append(makeShareView(shares.at(at), false, m_scrollContent));
        }
    }
    const int members = int(state.userList.size());
    // The floor of 200 keeps the tiles usable before the viewport has its real width. layoutBlocks
    // and openMemberMenu use the same floor, and all three must agree or tiles and places no
    // longer match.
    const qreal available = std::max(200, m_scroll->viewport()->width());
    const qreal side = grid::tileSide(available);
    for (int index = 0; index < members; ++index) {
        m_tiles.append(makeTile(index, side, m_scrollContent));
    }
    layoutBlocks();
    showBuiltChildren(m_scrollContent);
}

// Places what rebuildCentre made and creates nothing, so it can run again on each resize.
void VideoRoomPage::layoutBlocks()
{
    if (!m_room) {
        return;
    }
    if (m_centre->currentWidget() == m_fullScreen) {
        for (const QPointer<QWidget>& share : m_shares) {
            if (share) {
                share->setGeometry(m_fullScreen->rect());
                if (auto* reduce = share->findChild<QWidget*>(QStringLiteral("shareReduce"))) {
                    // Sits 16 pixels from the lower right corner: in a share of 800x600 a 32 pixel
                    // button goes to 752, 552.
                    reduce->move(share->width() - reduce->width() - 16,
                                 share->height() - reduce->height() - kSafeBottom - 16);
                }
            }
        }
        return;
    }
    const qreal available = std::max(200, m_scroll->viewport()->width());
    // In a very low window the padding is larger than the viewport, and the height is held at
    // zero.
    const qreal availableHeight = std::max(0.0, m_scroll->viewport()->height() - 2 * grid::kScrollPadding);
    const qreal side = grid::tileSide(available);
    const int members = int(m_room->state.userList.size());
    // From here y runs down the content: padding, an optional spacer, the shares, then the grid.
    // Each block starts where the one before it ended.
    qreal y = grid::kScrollPadding;
    // The spacer above the tiles is added only while no share is listed.
    if (m_room->state.screenShares.isEmpty()) {
        y += grid::topSpacer(availableHeight, side, members);
    }
    for (const QPointer<QWidget>& share : m_shares) {
        if (!share) {
            continue;
        }
        // Each share takes 8 pixels above and 8 below its height, so two shares stand 16 apart.
        y += 8;
        share->setGeometry(qRound(grid::kGridSideMargin), qRound(y), qRound(available - 2 * grid::kGridSideMargin),
                           qRound(grid::kShareHeight));
        if (auto* video = share->findChild<QWidget*>(QStringLiteral("shareVideo"))) {
            video->setGeometry(share->rect());
        }
        if (auto* enlarge = share->findChild<QWidget*>(QStringLiteral("shareEnlarge"))) {
            enlarge->move(share->width() - enlarge->width() - 10, share->height() - enlarge->height() - 10);
        }
        y += grid::kShareHeight + 8;
    }
    // The rectangles count from the top of the grid, so y is added to each tile's top below.
    const QList<QRectF> rects = grid::tileRects(members, available);
    // Both lengths are checked, because the tiles come from the last rebuild while the rectangles
    // follow the member count of this moment.
    for (int index = 0; index < m_tiles.size() && index < rects.size(); ++index) {
        if (QWidget* tile = m_tiles.at(index)) {
            tile->move(qRound(rects.at(index).left()), qRound(y + rects.at(index).top()));
        }
    }
    y += grid::gridHeight(members, available) + grid::kScrollPadding;
    // The final y is the full content height, and the scroll range follows from it.
    m_scrollContent->resize(qRound(available), qRound(y));
}

ThrottleButton* VideoRoomPage::controlButton(const QString& icon, const char* name, const QString& purpose,
                                             std::function<void()> onTap, QWidget* parent) const
{
    auto* button = new ThrottleButton(std::move(onTap),
                                      roomPictureLabel(icon, QSize(kControlSize, kControlSize), nullptr), parent);
    button->setObjectName(QString::fromLatin1(name));
    // A picture only: screen readers (and the scenario tests) know the button by what it does.
    button->setAccessibleName(purpose);
    button->setFixedSize(kControlSize, kControlSize);
    return button;
}

void VideoRoomPage::rebuildControlBar()
{
    dropBlockChildren(m_controlBar);
    if (!m_room) {
        return;
    }
    VideoRoomState& state = m_room->state;
    const bool fullScreen = state.isFullScreen.value();
    const QPointer<VideoRoomLogic> room = m_room;
    // Turns a room operation into a tap handler. The room is held weakly and checked when the tap
    // comes. The task's name is kept as a bare pointer, so it must be a string literal or live as
    // long as the button.
    const auto act = [room](QCoro::Task<> (VideoRoomLogic::*operation)(), const char* what) {
        return [room, operation, what] {
            if (room) {
                framework::startTask(((*room).*operation)(), QString::fromLatin1(what));
            }
        };
    };
    auto* column = new QVBoxLayout(m_controlBar);
    column->setContentsMargins(40, 0, 40, fullScreen ? 0 : kSafeBottom + 50);
    column->setSpacing(30);
    // Neither in the call nor joining by itself means the room is ringing, so only Decline and
    // Answer are offered. With autoJoin set, the call buttons appear before the call has started.
    if (!state.isInCall.value() && !state.autoJoin.value()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(90);
        row->addStretch(1);
        row->addWidget(controlButton(QStringLiteral("assets/images/chat/disinvite.png"), "ringReject",
                                     QStringLiteral("Decline"),
                                     act(&VideoRoomLogic::onRejectRequest, "reject"), m_controlBar));
        row->addWidget(controlButton(QStringLiteral("assets/images/chat/answer.png"), "ringAnswer",
                                     QStringLiteral("Answer"),
                                     act(&VideoRoomLogic::requestJoinRoom, "answer"), m_controlBar));
        row->addStretch(1);
        column->addLayout(row);
        // An earlier pass in full screen may have hidden the bar, so it is shown explicitly.
        m_controlBar->show();
        showBuiltChildren(m_controlBar);
        return;
    }
    m_controlBar->setVisible(!fullScreen);
    // A hidden bar gets no buttons. Leaving full screen runs this method again through its
    // listener, and they are made then.
    if (fullScreen) {
        return;
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    // A stretch on each side centres every button in an equal share of the row. A bar 440 wide has
    // 360 inside its margins; less three buttons of 60 that leaves 180, or 30 per stretch: 30 at
    // the ends and 60 between buttons.
    const auto cell = [row](QWidget* button) {
        row->addStretch(1);
        row->addWidget(button);
        row->addStretch(1);
    };
    // Picture and accessible name are fixed when the button is made; a change of the mute flag
    // reaches them through a rebuild of the bar.
    cell(controlButton(
        state.isMicMuted.value() ? QStringLiteral("assets/images/chat/microphone_off-v4.png")
                                 : QStringLiteral("assets/images/chat/microphone_on-v4.png"),
        "roomMicrophone", state.isMicMuted.value() ? QStringLiteral("Unmute") : QStringLiteral("Mute"),
        [room] {
            if (room) {
                framework::startTask(room->onMicrophoneTap(), QStringLiteral("microphone"));
            }
        },
        m_controlBar));
    cell(controlButton(
        state.isSharingScreen.value() ? QStringLiteral("assets/images/chat/projection_on.png")
                                      : QStringLiteral("assets/images/chat/projection_off-v4.png"),
        "roomScreenShare",
        state.isSharingScreen.value() ? QStringLiteral("Stop sharing") : QStringLiteral("Share screen"),
        [this] { screenShareJudgment(); }, m_controlBar));
    cell(controlButton(QStringLiteral("assets/images/chat/invite-v4.png"), "roomInvite",
                       QStringLiteral("Invite"), act(&VideoRoomLogic::onInviteTap, "invite"), m_controlBar));
    column->addLayout(row);
    auto* hangUp = controlButton(
        QStringLiteral("assets/images/chat/hangup-v4.png"), "roomHangUp", QStringLiteral("Hang up"),
        [room] {
            if (room) {
                framework::startTask(room->requestLeaveRoom(), QStringLiteral("hang up"));
            }
        },
        m_controlBar);
    column->addWidget(hangUp, 0, Qt::AlignHCenter);
    showBuiltChildren(m_controlBar);
}

void VideoRoomPage::screenShareJudgment()
{
    if (!m_room) {
        return;
    }
    const VideoRoomState& state = m_room->state;
    // The share button is already there while an automatic join is under way, so a tap can come
    // before the call has started; it gets a notice instead.
    if (!state.isInCall.value()) {
        UserNotices::toastTextCenter(pageText("Screen sharing is temporarily unavailable, please try again later."));
        return;
    }
    // The one button both starts and stops: while sharing, it asks for a confirmation first.
    if (state.isSharingScreen.value()) {
        stopScreenShare();
        return;
    }
    m_room->getIsCapturedOnPC();
}

void VideoRoomPage::stopScreenShare()
{
    const QPointer<VideoRoomLogic> room = m_room;
    // The id is known only once showMyPopUp returns, but the confirm function has to be built
    // before that. Both hold the same shared value, filled in by the assignment; a plain copy
    // would stay 0.
    const auto popUp = std::make_shared<OverlayHost::Id>(0);
    *popUp = showMyPopUp(pageText("sure"), pageText("cancel"), QString(), pageText("End screen sharing"), [room, popUp] {
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismissId(*popUp);
        }
        // The function holds the room weakly and does not capture the page, so it can still run
        // after the page has closed.
        if (room) {
            framework::startTask(room->requestCloseShareScreen(), QStringLiteral("stop screen share"));
        }
    });
}

void VideoRoomPage::openMemberMenu(int index)
{
    // The index dates from when the tile was made, so it is checked again against the list as it
    // is now.
    if (!m_room || index < 0 || index >= m_room->state.userList.size()) {
        return;
    }
    OverlayHost* host = OverlayHost::currentFor("the member menu");
    if (!host) {
        return;
    }
    const ChatUserModel member = m_room->state.userList.at(index);
    const qreal side = grid::tileSide(std::max(200, m_scroll->viewport()->width()));
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("memberMenu"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#memberMenu { background: white; border-radius: 12px; }"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(0);
    const QPointer<VideoRoomLogic> room = m_room;
    const QPointer<OverlayHost> guardHost(host);
    // Used by both rows, which close the menu before they call the room. Setting m_menu to 0 keeps
    // the destructor from dismissing the same id again.
    auto closeMenu = [this, guardHost] {
        if (guardHost && m_menu != 0) {
            guardHost->dismissId(m_menu);
        }
        m_menu = 0;
    };
    // Inviting again is possible only for a member who has not joined; for the others the row is
    // grey.
    auto* reinvite = new RoomMenuRow(QStringLiteral("assets/images/chat/isJoin.png"), pageText("resend_tips"),
                                     !member.isJoin, room, &VideoRoomState::reinvitePressed,
                                 [closeMenu, room, index] {
                                     closeMenu();
                                     if (room) {
                                         room->reInviteUser(index);
                                     }
                                 },
                                 card);
    reinvite->setObjectName(QStringLiteral("menuReInvite"));
    column->addWidget(reinvite);
    auto* divider = new QWidget(card);
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background: #EEEEF2;"));
    column->addWidget(divider);
    // Whether this member can be muted is the room's decision, asked once as the menu opens.
    auto* mute = new RoomMenuRow(QStringLiteral("assets/images/chat/other_banned_speaking.png"),
                                 pageText("mute_microphone"), m_room->muteEnable(index), room,
                                 &VideoRoomState::mutePressed,
                             [closeMenu, room, index] {
                                 closeMenu();
                                 if (room) {
                                     room->muteUser(index);
                                 }
                             },
                             card);
    mute->setObjectName(QStringLiteral("menuMute"));
    column->addWidget(mute);
    const QSizeF window = host->window() ? QSizeF(host->window()->size()) : QSizeF(size());
    // The height hint is right only after the rows are in the column: 6 + 48 + 1 + 48 + 6 = 109.
    // The place is worked out in the window's size, or in the page's when the host has no window.
    const QRectF place = grid::memberMenuRect(index, window, side, card->sizeHint().height());
    card->setFixedWidth(qRound(place.width()));
    OverlayOptions options;
    options.maskColor = Qt::transparent;
    options.position = place.topLeft().toPoint();
    const QPointer<VideoRoomPage> self(this);
    // Clears the id when the host reports the menu dismissed. The weak pointer covers a page that
    // is gone by then.
    options.onDismiss = [self] {
        if (self) {
            self->m_menu = 0;
        }
    };
    m_menu = host->showOverlay(card, options);
}

void VideoRoomPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_room && m_room->state.isFullScreen.value()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    if (m_background.isNull()) {
        painter.fillRect(rect(), QColor(0x1C1A2E));
        return;
    }
    // Scales until the page is covered and cuts off the rest evenly: a 400x800 picture on a
    // 1000x600 page becomes 1000x2000 and is drawn from y = -700.
    const QPixmap cover = m_background.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    painter.drawPixmap((width() - cover.width()) / 2, (height() - cover.height()) / 2, cover);
}

bool VideoRoomPage::eventFilter(QObject* watched, QEvent* event)
{
    const bool fullScreen = m_centre->currentWidget() == m_fullScreen;
    // The grid ignores resizes in full screen, since leaving that mode rebuilds it for the width
    // of that moment.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && !fullScreen) {
        // The tiles' side follows the width: a new width makes them again, a new height only moves them.
        if (m_scroll->viewport()->width() != m_builtWidth) {
            rebuildCentre();
        } else {
            layoutBlocks();
        }
    } else if (watched == m_fullScreen && event->type() == QEvent::Resize) {
        layoutBlocks();
    }
    // The base answers false, so the watched widget still handles the event itself.
    return QWidget::eventFilter(watched, event);
}

namespace {

// Registers a room when nobody registered one before opening the route (a development opening); the page
// hands it the route's arguments.
class VideoRoomBinding final : public framework::Binding {
public:
    void dependencies() override
    {
        framework::Registry& registry = framework::Registry::instance();
        // A room that is already registered is kept, so opening the page does not replace a call
        // in progress. The page's constructor looks the room up, so the binding has to run before
        // it.
        if (!registry.isRegistered<VideoRoomLogic>()) {
            registry.lazyPut<VideoRoomLogic>([] { return std::make_unique<VideoRoomLogic>(); });
        }
    }
};

// The value itself is not used: initialising it during static initialisation is what adds the
// route, without a call from elsewhere.
const bool kVideoRoomPageRegistered = PageSources::registerPage(
    QStringLiteral("/video_room"), {[]() -> QWidget* { return new VideoRoomPage; }, std::make_shared<VideoRoomBinding>()});

} // namespace

} // namespace app
