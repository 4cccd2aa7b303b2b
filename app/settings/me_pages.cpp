/*
 * Builds the older profile page and the QR card page and registers their routes. MeView keeps no
 * data of its own: it reads the observables of MeController, rebuilds its header or its rows when
 * one of them changes, and sends taps through a usage report to a controller method or a route.
 * The QR page draws a new card whenever the selected background index changes and hands the card
 * widget to MeController, which makes the shared picture from it. MyQrCodeController must be
 * registered before its view is built, which is the job of the page's binding.
 */
#include "app/settings/me_pages.h"

#include "app/service/files/network_tool.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/usage_tracking.h"
#include "app/settings/settings_controllers.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTransform>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

QString meText(const char* key) { return framework::translate(QString::fromLatin1(key)); }

// Navigates at once, and does nothing while no navigator exists.
void meOpen(const QString& route)
{
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->tryOpen(route);
    }
}

// A usage code first, not awaited, then the action.
std::function<void()> meCoded(const char* code, std::function<void()> action)
{
    // The action may be empty: the version and build rows pass none, so a tap on them is reported
    // and nothing else happens.
    const QString usage = QString::fromLatin1(code);
    return [usage, action = std::move(action)] {
        reportUsage(usage);
        if (action) {
            action();
        }
    };
}

// One white row of the older profile page: icon, label, the tip and the arrow as the item asks.
QWidget* meRowWidget(const BuildItem& item, QWidget* parent)
{
    auto* body = new QWidget;
    body->setFixedHeight(33);
    fillBackground(body, Qt::white);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(10);
    auto* icon = new QLabel(body);
    icon->setPixmap(uiAssetPixmap(item.icon, QSize(17, 17)));
    icon->setFixedSize(17, 17);
    row->addWidget(icon);
    auto* label = new QLabel(item.label, body);
    row->addWidget(label, 1);
    // Only items with the local flag get a tip. The object name matters, since rowTip finds the
    // label by it.
    if (item.local) {
        auto* tip = new QLabel(body);
        tip->setObjectName(QStringLiteral("meRowTip"));
        QPalette grey = tip->palette();
        grey.setColor(QPalette::WindowText, QColor(0xFF918F99));
        tip->setPalette(grey);
        // The tip may take a third of the window, so 400 pixels in a window 1200 wide, or 200 when
        // there is no parent. It is measured while the row is built, so a resize has no effect
        // until the next rebuild.
        const int widest = parent && parent->window() ? parent->window()->width() / 3 : 200;
        tip->setMaximumWidth(widest);
        tip->setText(tip->fontMetrics().elidedText(item.rightTipValue, Qt::ElideRight, widest));
        // The label may show a shortened text, so the whole value is kept beside it for rowTip.
        tip->setProperty("fullText", item.rightTipValue);
        row->addWidget(tip);
    }
    if (item.showRight) {
        auto* arrow = new QLabel(body);
        // The asset is mirrored left to right by the negative scale so that it points the other
        // way.
        arrow->setPixmap(uiAssetPixmap(QStringLiteral("white_arrow"), QSize(12, 12), QColor(0xFF918F99)).transformed(QTransform().scale(-1, 1)));
        row->addWidget(arrow);
    }
    return new ThrottleButton(item.onTap, body, parent, kThrottleInterval, HitBehavior::Opaque);
}

// Falls back to registering a controller itself, so the page also works where no binding ran. The
// registry owns the result, which is why the page holds it through a pointer that can become null.
MeController* meController()
{
    framework::Registry& registry = framework::Registry::instance();
    if (auto* me = registry.tryFind<MeController>()) {
        return me;
    }
    return &registry.put<MeController>(std::make_unique<MeController>());
}

} // namespace

