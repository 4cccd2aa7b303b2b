#include "app/settings/mine_pages.h"

#include "app/core/deployment_settings.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/usage_tracking.h"
#include "app/settings/settings_controllers.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/maintenance_gate.h"
#include "app/ui_kit/newer_app_bars.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/settings_rows.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/web/service_list_page.h"
#include "app/web/web_view_util.h"
#include "framework/navigator.h"
#include "framework/nested_navigation.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTransform>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace app {

namespace {

QString mineText(const char* key) { return framework::translate(QString::fromLatin1(key)); }

QString mineStoredText(const char* key) { return PreferencesStore::instance().getString(QString::fromLatin1(key)); }

MeController* mineController()
{
    framework::Registry& registry = framework::Registry::instance();
    if (auto* me = registry.tryFind<MeController>()) {
        return me;
    }
    return &registry.put<MeController>(std::make_unique<MeController>());
}

void mineOpen(const QString& route)
{
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->tryOpen(route);
    }
}

// One entry of the newer settings lists: the icon, the translated label, the arrow, 5 apart.
CommonSettingsItem* mineEntry(const char* key, const QString& icon, std::function<void()> onTap, QWidget* parent,
                              bool arrow = true, const QString& tip = {})
{
    CommonSettingsItemOptions options;
    options.iconLeft = icon;
    options.isShowLeftIcon = true;
    options.isShowRightArrow = arrow;
    options.isShowRightTip = !tip.isEmpty();
    options.rightTipValue = tip;
    options.height = 56;
    options.padding = QMargins(16, 0, 16, 0);
    options.onItemTap = std::move(onTap);
    auto* row = new CommonSettingsItem(mineText(key), options, parent);
    row->setObjectName(QString::fromLatin1(key));
    return row;
}

// The own page's title bar: no back control, the title at its left.
QWidget* mineTitleBar(QLabel*& title, QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setFixedHeight(BrAppbar::kHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 0, 20, 0);
    title = new QLabel(mineText("settings"), bar);
    title->setObjectName(QStringLiteral("mineTitle"));
    QFont font = title->font();
    font.setPixelSize(20);
    font.setBold(true);
    title->setFont(font);
    row->addWidget(title);
    row->addStretch(1);
    return bar;
}

} // namespace

QString clubServiceAddress(const QString& host, const QString& serviceToken, const QString& locale)
{
    return serviceListAddress(host, serviceToken, locale);
}

// ---- the own page

