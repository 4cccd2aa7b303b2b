/*
 * Builds the call window's widgets from the call state and hands the user's taps to the
 * controller. Changes of the observed fields are gathered into one rebuild on a later turn of the
 * event loop, which replaces the whole body with the strip, the member tiles or the share page. A
 * tap starts a controller coroutine, and what it changes in the state comes back as the next
 * rebuild. The page also hosts the controller's dialogs: each lies on a layer over the page, and
 * the asking coroutine waits until that layer is dismissed. The controller has to be registered
 * before the page is made, because the page listens to its state.
 */
#include "app/calls/pc_video_call_page.h"

#include "app/calls/call_invite_pickers.h"
#include "app/calls/call_menu_row.h"
#include "app/calls/call_pickers.h"
#include "app/calls/call_window_layout.h"
#include "app/calls/share/share_dialogs.h"
#include "app/core/console_log.h"
#include "app/core/text_utils.h"
#include "app/service/files/image_utils.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "platform/multi_window.h"
#include "rtc/rtc_video_view.h"

#include <QCoroSignal>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <memory>
#include <optional>

namespace app {

namespace {
using Json = nlohmann::ordered_json;
namespace cw = call_window_layout;

// The key is translated when a widget is built, so a label keeps its words until the next rebuild.
QString windowText(const char* key) { return framework::translate(QString::fromUtf8(key)); }

// The asset's picture at the size, drawn in one colour when a tint is given.
QLabel* callPicture(const QString& asset, QSize size, QWidget* parent, std::optional<QColor> tint = std::nullopt)
{
    auto* label = new QLabel(parent);
    label->setFixedSize(size);
    QPixmap picture(ImageUtils::assetFile(asset));
    // A picture that cannot be loaded leaves the label empty but still at its fixed size, so the
    // layout around it does not move.
    if (!picture.isNull()) {
        // The proportions are kept: a 32 by 16 picture asked for at 16 by 16 becomes 16 by 8, and
        // the label's centred alignment takes up the rest.
        picture = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (tint) {
            QPainter painter(&picture);
            // SourceIn keeps the alpha of what is already in the pixmap and replaces only its
            // colour, so the fill tints the drawn shape and the transparent parts stay
            // transparent.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(picture.rect(), *tint);
        }
        label->setPixmap(picture);
    }
    label->setAlignment(Qt::AlignCenter);
    // The picture lies on buttons and menu rows; letting the mouse through gives the press to the
    // widget underneath.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setProperty("asset", asset);
    return label;
}

// A 40 by 40 image button of the control bar, one tap per 300 ms, no press effect.
ThrottleButton* callControlButton(const QString& asset, const char* name, std::function<void()> onTap, QWidget* parent)
{
    const int side = qRound(cw::kControlButtonSide);
    auto* button = new ThrottleButton(std::move(onTap), callPicture(asset, QSize(side, side), nullptr), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty("asset", asset);
    button->setFixedSize(side, side);
    return button;
}

// An icon and a text on a dark pill, at most maxWidth wide.
QWidget* callIconLabel(const QString& asset, const QString& text, qreal maxWidth, const char* name, QWidget* parent)
{
    auto* label = new QWidget(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAttribute(Qt::WA_StyledBackground);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The rule is bound to the object name, so the background and the rounded corners stay on the
    // pill and do not spread to the picture and text inside it. The name passed in must therefore
    // be usable as a style sheet id.
    label->setStyleSheet(
        QStringLiteral("#%1 { background: rgba(0,0,0,100); border-radius: 8px; }").arg(QString::fromLatin1(name)));
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(5, 2, 6, 2);
    row->setSpacing(3);
    if (!asset.isEmpty()) {
        row->addWidget(callPicture(asset, QSize(14, 14), label));
    }
    auto* words = makePlainLabel(text, uiFont(11), Qt::white, Qt::AlignLeft | Qt::AlignVCenter, label);
    words->setObjectName(QStringLiteral("text"));
    row->addWidget(words, 1);
    const int limit = qFloor(maxWidth);
    label->setMaximumWidth(limit);
    // The callers place the pill with move and no layout, so it has to get its size here; they
    // read its height straight afterwards to set it at the bottom of a tile. It hugs its content
    // up to the limit: a hint of 90 under a limit of 130 gives 90, a hint of 200 gives 130.
    label->resize(std::min(label->sizeHint().width(), limit), label->sizeHint().height());
    return label;
}

// A radius of half the side makes a circle, as the strip does with 44 and 22 or 16 and 8; the
// tiles pass 12 for rounded corners. Mouse events go through to the widget below, and the caller
// positions the avatar or adds it to a layout.
QWidget* roundedAvatar(const QString& address, int side, qreal radius, QWidget* parent)
{
    ImageLoadOptions look;
    look.width = side;
    look.height = side;
    look.radius = radius;
    auto* avatar = new ImageLoad(address, look, parent);
    avatar->setObjectName(QStringLiteral("avatar"));
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    avatar->setFixedSize(side, side);
    return avatar;
}

// The black cover of an invited member who has not joined, over the rounded tile.
class CallTileCover final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 170));
        // The radius matches the 12 that buildTile gives the avatar, so the corners of cover and
        // picture coincide. An alpha of 170 out of 255 leaves the picture faintly visible.
        painter.drawRoundedRect(rect(), 12, 12);
    }
};

