/*
 * Shows a page that starts and stops a screen share and displays its local and remote video, with
 * a small dialog for choosing the source. The page registers a controller, listens to its sharing
 * flag and member count, and brings all visible state up to date in one redraw function. Pressing
 * start opens the dialog over the page; a confirmed answer starts the controller's share task, and
 * the sharing flag then switches the page from the idle text to the video views. The dialog's grid
 * is given the source list and selection held by the controller, so only a yes or no comes back.
 */
#include "app/calls/test_share_screen_page.h"

#include "app/calls/pc_video_call_page.h"
#include "app/calls/share/screen_source_grid.h"
#include "app/core/user_notices.h"
#include "app/ui_kit/display_controls.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "platform/multi_window.h"
#include "platform/window_manager.h"
#include "rtc/rtc_video_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

namespace app {

namespace {

// Given to every ThrottleButton made here, in the dialog as well as on the page.
constexpr std::chrono::milliseconds kTestShareThrottle{300};
// The same violet as the #9D6FFF written out in the style sheets below, so a change of colour has
// to be made in both forms.
constexpr QColor kTestShareHighlight{0x9D, 0x6F, 0xFF};
constexpr QSize kTestShareDialogSize{760, 560};

QString testShareText(const char* key) { return framework::translate(QString::fromUtf8(key)); }

// Takes size and weight from uiFont and replaces only the family, so other settings of uiFont
// still apply.
QFont pingFang(qreal size, int weight = 400)
{
    QFont font = uiFont(size, weight);
    font.setFamily(QStringLiteral("PingFang SC"));
    return font;
}

// A 115.33 by 37.33 box with its centred label, filled or outlined.
ThrottleButton* testShareBox(const QString& text, const char* name, bool filled, std::function<void()> onTap,
                             QWidget* parent)
{
    auto* words = makePlainLabel(text, pingFang(16), Qt::white, Qt::AlignCenter, nullptr);
    words->setObjectName(QStringLiteral("testShareBoxLabel"));
    words->setAttribute(Qt::WA_StyledBackground);
    // The id selector must match the object name set above, or neither the fill nor the border is
    // applied.
    words->setStyleSheet(filled ? QStringLiteral("#testShareBoxLabel { background: #9D6FFF; border-radius: 6px; }")
                                : QStringLiteral("#testShareBoxLabel { background: #1F1A2B; border: 1px solid #5A5368;"
                                                 " border-radius: 6px; }"));
    auto* tap = new ThrottleButton(std::move(onTap), words, parent, kTestShareThrottle);
    tap->setObjectName(QString::fromLatin1(name));
    // Widget sizes are whole pixels, so the fractions of the design size are dropped.
    tap->setFixedSize(115, 37);
    return tap;
}

// Puts the view inside a bordered frame, which becomes its parent and so owns it. The name serves
// as both object name and style sheet selector, so it must be usable as an id there.
QWidget* testShareFrame(rtc::RtcVideoView* view, const char* name, QWidget* parent)
{
    auto* frame = new QWidget(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#%1 { border: 2px solid #9D6FFF; border-radius: 6px; background: #111111; }")
                             .arg(QString::fromLatin1(name)));
    auto* inside = new QVBoxLayout(frame);
    // Wider than the 2 pixel border, so the video leaves the border and a 2 pixel gap visible.
    inside->setContentsMargins(4, 4, 4, 4);
    view->setParent(frame);
    inside->addWidget(view);
    return frame;
}

} // namespace

// ---- The source dialog ----

TestShareSourceDialog::TestShareSourceDialog(TestShareScreenLogic& logic, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("testShareSourceDialog"));
    setFixedSize(kTestShareDialogSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 20, 0, 20);
    column->setSpacing(16);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(31, 0, 31, 0);
    auto* title = makePlainLabel(QStringLiteral("共享屏幕"), pingFang(18, 600), Qt::white, Qt::AlignLeft | Qt::AlignVCenter, this);
    title->setObjectName(QStringLiteral("testShareDialogTitle"));
    titleRow->addWidget(title, 1);
    auto* picture = new QLabel;
    picture->setFixedSize(28, 28);
    picture->setPixmap(uiAssetPixmap(QStringLiteral("br_pc_cancel"), QSize(28, 28)));
    // Closing gives no value where cancel gives false. startCasting treats the two alike, but
    // another user of onClose can tell them apart.
    m_close = new ThrottleButton([this] { finish(std::nullopt); }, picture, this, kTestShareThrottle);
    m_close->setObjectName(QStringLiteral("shareCloseMark"));
    m_close->setFixedSize(28, 28);
    titleRow->addWidget(m_close);
    column->addLayout(titleRow);