// Lays out the fixed frame once: header button, rows box and exit button inside a scroll area.
// Later changes replace only what is inside the header body and the rows box.
MeView::MeView(QWidget* parent)
    : QWidget(parent)
    , m_me(meController())
{
    setObjectName(QStringLiteral("MeView"));
    fillBackground(this, QColor(0xFFF7F7FC));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    fillBackground(content, QColor(0xFFF7F7FC));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    QPointer<MeController> me = m_me;
    // This body stays for the life of the page, as does the button around it; rebuildHeader swaps
    // only its contents.
    m_headerBody = new QWidget;
    m_headerBody->setFixedHeight(127);
    fillBackground(m_headerBody, Qt::white);
    m_header = new ThrottleButton(meCoded("aea***014",
                                          [me] {
                                              if (me) {
                                                  me->goUserInfo();
                                              }
                                          }),
                                  m_headerBody, content);
    m_header->setObjectName(QStringLiteral("meHeader"));
    column->addWidget(m_header);

    m_rowsBox = new QWidget(content);
    auto* rows = new QVBoxLayout(m_rowsBox);
    rows->setContentsMargins(0, 8, 0, 0);
    // The one pixel gap lets the grey page show between the white rows as a divider.
    rows->setSpacing(1);
    column->addWidget(m_rowsBox);
    column->addSpacing(100);

    auto* exit = new QPushButton(meText("ext"), content);
    exit->setObjectName(QStringLiteral("meExit"));
    exit->setFixedHeight(44);
    exit->setStyleSheet(QStringLiteral("QPushButton { color:#F9003C; background:white; border:none; "
                                       "border-radius:8px; font-size:15px; }"));
    connect(exit, &QPushButton::clicked, this, &MeView::askLogOut);
    m_exit = exit;
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(16, 50, 16, 44);
    bottom->addWidget(exit);
    column->addLayout(bottom);
    column->addStretch(1);

    if (m_me) {
        // Generic lambdas serve observables of different types; the std::function wrapped around
        // each one at the listen call fixes the argument type. The value passed in is ignored
        // because the rebuild reads the controller afresh.
        const auto header = [this](const auto&) { rebuildHeader(); };
        const auto list = [this](const auto&) { rebuildRows(); };
        m_me->avatarUrl.listen(this, std::function<void(const QString&)>(header));
        m_me->userName.listen(this, std::function<void(const QString&)>(header));
        m_me->imNumber.listen(this, std::function<void(const QString&)>(header));
        m_me->walletUnreadCount.listen(this, std::function<void(const int&)>(header));
        m_me->languageLabel.listen(this, std::function<void(const QString&)>(list));
        m_me->currentLineName.listen(this, std::function<void(const QString&)>(list));
        m_me->versionName.listen(this, std::function<void(const QString&)>(list));
        m_me->newVersionName.listen(this, std::function<void(const QString&)>(list));
        m_me->hasNewVersion.listen(this, std::function<void(const bool&)>(list));
    }
    // The listeners cover later changes, and these two calls fill the page for the first time.
    rebuildHeader();
    rebuildRows();
}