// One row of the member menu: its pressed flag in the call state is set on press and cleared on release or
// cancel; a release inside runs onTap. A disabled row is grey and takes nothing.
class CallMenuRow final : public CallMenuRowBase {
public:
    using PressedField = framework::Rx<bool> PcVideoCallState::*;

    // The pressed flag is given as a pointer to a member of the call state, so one class serves
    // both the re-invite row and the mute row. It is resolved to a real field only while the
    // controller exists; otherwise the base gets null for both the controller and the flag.
    CallMenuRow(const QString& icon, const QString& text, bool enabled, QPointer<PcVideoCallLogic> logic,
                PressedField pressed, std::function<void()> onTap, QWidget* parent)
        : CallMenuRowBase(logic.data(), logic ? &(logic->state.*pressed) : nullptr, OnLeave::clearsPressed,
                          std::move(onTap), parent)
    {
        setEnabled(enabled);
        setFixedHeight(qRound(cw::kMenuRowHeight));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        row->addStretch();
        // A QColor made from a plain RGB number ignores the alpha byte, so these colours are
        // opaque although their top byte is zero. The same colour tints the icon and the text,
        // which keeps a disabled row evenly grey.
        const QColor colour = enabled ? QColor(0x3A3A45) : QColor(0xB4B4BC);
        row->addWidget(callPicture(icon, QSize(16, 16), this, colour));
        auto* words = makePlainLabel(text, uiFont(12), colour, Qt::AlignLeft | Qt::AlignVCenter, this);
        words->setObjectName(QStringLiteral("text"));
        row->addWidget(words);
        row->addStretch();
    }
};

// A widget that places its children itself when it is resized.
class PlacedBlock final : public QWidget {
public:
    PlacedBlock(std::function<void()> place, QWidget* parent)
        : QWidget(parent)
        , m_place(std::move(place))
    {
    }
    // Setting the function does not run it; the next resize does. The control bar needs this
    // second step because its function uses the bar's own pointer, which does not exist yet while
    // the constructor's arguments are made.
    void setPlace(std::function<void()> place) { m_place = std::move(place); }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // The block may be built with an empty function, as the control bar is, and calling an
        // empty std::function would throw.
        if (m_place) {
            m_place();
        }
    }

private:
    std::function<void()> m_place;
};

// Answers the window manager of the page's own window, for a window the facility opened.
platform::WindowManager* windowManagerOf(qint64 windowId) { return platform::MultiWindow::instance().windowManager(windowId); }
} // namespace

// The layer.

CallWindowOverlay::CallWindowOverlay(QWidget* host, QWidget* content, bool dismissible, bool dimmed)
    : QWidget(host)
    , m_content(content)
    , m_dismissible(dismissible)
    , m_dimmed(dimmed)
{
    setObjectName(QStringLiteral("callOverlay"));
    // The layer becomes the content's parent and so deletes it together with itself. This comes
    // before show, because a child present when its parent is shown appears with it.
    content->setParent(this);
    setGeometry(host->rect());
    // The layer is in no layout of the host, so it has to watch the host's resizes to go on
    // covering it.
    host->installEventFilter(this);
    show();
    raise();
}

void CallWindowOverlay::dismiss()
{
    if (m_done) {
        return;
    }
    // Set before the signal goes out, so that a second dismissal, even one made from a receiver of
    // the signal, does nothing and dismissed is emitted once. The deletion is deferred because
    // dismiss is usually reached from a handler of a widget inside this layer, which must survive
    // until that handler returns.
    m_done = true;
    hide();
    emit dismissed();
    deleteLater();
}

void CallWindowOverlay::mousePressEvent(QMouseEvent* event)
{
    // Presses the content does not handle are passed up to this layer, so the rectangle test is
    // needed to keep them from closing it. The content's geometry and the event position are both
    // in the layer's coordinates. A press that closes nothing still ends here and does not reach
    // the page below.
    if (m_dismissible && !m_content->geometry().contains(event->position().toPoint())) {
        dismiss();
    }
}

void CallWindowOverlay::paintEvent(QPaintEvent*)
{
    // Without dimming nothing is painted, yet the layer still covers the host and catches its
    // presses.
    if (m_dimmed) {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 110));
    }
}

bool CallWindowOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // The host already has its new size when the resize event is delivered. Only the layer follows
    // it; the content stays where it was moved.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

// The page.