    ScreenSourceGridStyle style;
    style.selectedColor = kTestShareHighlight;
    style.spacing = 21;
    style.sideInset = 31.33;
    style.assetTextName = true;
    style.gapAfterName = 20;
    // The dialog's answer names no source. The choice travels through the controller's selected
    // source, the field handed to the grid here.
    m_grid = new ScreenSourceGrid(logic.screenCaptureSources, logic.selectedScreenCaptureSourceInfo, style, this);
    column->addWidget(m_grid, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(24);
    // This stretch and the one after the buttons keep the pair centred.
    buttons->addStretch();
    m_cancel = testShareBox(testShareText("cancel"), "testShareCancel", false, [this] { finish(false); }, this);
    m_sure = testShareBox(testShareText("sure"), "testShareSure", true, [this] { finish(true); }, this);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_sure);
    buttons->addStretch();
    column->addLayout(buttons);
}

// Lets the first answer through and drops later ones: after "sure", a press on the close mark no
// longer reaches onClose. The flag is set before the call so that an answer given during the
// callback is ignored too. No member is touched after the callback, which may dismiss the layer
// holding this dialog.
void TestShareSourceDialog::finish(std::optional<bool> answer)
{
    if (m_finished) {
        return;
    }
    m_finished = true;
    if (onClose) {
        onClose(answer);
    }
}

void TestShareSourceDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without a pen the fill has no outline. The area outside the rounded corners is left
    // unpainted, so what lies behind shows there.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1F, 0x1A, 0x2B));
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
}

// ---- The page ----

TestShareScreenPage::TestShareScreenPage(std::optional<qint64> windowId, QWidget* parent)
    : QWidget(parent)
    , m_windowId(windowId)
{
    setObjectName(QStringLiteral("testShareScreenPage"));
    // A QWidget subclass without its own paintEvent needs this attribute for its style sheet
    // background to be drawn.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#testShareScreenPage { background: black; }"));
    // The route's binding registered one already; a window registers its own, for as long as it shows.
    framework::Registry& registry = framework::Registry::instance();
    const QString tag = TestShareScreenLogic::tagFor(windowId);
    // Ownership goes to the registry. The page keeps a QPointer, which turns null when the
    // controller is destroyed, hence the checks before each later use.
    m_logic = &registry.put(std::make_unique<TestShareScreenLogic>(), tag, windowId.has_value());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTitleBar());
    // The title bar is already in place, so the way back works without a channel. The early return
    // leaves the count, the stack, the views and the bottom buttons null and attaches no
    // listeners; redraw tests m_middle for this case.
    if (!m_logic->hasChannel()) {
        auto* missing = makePlainLabel(testShareText("share_test_channel_missing"), uiFont(16), Qt::white,
                                       Qt::AlignCenter, this);
        missing->setObjectName(QStringLiteral("testShareChannelMissing"));
        column->addWidget(missing, 1);
        return;
    }
    m_count = makePlainLabel(QString(), uiFont(24), Qt::white, Qt::AlignLeft | Qt::AlignVCenter, this);
    m_count->setObjectName(QStringLiteral("testShareCount"));
    m_count->setContentsMargins(20, 12, 20, 12);
    column->addWidget(m_count);

    m_middle = new QStackedWidget(this);
    auto* idle = makePlainLabel(testShareText("Please start screen sharing first"), uiFont(18), Qt::white,
                                Qt::AlignCenter, nullptr);
    idle->setObjectName(QStringLiteral("testShareIdle"));
    idle->setAttribute(Qt::WA_StyledBackground);
    idle->setStyleSheet(QStringLiteral("#testShareIdle { background: #555555; }"));
    // The order of these two additions matters: redraw selects index 0 for idle and index 1 for
    // the video panels.
    m_middle->addWidget(idle);
    m_middle->addWidget(buildSharePanels());
    column->addWidget(m_middle, 1);
    column->addWidget(buildBottomBar());

    TestShareScreenState& state = m_logic->state;
    state.isSharing.listen(this, [this](bool) { redraw(); });
    state.memberCount.listen(this, [this](int) { redraw(); });
    // Fills in the starting values. While nothing is shared, this sets the text and the idle panel
    // without touching the engine's canvases.
    redraw();
}