// Replaces all of the header's content, the layout included, because a widget can hold only one
// layout. The member pointers are reset along with the widgets they named.
void MeView::rebuildHeader()
{
    qDeleteAll(m_headerBody->children());
    m_bell = nullptr;
    m_badge = nullptr;
    m_imLine = nullptr;
    // Without a controller there is nothing to show, and the header stays empty.
    if (!m_me) {
        return;
    }
    QPointer<MeController> me = m_me;
    // Bell and badge lead to the same page but report different usage codes, so the two taps can
    // be told apart.
    const auto openNotices = [] { meOpen(QStringLiteral("/wallet_information")); };
    auto* column = new QVBoxLayout(m_headerBody);
    column->setContentsMargins(16, 8, 16, 12);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    // The slot has no layout, so bell and badge are placed by hand and can overlap. The bell spans
    // 0 to 22 across and the badge 16 to 31, which puts the badge over the bell's upper right
    // corner.
    auto* bellSlot = new QWidget(m_headerBody);
    bellSlot->setFixedSize(32, 26);
    auto* bellIcon = new QLabel;
    bellIcon->setPixmap(uiAssetPixmap(QStringLiteral("ic_bell"), QSize(20, 20)));
    m_bell = new ThrottleButton(meCoded("aea***015", openNotices), bellIcon, bellSlot, kThrottleInterval,
                                HitBehavior::Opaque);
    m_bell->setObjectName(QStringLiteral("meBell"));
    m_bell->setGeometry(0, 4, 22, 22);
    const int unread = m_me->walletUnreadCount.value();
    auto* badgeText = new QLabel(QString::number(unread));
    badgeText->setAlignment(Qt::AlignCenter);
    badgeText->setStyleSheet(QStringLiteral("color:white; background:#F9003C; border-radius:7px; font-size:9px;"));
    auto* badge = new ThrottleButton(meCoded("aea***016", openNotices), badgeText, bellSlot, kThrottleInterval,
                                     HitBehavior::Opaque);
    badge->setObjectName(QStringLiteral("meBadge"));
    badge->setGeometry(16, 0, 15, 15);
    // The badge is built in any case and merely hidden at 0, so m_badge is set whenever a
    // controller exists.
    badge->setVisible(unread > 0);
    // Keeps the label with the number, not the button around it.
    m_badge = badgeText;
    top->addWidget(bellSlot);
    column->addLayout(top);

    auto* person = new QHBoxLayout;
    person->setSpacing(12);
    ImageLoadOptions options;
    options.width = 40;
    options.height = 40;
    options.radius = 4;
    person->addWidget(new ImageLoad(m_me->avatarUrl.value(), options, m_headerBody));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* nick = new QLabel(m_me->userName.value(), m_headerBody);
    nick->setObjectName(QStringLiteral("meNick"));
    QFont bold = nick->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    nick->setFont(bold);
    names->addWidget(nick);
    auto* imBody = new QWidget;
    auto* imRow = new QHBoxLayout(imBody);
    imRow->setContentsMargins(0, 0, 0, 0);
    imRow->setSpacing(6);
    auto* im = new QLabel(meText("user_im") + QStringLiteral(": ") + m_me->imNumber.value(), imBody);
    im->setObjectName(QStringLiteral("meIm"));
    imRow->addWidget(im);
    auto* scan = new QLabel(imBody);
    scan->setPixmap(uiAssetPixmap(QStringLiteral("scan"), QSize(14, 14)));
    imRow->addWidget(scan);
    imRow->addStretch(1);
    // The line sits inside the header but has a tap of its own, which opens the QR card instead of
    // the personal information.
    m_imLine = new ThrottleButton(meCoded("aea***017",
                                          [me] {
                                              if (me) {
                                                  me->showQr();
                                              }
                                          }),
                                  imBody, m_headerBody, kThrottleInterval, HitBehavior::Opaque);
    m_imLine->setObjectName(QStringLiteral("meImLine"));
    names->addWidget(m_imLine);
    person->addLayout(names, 1);
    auto* arrow = new QLabel(m_headerBody);
    arrow->setPixmap(uiAssetPixmap(QStringLiteral("white_arrow"), QSize(12, 12), QColor(0xFF918F99)).transformed(QTransform().scale(-1, 1)));
    person->addWidget(arrow);
    column->addLayout(person);
}