PcVideoCallPage* PcVideoCallPage::create(qint64 windowId, const Json& arguments)
{
    // The call parameters come as the JSON text of a map (a map is taken as well); anything else is none.
    std::optional<Json> data;
    const auto found = arguments.find("data");
    if (found != arguments.end()) {
        // Parsing runs with exceptions turned off: broken text gives a discarded value, which is
        // not an object, so data stays empty. In the same way the text "[1]" parses to an array
        // and is dropped, while "{}" is accepted as an object.
        Json decoded = found->is_string() ? Json::parse(found->get<std::string>(), nullptr, false) : *found;
        if (decoded.is_object()) {
            // A windowId that came with the parameters is overwritten by the id of the window this
            // page is made for.
            decoded["windowId"] = windowId;
            data = std::move(decoded);
        }
    }
    // A fresh controller of the window's own, started by its registration.
    framework::Registry& registry = framework::Registry::instance();
    const QString tag = PcVideoCallLogic::tagFor(windowId);
    // Removing, registering and looking up all use the one tag, so a controller left under this
    // window's id is taken out before the new one goes in.
    registry.remove<PcVideoCallLogic>(tag, true);
    auto made = std::make_unique<PcVideoCallLogic>(windowManagerOf(windowId), std::move(data));
    // The id is written before put because the registration starts the controller, and without
    // call data there is no other source for the id here.
    made->state.windowId = windowId;
    registry.put(std::move(made), tag);
    // The pointer was moved into the registry, so the controller is fetched back by its tag.
    PcVideoCallLogic& logic = registry.find<PcVideoCallLogic>(tag);
    return new PcVideoCallPage(logic);
}

PcVideoCallPage::PcVideoCallPage(PcVideoCallLogic& logic, QWidget* parent)
    : QWidget(parent)
    , m_logic(&logic)
{
    setObjectName(QStringLiteral("pcVideoCallPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#pcVideoCallPage { background: #312B3E; }"));
    logic.setDialogs(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    PcVideoCallState& state = logic.state;
    // One generic handler fits fields of different types because it ignores the new value; rebuild
    // reads the state afresh. Anything newly drawn by the page needs its field in the list below,
    // or it keeps showing the old value until one of the listed fields changes.
    const auto later = [this](const auto&) { scheduleRebuild(); };
    state.status.listen(this, later);
    state.memberList.listen(this, later);
    state.shareUidList.listen(this, later);
    state.isMute.listen(this, later);
    state.isSharing.listen(this, later);
    state.isOtherSharing.listen(this, later);
    state.isGroup.listen(this, later);
    state.otherList.listen(this, later);
    state.chatName.listen(this, later);
    state.nickName.listen(this, later);
    state.avatar.listen(this, later);
    // The first build is direct, so the page has its body as soon as it is constructed.
    rebuild();
}

PcVideoCallPage::~PcVideoCallPage()
{
    // The controller keeps a plain pointer to this page as its dialog host, which would dangle
    // after the page is gone. The check covers the opposite order, where the controller went
    // first.
    if (m_logic) {
        m_logic->setDialogs(nullptr);
    }
}

// The coroutine is started and not waited for, so a tap handler returns at once; the result of the
// operation reaches the page through the state's listeners.
void PcVideoCallPage::act(QCoro::Task<> task, const char* what)
{
    framework::startTask(std::move(task), QString::fromLatin1(what));
}

void PcVideoCallPage::scheduleRebuild()
{
    // Several changes in one turn cost a single rebuild: if a handler changes isMute, memberList
    // and shareUidList in a row, the first call sets the flag and starts the timer, and the other
    // two return here.
    if (m_rebuildPending) {
        return;
    }
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        // A direct rebuild between the scheduling and this turn clears the flag, and then there is
        // nothing left to do. The page is the timer's context object, so the call is dropped if
        // the page is destroyed first.
        if (m_rebuildPending) {
            rebuild();
        }
    });
}

void PcVideoCallPage::rebuild()
{
    // Cleared before the building starts, so that a change arriving meanwhile schedules another
    // rebuild and is not lost.
    m_rebuildPending = false;
    if (m_body) {
        // The old widgets go on a later turn: a button of theirs may be the one whose tap changed the state.
        m_body->hide();
        m_body->deleteLater();
    }
    // These point into the old body, which lives on until its deferred deletion. Emptying them
    // keeps a late resize of an old scroll area from moving old tiles: eventFilter and the two
    // layout methods then find nothing to work on.
    m_tiles.clear();
    m_cells.clear();
    m_tileScroll = nullptr;
    m_tileGrid = nullptr;
    m_shareGrid = nullptr;
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("callBody"));
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The builders below read the state without checking the controller, so without one an empty
    // body is installed and the method ends.
    if (!m_logic) {
        layout()->addWidget(m_body);
        return;
    }
    const PcVideoCallState& state = m_logic->state;
    if (state.status.value() == ChatStatus::minimized) {
        column->addWidget(buildStrip());
    } else {
        column->addWidget(buildTitleBar());
        const bool sharing = state.isSharing.value() || state.isOtherSharing.value();
        // The stretch gives the middle part all the height that the fixed title bar and control
        // bar leave. One running share, the user's own or another's, is enough to switch from
        // tiles to the share page.
        column->addWidget(sharing ? buildShareLayout() : buildTiles(), 1);
        column->addWidget(buildControlBar());
    }
    layout()->addWidget(m_body);
    // A child created under a parent that is already visible starts hidden; showing it here brings
    // the new body up in the same turn in which the old one was hidden.
    m_body->show();
}