// When back() has already destroyed the controller, m_logic is null and the removal is not
// repeated.
TestShareScreenPage::~TestShareScreenPage()
{
    // A window's controller goes with the window's page; the route's goes with the route.
    if (m_windowId && m_logic) {
        framework::Registry::instance().remove<TestShareScreenLogic>(TestShareScreenLogic::tagFor(m_windowId), true);
    }
}

QWidget* TestShareScreenPage::buildTitleBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("testShareTitleBar"));
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    auto* arrow = new QLabel;
    arrow->setFixedSize(24, 24);
    arrow->setPixmap(uiAssetPixmap(QStringLiteral("white_arrow"), QSize(24, 24)));
    m_back = new ThrottleButton([this] { back(); }, arrow, bar, kTestShareThrottle);
    m_back->setObjectName(QStringLiteral("testShareBack"));
    m_back->setFixedSize(32, 32);
    row->addWidget(m_back);
    auto* title = makePlainLabel(QStringLiteral("测试共享屏幕"), uiFont(18, 600), Qt::white, Qt::AlignCenter, bar);
    title->setObjectName(QStringLiteral("testShareTitle"));
    row->addWidget(title, 1);
    // Matches the width of the back button, so the title is centred in the bar and not just in the
    // space beside the arrow.
    row->addSpacing(32);
    return bar;
}

QWidget* TestShareScreenPage::buildSharePanels()
{
    // Made without a parent, because the stacked widget takes ownership when the panels are added
    // to it.
    auto* panels = new QWidget;
    panels->setObjectName(QStringLiteral("testSharePanels"));
    auto* row = new QHBoxLayout(panels);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    m_local = new rtc::RtcVideoView;
    m_local->setObjectName(QStringLiteral("testShareLocal"));
    m_remote = new rtc::RtcVideoView;
    m_remote->setObjectName(QStringLiteral("testShareRemote"));
    row->addWidget(testShareFrame(m_local, "testShareLocalFrame", panels), 1);
    row->addWidget(testShareFrame(m_remote, "testShareRemoteFrame", panels), 1);
    return panels;
}

QWidget* TestShareScreenPage::buildBottomBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("testShareBottomBar"));
    bar->setFixedHeight(64);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const auto half = [bar](const QString& text, const char* name, std::function<void()> onTap) {
        auto* words = makePlainLabel(text, uiFont(18), Qt::white, Qt::AlignCenter, nullptr);
        auto* tap = new ThrottleButton(std::move(onTap), words, bar, kTestShareThrottle);
        tap->setObjectName(QString::fromLatin1(name));
        return tap;
    };
    m_start = half(testShareText("Start screen casting"), "testShareStart", [this] { startCasting(); });
    // The task is started and not awaited. The page changes back only when the controller's
    // sharing flag does.
    m_stop = half(QStringLiteral("结束投屏"), "testShareStop", [this] {
        if (m_logic) {
            framework::startTask(m_logic->stopScreenShare(), QStringLiteral("screen-share test stop"));
        }
    });
    row->addWidget(m_start, 1);
    row->addWidget(m_stop, 1);
    return bar;
}