// Builds the whole list again on each change, which keeps the order fixed and lets the new version
// row come and go. The map and the label list are cleared together, as both describe the same
// rows.
void MeView::rebuildRows()
{
    // Deletes the map's values, and a deleted widget leaves its layout by itself.
    qDeleteAll(m_rows);
    m_rows.clear();
    m_rowLabels.clear();
    if (!m_me) {
        return;
    }
    QPointer<MeController> me = m_me;
    // Turns a controller method into a tap callback that does nothing once the controller is gone.
    const auto call = [me](void (MeController::*action)()) {
        return [me, action] {
            if (me) {
                (me.data()->*action)();
            }
        };
    };
    const QString line = m_me->currentLineName.value();
    struct Entry {
        // One key serves as the object name, as the lookup key for rowTip and as the entry in
        // m_rowLabels. It matches the translation key of the row's label.
        const char* key;
        BuildItem item;
    };
    // The braces fill each item in the order icon, label, tap, tip flag, tip text, arrow flag. Two
    // of these are plain booleans, so swapping them would still compile.
    QList<Entry> entries;
    entries.append({"update_pwd", {QStringLiteral("lock"), meText("update_pwd"),
                                   meCoded("aea***002", call(&MeController::goUpdatePwd))}});
    entries.append({"setting_local", {QStringLiteral("local"), meText("setting_local"),
                                      meCoded("aea***003", call(&MeController::goSettingLocal)), true,
                                      m_me->languageLabel.value()}});
    // The controller uses "default" as its marker while no line is stored, so that word is
    // translated; a real line name is shown unchanged.
    entries.append({"setting_pub_origin",
                    {QStringLiteral("wifi"), meText("setting_pub_origin"),
                     meCoded("aea***004", call(&MeController::goSwitchLine)), true,
                     line == QLatin1String("default") ? meText("default") : line}});
    entries.append({"setting_version", {QStringLiteral("icon_version"), meText("setting_version"),
                                        meCoded("aea***005", {}), true, m_me->versionName.value(), false}});
    // Shown only while a newer version is known. A tap asks for the version information again, and
    // the listeners on newVersionName and hasNewVersion update the row.
    if (m_me->hasNewVersion.value()) {
        entries.append({"find_new_version",
                        {QStringLiteral("icon_version"), meText("find_new_version"),
                         meCoded("aea***006", [] { framework::startTask(NetworkTool::getAppVersionInfo()); }), true,
                         m_me->newVersionName.value()}});
    }
    entries.append({"nav_suggest", {QStringLiteral("icon_version"), meText("nav_suggest"),
                                     meCoded("aea***007", call(&MeController::goFeedback)), true, QString()}});
    entries.append({"build", {QStringLiteral("icon_version"), meText("build"), meCoded("aea***008", {}), false,
                              QString(), false}});
    // Only opens the page for it; no request is sent from here.
    entries.append({"delete_account", {QStringLiteral("logout"), meText("delete_account"),
                                       meCoded("aea***009", [] { meOpen(QStringLiteral("/signOutPage")); }), true,
                                       QString()}});
    // The cast relies on the constructor having given m_rowsBox a QVBoxLayout.
    auto* rows = static_cast<QVBoxLayout*>(m_rowsBox->layout());
    for (const Entry& entry : entries) {
        QWidget* widget = meRowWidget(entry.item, m_rowsBox);
        widget->setObjectName(QString::fromLatin1(entry.key));
        rows->addWidget(widget);
        m_rows.insert(QString::fromLatin1(entry.key), widget);
        m_rowLabels.append(QString::fromLatin1(entry.key));
    }
}

// Returns the full tip, not the shortened one on screen. An unknown key and a row without a tip,
// such as build, both give an empty string.
QString MeView::rowTip(const QString& key) const
{
    QWidget* row = m_rows.value(key);
    auto* tip = row ? row->findChild<QLabel*>(QStringLiteral("meRowTip")) : nullptr;
    return tip ? tip->property("fullText").toString() : QString();
}

// Asks before signing out. The tap is reported first, whatever the user then answers.
void MeView::askLogOut()
{
    reportUsage(QStringLiteral("aea***013"));
    QPointer<MeController> me = m_me;
    // Both callbacks need the dialog's id, which exists only after the dialog has been created
    // with them. They share this holder, and the assignment below fills it.
    auto id = std::make_shared<OverlayHost::Id>(0);
    const auto close = [id] {
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismissId(*id);
        }
    };
    PcAlterDialogOptions options;
    options.maxHeight = 200;
    *id = showPcAlterDialog(
        meText("pc_login_out_tip"), close,
        [close, me] {
            // The dialog goes first, so it is not left standing over the page while the sign-out
            // waits for the server.
            close();
            if (me) {
                framework::startTask(me->doLogOut(), QStringLiteral("sign-out"));
            }
        },
        std::move(options));
}