QWidget* PcVideoCallPage::buildStrip()
{
    const PcVideoCallState& state = m_logic->state;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("stripContent"));
    content->setAttribute(Qt::WA_StyledBackground);
    content->setStyleSheet(QStringLiteral("#stripContent { background: black; }"));
    // The buttons on it take their own taps: a press on them never reaches the strip.
    auto* strip = new ThrottleButton(
        [logic = m_logic] {
            if (logic) {
                logic->changeToVoicePage();
            }
        },
        content, m_body);
    strip->setObjectName(QStringLiteral("callStrip"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 10, 14, 8);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* avatar = roundedAvatar(state.avatar.value(), 44, 22, content);
    avatar->setObjectName(QStringLiteral("stripAvatar"));
    row->addWidget(avatar);
    auto* words = new QVBoxLayout;
    auto* name = makePlainLabel(state.nickName.value(), uiFont(14, 500), Qt::white, Qt::AlignLeft | Qt::AlignVCenter,
                                content);
    name->setObjectName(QStringLiteral("stripName"));
    words->addWidget(name);
    auto* tips = makePlainLabel(windowText(state.isGroup.value() ? "multi_voice_tips" : "voice_tips"), uiFont(12),
                                QColor(0xC8C2D8), Qt::AlignLeft | Qt::AlignVCenter, content);
    tips->setObjectName(QStringLiteral("stripTips"));
    words->addWidget(tips);
    // The strip is 300 wide: long words are cut rather than pushing the buttons out.
    for (QLabel* label : {name, tips}) {
        // The Ignored policy makes the layout disregard the width of the text. In a strip 300 wide
        // the words get what is left after the margins, the avatar, three gaps and two buttons:
        // 300 - 28 - 44 - 30 - 80 = 118.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    row->addLayout(words, 1);
    // The handlers hold a guarded pointer and test it at each tap, since a button can still exist
    // when the controller is gone.
    const QPointer<PcVideoCallLogic> logic = m_logic;
    row->addWidget(callControlButton(QStringLiteral("assets/images/chat/disinvite.png"), "rejectButton",
                                 [this, logic] {
                                     if (logic) {
                                         act(logic->onRejectTap(), "call window reject");
                                     }
                                 },
                                 content));
    row->addWidget(callControlButton(QStringLiteral("assets/images/chat/answer.png"), "answerButton",
                                 [this, logic] {
                                     if (logic) {
                                         act(logic->acceptInvite(), "call window answer");
                                     }
                                 },
                                 content));
    column->addLayout(row);
    // A call between two people gives null here, and the strip then ends after its first row.
    if (QWidget* others = buildOtherVoiceCall(content)) {
        column->addWidget(others);
    }
    column->addStretch();
    return strip;
}

QWidget* PcVideoCallPage::buildOtherVoiceCall(QWidget* parent)
{
    const PcVideoCallState& state = m_logic->state;
    if (!state.isGroup.value()) {
        return nullptr;
    }
    auto* part = new QWidget(parent);
    part->setObjectName(QStringLiteral("stripOthers"));
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The sentence is put together from two translated pieces around the number, so the pieces
    // must bring their own spaces. The number comes from otherList, which leaves out the user: a
    // call of four shows 3 here, while the title bar counts memberList and shows 4.
    auto* line = makePlainLabel(windowText("left") + QString::number(state.otherList.size()) +
                                    windowText("chat_with_people"),
                                uiFont(12), QColor(0xC8C2D8), Qt::AlignLeft | Qt::AlignVCenter, part);
    line->setObjectName(QStringLiteral("stripOthersLine"));
    column->addWidget(line);
    auto* scroll = new QScrollArea(part);
    scroll->setObjectName(QStringLiteral("stripOthersRow"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The row is just as high as its avatars, so a visible scroll bar would cover them; both bars
    // are switched off for that reason.
    scroll->setFixedHeight(16);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, #stripOthersList { background: transparent; }"));
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("stripOthersList"));
    auto* avatars = new QHBoxLayout(list);
    avatars->setContentsMargins(0, 0, 0, 0);
    avatars->setSpacing(4);
    for (const ChatUserModel& member : state.otherList.value()) {
        QWidget* avatar = roundedAvatar(member.avatar, 16, 8, list);
        avatar->setObjectName(QStringLiteral("stripOtherAvatar"));
        avatars->addWidget(avatar);
    }
    avatars->addStretch();
    scroll->setWidget(list);
    // The list is widened to the viewport when it is narrower, with the trailing stretch keeping
    // the avatars at the left; when the avatars need more room, it grows beyond the viewport and
    // can be scrolled.
    scroll->setWidgetResizable(true);
    column->addWidget(scroll);
    return part;
}

QWidget* PcVideoCallPage::buildTitleBar()
{
    const PcVideoCallState& state = m_logic->state;
    auto* bar = new QWidget(m_body);
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setFixedHeight(40);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(6);
    row->addStretch();
    // The name is cut by its number of characters before it becomes a label, so the width of the
    // title does not depend on the full length of the chat name.
    auto* name = makePlainLabel(IMStringUtils::ellipsis(state.chatName.value(), cw::kTileNameChars), uiFont(14, 500),
                                Qt::white, Qt::AlignLeft | Qt::AlignVCenter, bar);
    name->setObjectName(QStringLiteral("titleName"));
    row->addWidget(name);
    auto* count = makePlainLabel(QString::number(state.memberList.size()) + windowText("number_of_members"), uiFont(12),
                                 QColor(0xC8C2D8), Qt::AlignLeft | Qt::AlignVCenter, bar);
    count->setObjectName(QStringLiteral("titleCount"));
    row->addWidget(count);
    row->addStretch();
    return bar;
}

QWidget* PcVideoCallPage::buildControlBar()
{
    const PcVideoCallState& state = m_logic->state;
    const QPointer<PcVideoCallLogic> logic = m_logic;
    // The placing function runs at every resize, long after this method has returned, and it is
    // set before the buttons exist. Sharing the list and the gap lets it see the buttons added
    // below and the wider gap of the ringing page.
    auto buttons = std::make_shared<QList<QWidget*>>();
    auto gap = std::make_shared<qreal>(cw::kCallButtonGap);
    auto* bar = new PlacedBlock({}, m_body);
    bar->setPlace([bar, buttons, gap] {
        const QList<QRectF> rects = cw::controlButtons(static_cast<int>(buttons->size()), bar->width(), *gap);
        for (int index = 0; index < buttons->size(); ++index) {
            buttons->at(index)->setGeometry(rects[index].toRect());
        }
    });
    bar->setObjectName(QStringLiteral("controlBar"));
    bar->setFixedHeight(qRound(cw::kControlBarHeight));
    // Wraps a controller method without parameters as a tap handler. onMicrophoneTap and
    // requestLeaveRoom do not fit this pointer type, because default arguments are not part of a
    // method's type; they get lambdas of their own further down.
    const auto run = [this, logic](QCoro::Task<> (PcVideoCallLogic::*operation)(), const char* what) {
        return [this, logic, operation, what] {
            if (logic) {
                act(((*logic).*operation)(), what);
            }
        };
    };
    // The strip has no control bar, so this chooses between the two remaining states: two buttons
    // with a wide gap while ringing, four buttons during the call.
    if (state.status.value() == ChatStatus::waiting) {
        *gap = cw::kRingingButtonGap;
        *buttons << callControlButton(QStringLiteral("assets/images/chat/hangup.png"), "hangupButton",
                                 run(&PcVideoCallLogic::onRejectTap, "call window reject"), bar);
        *buttons << callControlButton(QStringLiteral("assets/images/chat/answer.png"), "answerButton",
                                 run(&PcVideoCallLogic::acceptInvite, "call window answer"), bar);
    } else {
        *buttons << callControlButton(state.isMute.value() ? QStringLiteral("assets/images/chat/microphone_off.png")
                                                       : QStringLiteral("assets/images/chat/microphone_on.png"),
                                 "microphoneButton",
                                 [this, logic] {
                                     if (logic) {
                                         act(logic->onMicrophoneTap(), "call window microphone");
                                     }
                                 },
                                 bar);
        *buttons << callControlButton(state.isSharing.value() ? QStringLiteral("assets/images/chat/projection_on.png")
                                                         : QStringLiteral("assets/images/chat/projection_off.png"),
                                 "shareButton", run(&PcVideoCallLogic::onScreenShareTap, "call window share"), bar);
        *buttons << callControlButton(QStringLiteral("assets/images/chat/Invite.png"), "inviteButton",
                                 run(&PcVideoCallLogic::onInviteTap, "call window invite"), bar);
        *buttons << callControlButton(QStringLiteral("assets/images/chat/hangup.png"), "hangupButton",
                                 [this, logic] {
                                     if (logic) {
                                         // Runs with the default quit = true. The ringing page's
                                         // button with the same name and picture refuses the
                                         // invitation through onRejectTap instead.
                                         act(logic->requestLeaveRoom(), "call window leave");
                                     }
                                 },
                                 bar);
    }
    return bar;
}

ThrottleButton* PcVideoCallPage::menuButton(int index, QWidget* parent)
{
    const int side = qRound(cw::kMenuButtonSide);
    auto* button = new ThrottleButton({}, callPicture(QStringLiteral("assets/images/chat/pc/more_menu.png"),
                                                      QSize(side, side), nullptr),
                                      parent);
    button->setObjectName(QStringLiteral("memberMenuButton"));
    button->setFixedSize(side, side);
    const QPointer<ThrottleButton> self(button);
    // The handler is set after construction because it needs the button itself, as the anchor of
    // the menu. The index is the member's place in memberList when the tile was built;
    // openMemberMenu checks it against the list as it is at the tap.
    button->setOnTap([this, index, self] {
        if (self) {
            openMemberMenu(index, self);
        }
    });
    return button;
}

QWidget* PcVideoCallPage::buildTile(int index, qreal side, QWidget* parent)
{
    const ChatUserModel member = m_logic->state.memberList.at(index);
    const bool own = m_logic->isOwn(member);
    const int length = qRound(side);
    auto* tile = new QWidget(parent);
    tile->setObjectName(QStringLiteral("memberTile"));
    tile->setProperty("index", index);
    tile->setFixedSize(length, length);
    // Later siblings are drawn above earlier ones, so the order of creation is the stacking order:
    // the avatar, the cover of a member who has not joined, then the labels and the menu button.
    // Making the cover later would darken the labels.
    roundedAvatar(member.avatar, length, 12, tile)->move(0, 0);
    if (m_logic->isShowInvite(index)) {
        auto* cover = new CallTileCover(tile);
        cover->setObjectName(QStringLiteral("tileCover"));
        cover->setAttribute(Qt::WA_TransparentForMouseEvents);
        cover->setGeometry(0, 0, length, length);
        auto* invite = callIconLabel(QStringLiteral("assets/images/chat/isJoin.png"), windowText("room_invite"),
                                     side - cw::kInviteLabelInset, "tileInvite", tile);
        invite->move(4, 4);
    }
    if (!own) {
        ThrottleButton* button = menuButton(index, tile);
        button->move(length - button->width() - 4, 4);
    }
    auto* name = callIconLabel(member.isMute ? QStringLiteral("assets/images/chat/self_banned_speaking.png") : QString(),
                               IMStringUtils::ellipsis(m_logic->getNickName(member), cw::kTileNameChars),
                               side - cw::kNameLabelInset, "tileName", tile);
    // Measured up from the bottom edge: in a tile of 150 a pill 22 high is placed at y = 150 - 22
    // - 4 = 124. This relies on callIconLabel having already sized the pill.
    name->move(4, length - name->height() - 4);
    if (own) {
        // The user's own tile takes no pointer input at all.
        tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return tile;
}

QWidget* PcVideoCallPage::buildTiles()
{
    m_tileScroll = new QScrollArea(m_body);
    m_tileScroll->setObjectName(QStringLiteral("memberTiles"));
    m_tileScroll->setFrameShape(QFrame::NoFrame);
    m_tileScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tileScroll->setStyleSheet(QStringLiteral("QScrollArea, #tileGrid { background: transparent; }"));
    m_tileScroll->viewport()->setAutoFillBackground(false);
    m_tileGrid = new QWidget;
    m_tileGrid->setObjectName(QStringLiteral("tileGrid"));
    for (int index = 0; index < m_logic->state.memberList.size(); ++index) {
        // The tiles are appended in the order of memberList, so a position in m_tiles is also the
        // member's index.
        m_tiles.append(buildTile(index, m_logic->state.tileSize, m_tileGrid));
    }
    m_tileScroll->setWidget(m_tileGrid);
    // The viewport is watched rather than the scroll area, because its width is what the tiles
    // really have, without the vertical scroll bar. The layout made right below uses a provisional
    // width and is repeated when the viewport gets its real size.
    m_tileScroll->viewport()->installEventFilter(this);
    layoutTiles();
    return m_tileScroll;
}

void PcVideoCallPage::layoutTiles()
{
    if (!m_tileScroll || !m_tileGrid) {
        return;
    }
    // A viewport that has not been laid out yet may have no width; at least 1 keeps the grid's
    // size positive.
    const qreal width = std::max(1, m_tileScroll->viewport()->width());
    const qreal side = m_logic->state.tileSize;
    const QList<QRectF> rects = cw::tileRects(static_cast<int>(m_tiles.size()), width - 2 * cw::kTileGap, side);
    // The tiles are computed for the width less one gap on each side and then shifted by one gap,
    // which gives an even border; the height gets the same two gaps. With a gap of 10 and a
    // viewport of 620, they are arranged in 600 and a tile at x = 0 lands at 10.
    m_tileGrid->setFixedSize(qRound(width), qRound(cw::tilesHeight(static_cast<int>(m_tiles.size()),
                                                                    width - 2 * cw::kTileGap, side) +
                                                    2 * cw::kTileGap));
    for (int index = 0; index < m_tiles.size() && index < rects.size(); ++index) {
        m_tiles[index]->move(rects[index].topLeft().toPoint() + QPoint(qRound(cw::kTileGap), qRound(cw::kTileGap)));
    }
}

QWidget* PcVideoCallPage::buildShareCell(qint64 uid, QWidget* parent)
{
    const PcVideoCallState& state = m_logic->state;
    // The user's share runs on its own connection under userRandomId, not under the user's id, so
    // this comparison is what tells the own share from another's.
    const bool own = uid == state.userRandomId;
    auto* cell = new QWidget(parent);
    cell->setObjectName(QStringLiteral("shareCell"));
    cell->setProperty("uid", uid);
    cell->setAttribute(Qt::WA_StyledBackground);
    // The own share is the local preview on black; another's is the remote view, rounded less.
    cell->setStyleSheet(own ? QStringLiteral("#shareCell { background: black; border-radius: %1px; }").arg(32.0 / 3)
                            : QStringLiteral("#shareCell { background: #15131C; border-radius: 8px; }"));
    auto* video = new rtc::RtcVideoView(cell);
    video->setObjectName(QStringLiteral("shareVideo"));
    auto* fill = new QVBoxLayout(cell);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(video);
    video->setProperty("local", own);
    rtc::VideoCanvas canvas;
    canvas.view = video;
    canvas.sourceType = rtc::VideoSourceType::screenPrimary;
    if (own) {
        canvas.uid = 0;
        canvas.renderMode = rtc::RenderModeType::hidden;
    } else {
        canvas.uid = uid;
        canvas.renderMode = rtc::RenderModeType::fit;
    }
    video->setProperty("renderMode", static_cast<int>(canvas.renderMode));
    // Every rebuild makes new video widgets, so each canvas has to be bound to the engine again.
    // Other people's shares are bound on the main connection, not on the user's share connection.
    // Without an engine the cell keeps its place and shows no video.
    if (state.engine) {
        if (own) {
            (void)state.engine->setupLocalVideo(canvas);
        } else {
            (void)state.engine->setupRemoteVideoEx(canvas, state.mainConnection());
        }
    }
    return cell;
}

QWidget* PcVideoCallPage::buildColumnEntry(int index, QWidget* parent)
{
    const ChatUserModel member = m_logic->state.memberList.at(index);
    const int side = qRound(cw::kMemberColumnWidth);
    auto* entry = new QWidget(parent);
    entry->setObjectName(QStringLiteral("columnEntry"));
    entry->setProperty("index", index);
    entry->setFixedSize(side, side);
    roundedAvatar(member.avatar, side, 10, entry)->move(0, 0);
    // In this narrow column only a muted member gets a name label, so the label also serves as the
    // mute mark; the tiles show the name in either case and add the icon.
    if (member.isMute) {
        auto* name = callIconLabel(QStringLiteral("assets/images/chat/self_banned_speaking.png"),
                                   IMStringUtils::ellipsis(member.nickName, cw::kColumnNameChars), side - 4,
                                   "columnName", entry);
        name->move(2, side - name->height() - 2);
    }
    if (!m_logic->isOwn(member)) {
        ThrottleButton* button = menuButton(index, entry);
        button->move(side - button->width() - 3, 3);
    }
    return entry;
}

QWidget* PcVideoCallPage::buildShareLayout()
{
    auto* row = new QWidget(m_body);
    row->setObjectName(QStringLiteral("shareLayout"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(qRound(cw::kShareSideGap), 0, qRound(cw::kShareSideGap), 0);
    line->setSpacing(qRound(cw::kShareSideGap));
    auto* gridScroll = new QScrollArea(row);
    gridScroll->setFrameShape(QFrame::NoFrame);
    gridScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridScroll->setStyleSheet(QStringLiteral("QScrollArea, #shareGrid { background: transparent; }"));
    // The grid has no parent at first because setWidget below hands it to the scroll area, which
    // then owns it.
    m_shareGrid = new PlacedBlock([this] { layoutShares(); }, nullptr);
    m_shareGrid->setObjectName(QStringLiteral("shareGrid"));
    for (qint64 uid : m_logic->state.shareUidList.value()) {
        m_cells.append(buildShareCell(uid, m_shareGrid));
    }
    gridScroll->setWidget(m_shareGrid);
    // The grid follows the viewport's width, and each such resize runs layoutShares through the
    // block's function. The minimum height set there is what makes the area scroll when the cells
    // do not fit.
    gridScroll->setWidgetResizable(true);
    line->addWidget(gridScroll, 1);
    auto* columnScroll = new QScrollArea(row);
    columnScroll->setObjectName(QStringLiteral("memberColumn"));
    columnScroll->setFrameShape(QFrame::NoFrame);
    columnScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    columnScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    columnScroll->setFixedWidth(qRound(cw::kMemberColumnWidth));
    columnScroll->setStyleSheet(QStringLiteral("QScrollArea, #columnList { background: transparent; }"));
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("columnList"));
    auto* entries = new QVBoxLayout(list);
    entries->setContentsMargins(0, 0, 0, 0);
    entries->setSpacing(qRound(cw::kShareSideGap));
    for (int index = 0; index < m_logic->state.memberList.size(); ++index) {
        entries->addWidget(buildColumnEntry(index, list));
    }
    entries->addStretch();
    columnScroll->setWidget(list);
    columnScroll->setWidgetResizable(true);
    line->addWidget(columnScroll);
    return row;
}

void PcVideoCallPage::layoutShares()
{
    // A block from an earlier body can still be resized before its deferred deletion; after
    // rebuild has cleared the pointer, such a call ends here.
    if (!m_shareGrid) {
        return;
    }
    const QList<QRectF> cells = cw::shareCells(static_cast<int>(m_cells.size()), m_shareGrid->width());
    qreal bottom = 0;
    for (int index = 0; index < m_cells.size() && index < cells.size(); ++index) {
        m_cells[index]->setGeometry(cells[index].toRect());
        bottom = std::max(bottom, cells[index].bottom());
    }
    // Rounded up so that a fraction of the last row is not cut off: a lowest edge of 300.4 needs
    // 301. With no shares the minimum is 0.
    m_shareGrid->setMinimumHeight(qCeil(bottom));
}

bool PcVideoCallPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (m_tileScroll && watched == m_tileScroll->viewport()) {
            layoutTiles();
        }
    }
    // The event is only observed; passing it on lets the viewport carry out its own resize as
    // well.
    return QWidget::eventFilter(watched, event);
}

void PcVideoCallPage::openMemberMenu(int index, QWidget* button)
{
    // The list may have become shorter since the button was built, so the index is checked again.
    // While a menu is open, a second one is not laid over it.
    if (!m_logic || index < 0 || index >= m_logic->state.memberList.size() || m_menu) {
        return;
    }
    const ChatUserModel member = m_logic->state.memberList.at(index);
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("memberMenu"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#memberMenu { background: white; border-radius: 8px; }"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    const QPointer<PcVideoCallLogic> logic = m_logic;
    // Both rows close the menu before they act. The row whose handler is running survives this,
    // because dismiss only defers the deletion of the layer and its card.
    const auto closeMenu = [this] {
        if (m_menu) {
            m_menu->dismiss();
        }
    };
    auto* reinvite = new CallMenuRow(QStringLiteral("assets/images/chat/isJoin.png"), windowText("resend_tips"),
                                     !member.isJoin, logic, &PcVideoCallState::reinviteMenuHover,
                                     [closeMenu, logic, index] {
                                         closeMenu();
                                         if (logic) {
                                             logic->reInviteUser(index);
                                         }
                                     },
                                     card);
    reinvite->setObjectName(QStringLiteral("menuReInvite"));
    column->addWidget(reinvite);
    auto* divider = new QWidget(card);
    divider->setObjectName(QStringLiteral("menuDivider"));
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background: #EEEEF2;"));
    column->addWidget(divider);
    auto* mute = new CallMenuRow(QStringLiteral("assets/images/chat/other_banned_speaking.png"),
                                 windowText("mute_microphone"), m_logic->muteEnable(index), logic,
                                 &PcVideoCallState::muteMenuHover,
                                 [this, closeMenu, logic, index] {
                                     closeMenu();
                                     if (logic) {
                                         act(logic->muteUser(index), "call window mute member");
                                     }
                                 },
                                 card);
    mute->setObjectName(QStringLiteral("menuMute"));
    column->addWidget(mute);
    // The button sits deep inside scroll areas, so its corner is mapped to the page. The layer
    // covers the page from its origin, which makes page coordinates valid for the card on it.
    const QRectF anchor(QPointF(button->mapTo(this, QPoint(0, 0))), QSizeF(button->size()));
    const QRectF place = cw::memberMenuRect(anchor, width(), card->sizeHint().height());
    // The width comes from the computed place, the height from the card's content: two rows, the
    // divider of 1 and the margins of 4 above and below.
    card->setFixedWidth(qRound(place.width()));
    card->setFixedHeight(card->sizeHint().height());
    card->move(place.topLeft().toPoint());
    m_menu = new CallWindowOverlay(this, card, true);
}

QCoro::Task<QList<ChatUserModel>> PcVideoCallPage::pickFriends(PcFriendListArguments arguments)
{
    auto* picker = new PcFriendListPage(std::move(arguments));
    auto answer = std::make_shared<QList<ChatUserModel>>();
    QPointer<CallWindowOverlay> overlay = new CallWindowOverlay(this, picker, false);
    m_dialog = overlay;
    // Closing without a choice leaves the shared list empty, which is the answer the caller
    // expects then. The list is filled before the dismissal, because the signal may resume the
    // waiting coroutine from within dismiss.
    picker->onClose = [answer, overlay](std::optional<QList<ChatUserModel>> chosen) {
        if (chosen) {
            *answer = *chosen;
        }
        if (overlay) {
            overlay->dismiss();
        }
    };
    // The lower bound keeps the top of a tall picker within reach: 500 high in a window of 444
    // would give -28 and is placed at 0.
    picker->move((width() - picker->width()) / 2, std::max(0, (height() - picker->height()) / 2));
    co_await qCoro(overlay.data(), &CallWindowOverlay::dismissed);
    co_return *answer;
}

// The picker over this window's page, on the controller the call registered under the window's tag.
QCoro::Task<std::optional<rtc::ScreenCaptureSourceInfo>> PcVideoCallPage::chooseScreenSource(ScreenSharingLogic&)
{
    if (!m_logic) {
        co_return std::nullopt;
    }
    auto* picker = new ScreenShareLiseView(PcVideoCallLogic::tagFor(m_logic->state.windowId));
    // The call window is smaller than the picker's card before its share enlarges it.
    picker->setFixedSize(picker->size().boundedTo(size() - QSize(24, 24)).expandedTo(QSize(320, 280)));
    auto answer = std::make_shared<ScreenShareLiseView::Result>();
    // A press beside the card does not close this layer, so the wait ends through the picker's own
    // onClose.
    QPointer<CallWindowOverlay> overlay = new CallWindowOverlay(this, picker, false, true);
    m_dialog = overlay;
    picker->onClose = [answer, overlay](ScreenShareLiseView::Result chosen) {
        *answer = std::move(chosen);
        if (overlay) {
            overlay->dismiss();
        }
    };
    picker->move(std::max(0, (width() - picker->width()) / 2), std::max(0, (height() - picker->height()) / 2));
    co_await qCoro(overlay.data(), &CallWindowOverlay::dismissed);
    co_return *answer;
}

QCoro::Task<bool> PcVideoCallPage::confirmStopShare()
{
    // A tap beside the question answers nothing, which keeps the share.
    auto* question = new StopShareDialog;
    auto answer = std::make_shared<bool>(false);
    QPointer<CallWindowOverlay> overlay = new CallWindowOverlay(this, question, true, false);
    m_dialog = overlay;
    question->onAnswer = [answer, overlay](bool stop) {
        *answer = stop;
        if (overlay) {
            overlay->dismiss();
        }
    };
    question->move((width() - question->width()) / 2, std::max(0, (height() - question->height()) / 2));
    // Both ways of closing end the wait here: an answer stores its value and then dismisses the
    // layer, while a press beside the question dismisses it alone and leaves the initial false.
    co_await qCoro(overlay.data(), &CallWindowOverlay::dismissed);
    co_return *answer;
}

} // namespace app