// Text and panel are refreshed on every call, but the canvases only when sharing differs from
// m_viewsBound. If sharing turns true while m_viewsBound is false, both views are bound; a member
// count going from 1 to 2 afterwards finds the two equal and returns before the engine calls.
void TestShareScreenPage::redraw()
{
    if (!m_logic || !m_middle) {
        return;
    }
    const TestShareScreenState& state = m_logic->state;
    m_count->setText(QStringLiteral("当前房间人数") + QString::number(state.memberCount.value()));
    const bool sharing = state.isSharing.value();
    m_middle->setCurrentIndex(sharing ? 1 : 0);
    rtc::IRtcEngine* engine = m_logic->engine.get();
    // With no engine, m_viewsBound stays as it was, so a later redraw can still do the binding.
    if (!engine || sharing == m_viewsBound) {
        return;
    }
    m_viewsBound = sharing;
    rtc::VideoCanvas local;
    local.uid = 0;
    local.sourceType = rtc::VideoSourceType::screenPrimary;
    // When sharing ends, the same set-up calls are made with a null view, so the engine is no
    // longer given the page's widgets.
    local.view = sharing ? m_local : nullptr;
    engine->setupLocalVideo(local);
    rtc::VideoCanvas remote;
    // The user and the connection both come from shareUid, and the connection also from channelId.
    // These must be the same at binding and unbinding for the second call to address the same
    // canvas.
    remote.uid = state.shareUid;
    remote.sourceType = rtc::VideoSourceType::screenPrimary;
    remote.view = sharing ? m_remote : nullptr;
    engine->setupRemoteVideoEx(remote, m_logic->shareConnection());
}

void TestShareScreenPage::startCasting()
{
    // While a dialog is open, further presses do nothing. m_dialog is a QPointer, so it clears
    // itself once the layer is destroyed and a new dialog can open.
    if (!m_logic || m_dialog) {
        return;
    }
    if (m_logic->state.isSharing.value()) {
        UserNotices::toastTextCenter(testShareText("Screen sharing is already enabled, please do not enable it again"));
        return;
    }
    auto* dialog = new TestShareSourceDialog(*m_logic);
    QPointer<CallWindowOverlay> overlay = new CallWindowOverlay(this, dialog, false, true);
    m_dialog = overlay;
    QPointer<TestShareScreenLogic> logic = m_logic;
    // Captures guarded pointers instead of the page, since the layer or the controller may be gone
    // by the time an answer comes. Both no value and false end here with the layer dismissed and
    // no share started.
    dialog->onClose = [overlay, logic](std::optional<bool> answer) {
        if (overlay) {
            overlay->dismiss();
        }
        if (answer.value_or(false) && logic) {
            framework::startTask(logic->startScreenShare(), QStringLiteral("screen-share test start share"));
        }
    };
    // Centres the 760 by 560 dialog on the page: a width of 1000 gives x = 120. A width of 600
    // would give -80, which is raised to 0 so that the left edge, with the title, stays visible.
    // The position is worked out once, at opening.
    dialog->move(std::max(0, (width() - dialog->width()) / 2), std::max(0, (height() - dialog->height()) / 2));
    overlay->show();
}

void TestShareScreenPage::back()
{
    // On the route only the navigation happens here; the controller is left to the route.
    if (!m_windowId) {
        if (framework::Navigator* navigator = framework::Navigator::instance()) {
            navigator->back();
        }
        return;
    }
    // The controller goes first (its close releases the engine), then the window itself.
    framework::Registry::instance().remove<TestShareScreenLogic>(TestShareScreenLogic::tagFor(m_windowId), true);
    // The return above ensures that m_windowId has a value. If no manager is found for it, the
    // controller is still removed but no window is closed.
    if (platform::WindowManager* window = platform::MultiWindow::instance().windowManager(*m_windowId)) {
        window->close();
    }
}

namespace {
// The initializer does the registration during static initialization, so no explicit call is
// needed, and registerPage must be able to work that early. The factory passes no window id, which
// makes each page it builds a route page.
const bool kTestShareScreenRouteRegistered = PageSources::registerPage(
    QStringLiteral("/screen_share"),
    {[] { return static_cast<QWidget*>(new TestShareScreenPage); }, std::make_shared<TestShareScreenBinding>()});
} // namespace

} // namespace app