// ---- the QR card page

namespace {

// The card finds the page's controller through this registered source.
class MyQrCardPageSource final : public QrCardPageSource {
public:
    // The source is owned by the registry and may be called when the page's controller is already
    // gone, so it keeps only a weak pointer and then ignores the call.
    explicit MyQrCardPageSource(MyQrCodeController* controller)
        : m_controller(controller)
    {
    }
    void markUsed() override
    {
        if (m_controller) {
            m_controller->markUsed();
        }
    }

private:
    QPointer<MyQrCodeController> m_controller;
};

} // namespace

// Prepares what the card needs before it is drawn: the stored background index, or 1 when none is
// stored, and the source through which the card reaches this controller.
void MyQrCodeController::onInit()
{
    BaseController::onInit();
    selectedBgIndex.setValue(static_cast<int>(
        PreferencesStore::instance().getInt(QString::fromLatin1(prefs::kQrCodeSelectedBgIndex), 1)));
    framework::Registry& registry = framework::Registry::instance();
    // Takes out the source of an earlier QR page first, so that the card does not report to that
    // page's controller.
    registry.remove<QrCardPageSource>({}, true);
    registry.put<QrCardPageSource>(std::make_unique<MyQrCardPageSource>(this));
}

void MyQrCodeController::onClose()
{
    // Withdraws the source before the base class closes, so a card built later cannot find this
    // controller.
    framework::Registry::instance().remove<QrCardPageSource>({}, true);
    BaseController::onClose();
}

MyQrCodeView::MyQrCodeView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MyQrCodeView"));
    fillBackground(this, Qt::white);
    // The lookup returns a reference, so the controller has to be registered already;
    // MyQRCodeViewBinding does that for this route.
    m_controller = &framework::Registry::instance().find<MyQrCodeController>();
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The banner takes position 0 of the column, and rebuild counts on that when it inserts the
    // card at position 1.
    m_column->addWidget(new PubnubNetStatusAniView(nullptr, this));
    rebuild();
    m_controller->selectedBgIndex.listen(this, [this](const int&) { rebuild(); });
}

// Makes a new card for the chosen background instead of changing the old one. The old card is
// deleted first, so the column holds a single card below the banner.
void MyQrCodeView::rebuild()
{
    delete m_card;
    m_card = new QrWidget({}, this);
    // The card keeps its own size, centred; the page's white fills the rest.
    m_column->insertWidget(1, m_card, 1, Qt::AlignCenter);
    // The card is the boundary the settings home makes the picture of.
    if (auto* me = framework::Registry::instance().tryFind<MeController>()) {
        // Needed after each rebuild, because the widget handed over before went away with the old
        // card. capturePngAndShare falls back to this widget when it is called without a card.
        me->setGlobalKey(m_card->card());
    }
}

namespace {

class MyQRCodeViewBinding final : public framework::Binding {
public:
    void dependencies() override
    {
        framework::Registry& registry = framework::Registry::instance();
        // Keeps a controller that is already there, so its selected background survives; otherwise
        // one is created at the first lookup.
        if (!registry.isRegistered<MyQrCodeController>()) {
            registry.lazyPut<MyQrCodeController>([] { return std::make_unique<MyQrCodeController>(); });
        }
    }
};

// The constants exist for their initialisers, which register the pages during static
// initialisation, before any route is opened. Each factory returns a view without a parent, and
// the cast gives the lambda the QWidget return type.
const bool kMeViewRegistered = PageSources::registerPage(
    QStringLiteral("/me"), {[] { return static_cast<QWidget*>(new MeView); }, std::make_shared<MeBinding>()});
const bool kMyQrCodeViewRegistered = PageSources::registerPage(
    QStringLiteral("/user-me-myqrcode"),
    {[] { return static_cast<QWidget*>(new MyQrCodeView); }, std::make_shared<MyQRCodeViewBinding>()});

} // namespace

} // namespace app