ZavezozorMinePage::ZavezozorMinePage(QWidget* parent)
    : QWidget(parent)
    , m_me(mineController())
{
    setObjectName(QStringLiteral("ZavezozorMinePage"));
    fillBackground(this, Qt::white);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(mineTitleBar(m_title, this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    fillBackground(content, Qt::white);
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(16, 8, 16, 16);
    m_list->setSpacing(5);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    // The profile card: a throttled tap anywhere on it opens the profile.
    QPointer<MeController> me = m_me;
    auto* cardBody = new QWidget;
    cardBody->setObjectName(QStringLiteral("mineCardBody"));
    cardBody->setAttribute(Qt::WA_StyledBackground);
    cardBody->setStyleSheet(QStringLiteral("#mineCardBody { background:#F7F7FC; border-radius:12px; }"));
    auto* cardColumn = new QVBoxLayout(cardBody);
    cardColumn->setContentsMargins(16, 16, 16, 16);
    cardColumn->setSpacing(10);
    auto* profileRow = new QHBoxLayout;
    profileRow->setSpacing(12);
    m_avatarSlot = new QWidget(cardBody);
    m_avatarSlot->setFixedSize(56, 56);
    m_scan = new ThrottleButton(
        [me] {
            if (me) {
                me->showQr();
            }
        },
        nullptr, m_avatarSlot, kThrottleInterval, HitBehavior::Opaque);
    m_scan->setObjectName(QStringLiteral("mineScanBadge"));
    auto* badge = new QLabel(m_scan);
    badge->setPixmap(uiAssetPixmap(QStringLiteral("br_mine_scan-v4"), QSize(18, 18)));
    badge->setFixedSize(18, 18);
    m_scan->setGeometry(38, 38, 18, 18);
    profileRow->addWidget(m_avatarSlot);

    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    m_nick = new QLabel(cardBody);
    m_nick->setObjectName(QStringLiteral("mineNick"));
    QFont nickFont = m_nick->font();
    nickFont.setPixelSize(16);
    nickFont.setBold(true);
    m_nick->setFont(nickFont);
    m_im = new QLabel(cardBody);
    m_im->setObjectName(QStringLiteral("mineIm"));
    m_im->setMinimumWidth(1);
    QPalette grey = m_im->palette();
    grey.setColor(QPalette::WindowText, QColor(0xFF918F99));
    m_im->setPalette(grey);
    names->addWidget(m_nick);
    names->addWidget(m_im);
    profileRow->addLayout(names, 1);
    auto* editLabel = new QLabel(mineText("edit_info"));
    editLabel->setAlignment(Qt::AlignCenter);
    editLabel->setStyleSheet(QStringLiteral("color:white; background:#6715FF; border-radius:12px; padding:4px 10px;"));
    m_editInfo = new ThrottleButton(
        [me] {
            if (me) {
                me->goUserInfo();
            }
        },
        editLabel, cardBody, kThrottleInterval, HitBehavior::Opaque);
    m_editInfo->setObjectName(QStringLiteral("mineEditInfo"));
    profileRow->addWidget(m_editInfo);
    auto* chevron = new QLabel(cardBody);
    chevron->setPixmap(uiAssetPixmap(QStringLiteral("white_arrow"), QSize(16, 16), QColor(0xFF918F99)).transformed(QTransform().scale(-1, 1)));
    profileRow->addWidget(chevron);
    cardColumn->addLayout(profileRow);
    m_card = new ThrottleButton(
        [me] {
            if (me) {
                me->goUserInfo();
            }
        },
        cardBody, content);
    m_card->setObjectName(QStringLiteral("mineCard"));
    m_list->addWidget(m_card);

    m_entriesBox = new QWidget(content);
    auto* entries = new QVBoxLayout(m_entriesBox);
    entries->setContentsMargins(0, 0, 0, 0);
    entries->setSpacing(5);
    m_list->addWidget(m_entriesBox);
    m_list->addStretch(1);

    if (m_me) {
        m_me->userName.listen(this, [this](const QString&) { refreshProfile(); });
        m_me->imNumber.listen(this, [this](const QString&) { refreshProfile(); });
        m_me->avatarUrl.listen(this, [this](const QString&) { refreshProfile(); });
        m_me->verifyData.listen(this, [this](const VerifyData&) { rebuild(); });
    }
    refreshProfile();
    rebuild();
}

void ZavezozorMinePage::refreshProfile()
{
    if (!m_me) {
        return;
    }
    const QString avatar = m_me->avatarUrl.value();
    if (!m_avatar || avatar != m_shownAvatar) {
        delete m_avatar;
        ImageLoadOptions options;
        options.width = 56;
        options.height = 56;
        options.radius = 56;
        m_avatar = new ImageLoad(avatar, options, m_avatarSlot);
        m_avatar->setObjectName(QStringLiteral("mineAvatar"));
        m_avatar->setGeometry(0, 0, 56, 56);
        m_avatar->show();
        m_scan->raise();
        m_shownAvatar = avatar;
    }
    const QString name = m_me->userName.value();
    m_nick->setText(name);
    m_im->setText(mineText("user_im") + QStringLiteral(": ") + m_me->imNumber.value());
    // The button asks a visitor account ("Guest", as the server names it) to fill in the profile.
    m_editInfo->setVisible(name == QLatin1String("Guest"));
}

void ZavezozorMinePage::rebuild()
{
    // The verification line under the profile row, unless the wallet is off for the account.
    auto* cardBody = m_card ? static_cast<ThrottleButton*>(m_card)->child() : nullptr;
    delete m_verify;
    m_verify = nullptr;
    if (m_me && m_me->openWallet() != QLatin1String("1") && cardBody) {
        QPointer<MeController> me = m_me;
        auto* line = new QWidget;
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        const QColor colour = m_me->getColor();
        auto* shield = new QLabel(line);
        shield->setPixmap(uiAssetPixmap(QStringLiteral("ic_shild"), QSize(16, 16), colour));
        auto* status = new QLabel(m_me->getStatus(), line);
        status->setObjectName(QStringLiteral("mineVerifyStatus"));
        QPalette palette = status->palette();
        palette.setColor(QPalette::WindowText, colour);
        status->setPalette(palette);
        row->addWidget(shield);
        row->addWidget(status);
        row->addStretch(1);
        m_verify = new ThrottleButton(
            [me] {
                framework::Navigator* navigator = framework::Navigator::instance();
                if (!navigator) {
                    return;
                }
                framework::startTask(
                    [](QPointer<MeController> owner, framework::Navigator* on) -> QCoro::Task<> {
                        co_await framework::openAndWait(*on, QStringLiteral("/verify_account"));
                        if (owner) {
                            owner->getVerify();
                        }
                    }(me, navigator));
            },
            line, cardBody, kThrottleInterval, HitBehavior::Opaque);
        m_verify->setObjectName(QStringLiteral("mineVerifyLine"));
        static_cast<QVBoxLayout*>(cardBody->layout())->addWidget(m_verify);
    }

    // The entries, their conditions read now.
    qDeleteAll(m_entries);
    m_entries.clear();
    m_order.clear();
    auto* entries = static_cast<QVBoxLayout*>(m_entriesBox->layout());
    QPointer<MeController> me = m_me;
    const auto add = [&](const char* key, const QString& icon, std::function<void()> onTap) {
        CommonSettingsItem* row = mineEntry(key, icon, std::move(onTap), m_entriesBox);
        entries->addWidget(row);
        m_entries.insert(QString::fromLatin1(key), row);
        m_order.append(QString::fromLatin1(key));
    };
    if (mineStoredText(prefs::kOpenWallet) == QLatin1String("2")) {
        add("card_package", QStringLiteral("ic_wallet"), [] { openWallet(); });
    }
    add("nav_setting", QStringLiteral("ic_setting"), [this] { goSettingPage(); });
    add("nav_suggest", QStringLiteral("ic_feadback"), [me] {
        if (me) {
            me->goFeedback();
        }
    });
    if (mineStoredText(prefs::kOpenClubManage) == QLatin1String("2")
        && mineStoredText(prefs::kOpenTribeManage) != QLatin1String("2")) {
        add("club_manage", QStringLiteral("ic_cup"), [] { openClubService(); });
    }
}

void ZavezozorMinePage::goSettingPage()
{
    QTimer::singleShot(0, this, [] { mineOpen(QStringLiteral("/mine_setting")); });
}

void ZavezozorMinePage::openWallet()
{
    MaintenanceGate::openUnlessMaintenance([] { mineOpen(QStringLiteral("/wallet")); });
}

void ZavezozorMinePage::openClubService()
{
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->maybeBack();
    }
    const auto& translations = framework::Translations::instance();
    const QString locale = translations.language() + QLatin1Char('_') + translations.country();
    WebViewUtil::instance().openWebView(clubServiceAddress(DeploymentSettings::current().clubServiceHost,
                                                           mineStoredText(prefs::kServiceToken), locale));
}

MineWarpperPage::MineWarpperPage(QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_page = new ZavezozorMinePage(this);
    column->addWidget(m_page);
}

// ---- the settings page

ZavezozorMineSettingPage::ZavezozorMineSettingPage(QWidget* parent)
    : QWidget(parent)
    , m_me(mineController())
{
    setObjectName(QStringLiteral("ZavezozorMineSettingPage"));
    fillBackground(this, Qt::white);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new BrAppbar(mineText("nav_setting"), this));
    column->addWidget(new PubnubNetStatusAniView(nullptr, this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    fillBackground(content, Qt::white);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(16, 8, 16, 8);
    rows->setSpacing(5);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    QPointer<MeController> me = m_me;
    const auto add = [&](const char* key, const QString& icon, const char* code, std::function<void(MeController&)> run,
                         bool arrow = true, const QString& tip = {}) {
        const QString usage = code ? QString::fromLatin1(code) : QString();
        CommonSettingsItem* row = mineEntry(
            key, icon,
            run ? std::function<void()>([me, usage, run] {
                if (!usage.isEmpty()) {
                    reportUsage(usage);
                }
                if (me) {
                    run(*me);
                }
            })
                : std::function<void()>(),
            content, arrow, tip);
        rows->addWidget(row);
        m_entries.insert(QString::fromLatin1(key), row);
        m_order.append(QString::fromLatin1(key));
    };
    add("message_reminding", QStringLiteral("ic_Notification"), "afa***003",
        [](MeController& c) { c.goNotificationSetting(); });
    add("password_lock", QStringLiteral("ic_password"), "afa***001", [](MeController& c) { c.goPasswordLock(); });
    add("update_pwd", QStringLiteral("ic_change_password"), "afa***001", [](MeController& c) { c.goUpdatePwd(); });
    add("payment_password", QStringLiteral("ic_security_password"), nullptr,
        [](MeController&) { mineOpen(QStringLiteral("/payment_password")); });
    add("setting_local", QStringLiteral("ic_lang"), nullptr, [](MeController& c) { c.goSettingLocal(); });
    // The version row only shows the version.
    add("setting_version", QStringLiteral("ic_version"), nullptr, {}, false,
        m_me ? m_me->versionName.value() : QString());
    add("other", QStringLiteral("other"), nullptr, [](MeController&) { mineOpen(QStringLiteral("/other_page")); });
    rows->addStretch(1);

    auto* exit = new QPushButton(mineText("ext"), this);
    exit->setObjectName(QStringLiteral("mineExit"));
    exit->setFixedHeight(48);
    exit->setStyleSheet(QStringLiteral("QPushButton { color:#FF3B30; background:#F7F7FC; border:none; "
                                       "border-radius:12px; font-size:16px; }"));
    connect(exit, &QPushButton::clicked, this, &ZavezozorMineSettingPage::askLogOut);
    m_exit = exit;
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(16, 8, 16, 24);
    bottom->addWidget(exit);
    column->addLayout(bottom);

    if (m_me) {
        m_me->versionName.listen(this, [this](const QString& version) {
            if (auto* row = qobject_cast<CommonSettingsItem*>(m_entries.value(QStringLiteral("setting_version")))) {
                if (auto* tip = qobject_cast<QLabel*>(row->rightTip())) {
                    tip->setText(version);
                }
            }
        });
    }
}

QString ZavezozorMineSettingPage::versionText() const
{
    auto* row = qobject_cast<CommonSettingsItem*>(m_entries.value(QStringLiteral("setting_version")));
    auto* tip = row ? qobject_cast<QLabel*>(row->rightTip()) : nullptr;
    return tip ? tip->text() : QString();
}

void ZavezozorMineSettingPage::askLogOut()
{
    reportUsage(QStringLiteral("afa***004"));
    QPointer<MeController> me = m_me;
    MyPopUpOptions options;
    options.colorTextOk = QColor(0xFFF9003C);
    auto popUp = std::make_shared<OverlayHost::Id>(0);
    *popUp = showMyPopUp(
        mineText("ext"), mineText("cancel"), mineText("ext"), mineText("wanna_logout"),
        [me, popUp] {
            if (OverlayHost* host = OverlayHost::current()) {
                host->dismissId(*popUp);
            }
            if (me) {
                framework::startTask(me->doLogOut(), QStringLiteral("sign-out"));
            }
        },
        std::move(options));
}

// ---- the page "other"

OtherView::OtherView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("OtherView"));
    fillBackground(this, QColor(0xFFF7F7FC));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new BrAppbar(mineText("other"), this));
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("otherCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#otherCard { background:white; border-top-left-radius:16px; "
                                       "border-top-right-radius:16px; }"));
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(16, 16, 16, 16);
    CommonSettingsItemOptions options;
    options.iconLeft = QStringLiteral("ic_delete-v4");
    options.iconColor = QColor(0xFFFF3B30);
    options.isShowLeftIcon = true;
    QFont bold(QStringLiteral("MANROPE"));
    bold.setPixelSize(16);
    bold.setBold(true);
    options.titleTextStyle = bold;
    options.height = 56;
    options.onItemTap = [] {
        if (auto* me = framework::Registry::instance().tryFind<MeController>()) {
            me->logout();
        }
    };
    auto* row = new CommonSettingsItem(mineText("delete_account"), options, card);
    row->setObjectName(QStringLiteral("delete_account"));
    m_delete = row;
    rows->addWidget(row);
    rows->addStretch(1);
    column->addWidget(card, 1);
}

namespace {

const bool kMineTabRegistered = PageSources::registerPage(
    QStringLiteral("mineWarpperPage"), {[] { return static_cast<QWidget*>(new MineWarpperPage); }, nullptr});
const bool kMineSettingRegistered = PageSources::registerPage(
    QStringLiteral("/mine_setting"),
    {[] { return static_cast<QWidget*>(new ZavezozorMineSettingPage); }, std::make_shared<MeBinding>()});
const bool kOtherPageRegistered = PageSources::registerPage(
    QStringLiteral("/other_page"), {[] { return static_cast<QWidget*>(new OtherView); }, nullptr});

} // namespace

} // namespace app
