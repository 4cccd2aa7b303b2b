#include "app/settings/pc_settings_view.h"

#include "app/core/translation_service.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/settings/settings_controllers.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/settings_rows.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/navigator.h"
#include "framework/registry.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <map>

namespace app {

namespace {

constexpr int kMenuWidth = 396;
constexpr int kUserAvatarSide = 55;
constexpr int kEntryHeight = 54;
constexpr int kEntryTile = 44;
constexpr int kEntryIcon = 23;
constexpr QRgb kEntryBackground = 0xFFF7F7FC;
constexpr QRgb kEntryTileColour = 0xFF6715FF;

std::map<int, PCSettingsView::PaneFactory>& registeredSettingsPanes()
{
    static std::map<int, PCSettingsView::PaneFactory> panes;
    return panes;
}

QFont manropeFont(qreal pixelSize, int weight)
{
    QFont font = uiFont(pixelSize, weight);
    font.setFamily(QStringLiteral("MANROPE"));
    return font;
}

// A small chevron pointing right, in grey.
class SettingsChevron final : public QWidget {
public:
    explicit SettingsChevron(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(16, 16);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor(0xFF9E9E9E), 1.8);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        const QPointF points[] = {{6, 3.5}, {10.5, 8}, {6, 12.5}};
        painter.drawPolyline(points, 3);
    }
};

// The rounded tile of an entry with its white icon.
class SettingsEntryTile final : public QWidget {
public:
    explicit SettingsEntryTile(const QString& icon, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_icon(uiAssetPixmap(icon, QSize(kEntryIcon, kEntryIcon), QColor(Qt::white)))
    {
        setFixedSize(kEntryTile, kEntryTile);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(tile, QColor(kEntryTileColour));
        painter.drawPixmap((width() - kEntryIcon) / 2, (height() - kEntryIcon) / 2, m_icon);
    }

private:
    QPixmap m_icon;
};

// The rounded light background of an entry row.
class SettingsEntryBackground final : public QWidget {
public:
    explicit SettingsEntryBackground(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(shape, QColor(kEntryBackground));
    }
};

QLabel* plainLabel(const QString& text, const QFont& font, QColor colour, QWidget* parent)
{
    auto* label = makePlainLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The pale 80-pixel title bar of the panes, without a back arrow.
QWidget* paneTitleBar(const QString& title)
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("paneTitleBar"));
    bar->setFixedHeight(80);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#paneTitleBar { background: #F8F7FC; }"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 0, 24, 0);
    auto* label = plainLabel(title, uiFont(20, 700), Qt::black, bar);
    label->setObjectName(QStringLiteral("paneTitle"));
    row->addWidget(label);
    row->addStretch(1);
    return bar;
}

QWidget* titledPane(QWidget* pane, const QString& title, QVBoxLayout** below = nullptr)
{
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(paneTitleBar(title));
    if (below) {
        *below = column;
    } else {
        column->addStretch(1);
    }
    return pane;
}

} // namespace

QWidget* settingsPaneTitleBar(const QString& title) { return paneTitleBar(title); }

MeController& findOrCreateMeController()
{
    return framework::Registry::instance().findOrPut<MeController>([] { return std::make_unique<MeController>(); });
}

// ---- The user card ----

PCSettingsUserTitle::PCSettingsUserTitle(QWidget* parent)
    : QWidget(parent)
    , m_controller(&findOrCreateMeController())
{
    setObjectName(QStringLiteral("pcSettingsUserTitle"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 0, 20, 0);
    m_tap = new ThrottleButton(
        [this] {
            if (m_controller) {
                m_controller->settingsPageIndex.setValue(static_cast<int>(SettingsPane::personalInfo));
            }
        },
        nullptr, this, kThrottleInterval, HitBehavior::Opaque);
    m_tap->setObjectName(QStringLiteral("userCardTap"));
    m_tap->setFixedHeight(80);
    layout->addWidget(m_tap);
    rebuild();
    const auto again = [this](const QString&) { rebuild(); };
    m_controller->avatarUrl.listen(this, again);
    m_controller->userName.listen(this, again);
    m_controller->imNumber.listen(this, again);
}

QString PCSettingsUserTitle::nickNameText() const { return m_name ? m_name->text() : QString(); }
QString PCSettingsUserTitle::imText() const { return m_im ? m_im->text() : QString(); }

void PCSettingsUserTitle::rebuild()
{
    delete m_content;
    m_content = new QWidget(m_tap);
    m_content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    ImageLoadOptions look;
    look.width = kUserAvatarSide;
    look.height = kUserAvatarSide;
    look.radius = kUserAvatarSide;
    look.ownFile = true;
    auto* avatar = new ImageLoad(m_controller ? m_controller->avatarUrl.value() : QString(), look, m_content);
    avatar->setFixedSize(kUserAvatarSide, kUserAvatarSide);
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(avatar);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addStretch(1);
    m_name = plainLabel(m_controller ? m_controller->userName.value() : QString(), uiFont(16, 500), Qt::black,
                        m_content);
    m_name->setObjectName(QStringLiteral("userCardName"));
    texts->addWidget(m_name);
    const QString im = text("user_im") + QStringLiteral(": ") + (m_controller ? m_controller->imNumber.value() : QString());
    m_im = plainLabel(im, uiFont(12), QColor(0xFF666666), m_content);
    m_im->setObjectName(QStringLiteral("userCardIm"));
    m_im->setToolTip(im);
    // One line, cut with an ellipsis when it does not fit.
    m_im->setMinimumWidth(1);
    m_im->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    const int room = kMenuWidth - 40 - kUserAvatarSide - 12 - 16 - 12;
    m_im->setText(QFontMetrics(m_im->font()).elidedText(im, Qt::ElideRight, room));
    texts->addWidget(m_im);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    row->addWidget(new SettingsChevron(m_content));

    m_tap->layout()->addWidget(m_content);
    m_content->show();
}

// ---- The menu column ----

namespace {

struct SettingsMenuEntry {
    const char* key;
    const char* icon;
    int pane; // -1: the entry does nothing
    bool manrope;
};

} // namespace

PCSettingsLeftView::PCSettingsLeftView(QWidget* parent)
    : QWidget(parent)
    , m_controller(&findOrCreateMeController())
{
    setObjectName(QStringLiteral("pcSettingsLeftView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("pcSettingsMenu"));
    body->setAttribute(Qt::WA_StyledBackground);
    body->setStyleSheet(QStringLiteral("#pcSettingsMenu { background: white; }"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(15);
    auto* title = plainLabel(text("setting"), uiFont(27, 700), Qt::black, body);
    title->setObjectName(QStringLiteral("settingsTitle"));
    title->setContentsMargins(20, 0, 20, 0);
    column->addWidget(title);
    column->addSpacing(10);
    m_user = new PCSettingsUserTitle(body);
    column->addWidget(m_user);
    column->addSpacing(10);
    m_entries = new QWidget(body);
    m_entryColumn = new QVBoxLayout(m_entries);
    m_entryColumn->setContentsMargins(20, 0, 20, 0);
    m_entryColumn->setSpacing(8);
    column->addWidget(m_entries);
    column->addSpacing(33);
    column->addStretch(1);
    scroll->setWidget(body);

    rebuild();
    const auto again = [this](const QString&) { rebuild(); };
    m_controller->languageLabel.listen(this, again);
    m_controller->versionName.listen(this, again);
}

void PCSettingsLeftView::rebuild()
{
    while (QLayoutItem* item = m_entryColumn->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    static const SettingsMenuEntry kEntries[] = {
        {"card_package", "ic_wallet", static_cast<int>(SettingsPane::wallet), true},
        {"update_pwd", "ic_password", static_cast<int>(SettingsPane::changePwd), true},
        {"setting_local", "ic_lang", static_cast<int>(SettingsPane::language), true},
        {"setting_version", "ic_version", -1, false},
        {"nav_suggest", "ic_feadback", static_cast<int>(SettingsPane::feedback), true},
    };
    const bool walletOpen =
        PreferencesStore::instance().getString(QString::fromLatin1(prefs::kOpenWallet)) == QLatin1String("2");
    for (const SettingsMenuEntry& item : kEntries) {
        const QString key = QString::fromLatin1(item.key);
        if (key == QLatin1String("card_package") && !walletOpen) {
            continue;
        }
        QString value;
        if (key == QLatin1String("setting_local")) {
            value = m_controller ? m_controller->languageLabel.value() : QString();
        } else if (key == QLatin1String("setting_version")) {
            value = m_controller ? m_controller->versionName.value() : QString();
        }
        auto* content = new SettingsEntryBackground;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(5, 5, 12, 5);
        row->setSpacing(12);
        row->addWidget(new SettingsEntryTile(QString::fromLatin1(item.icon), content));
        auto* label = plainLabel(framework::translate(key), item.manrope ? manropeFont(16, 600) : uiFont(16, 600),
                                 Qt::black, content);
        row->addWidget(label, 1);
        if (!value.isEmpty() || key == QLatin1String("setting_version")) {
            auto* right = plainLabel(value, uiFont(14), QColor(0xFF8E8E93), content);
            right->setObjectName(QStringLiteral("entryValue"));
            row->addWidget(right);
        }
        if (item.pane >= 0) {
            row->addWidget(new SettingsChevron(content));
        } else {
            row->addSpacing(20 - 12);
        }
        const int pane = item.pane;
        QPointer<MeController> controller = m_controller;
        ThrottleButton::Callback onTap;
        if (pane >= 0) {
            onTap = [controller, pane] {
                if (controller) {
                    controller->settingsPageIndex.setValue(pane);
                }
            };
        }
        auto* entry = new ThrottleButton(std::move(onTap), content, m_entries, kThrottleInterval, HitBehavior::Opaque);
        entry->setObjectName(QStringLiteral("settingsEntry_") + key);
        entry->setProperty("labelKey", key);
        entry->setFixedHeight(kEntryHeight);
        m_entryColumn->addWidget(entry);
    }
}

QStringList PCSettingsLeftView::entryKeys() const
{
    QStringList keys;
    for (int i = 0; i < m_entryColumn->count(); ++i) {
        if (QWidget* widget = m_entryColumn->itemAt(i)->widget()) {
            keys << widget->property("labelKey").toString();
        }
    }
    return keys;
}

QWidget* PCSettingsLeftView::entry(const QString& key) const
{
    for (int i = 0; i < m_entryColumn->count(); ++i) {
        QWidget* widget = m_entryColumn->itemAt(i)->widget();
        if (widget && widget->property("labelKey").toString() == key) {
            return widget;
        }
    }
    return nullptr;
}

QString PCSettingsLeftView::entryValue(const QString& key) const
{
    QWidget* row = entry(key);
    auto* value = row ? row->findChild<QLabel*>(QStringLiteral("entryValue")) : nullptr;
    return value ? value->text() : QString();
}

// ---- The panes of this frame ----

PCVersionView::PCVersionView(QWidget* parent)
    : QWidget(parent)
    , m_controller(&findOrCreateMeController())
{
    setObjectName(QStringLiteral("PCVersionView"));
    titledPane(this, text("setting_version"), &m_column);
    rebuild();
    m_controller->versionName.listen(this, [this](const QString&) { rebuild(); });
}

QString PCVersionView::versionText() const { return m_shown; }

void PCVersionView::rebuild()
{
    if (m_row) {
        m_column->removeWidget(m_row);
        m_row->deleteLater();
    }
    while (m_column->count() > 1) {
        delete m_column->takeAt(1);
    }
    m_shown = QStringLiteral("v") + (m_controller ? m_controller->versionName.value() : QString());
    PCSettingsItemOptions options;
    options.icon = QStringLiteral("ic_version");
    options.showRight = false;
    m_row = new QWidget(this);
    auto* padding = new QVBoxLayout(m_row);
    const int gap = 13; // 13.3 logical pixels on every side
    padding->setContentsMargins(gap, gap, gap, gap);
    padding->addWidget(new PCSettingsItem(m_shown, options, m_row));
    m_column->addWidget(m_row);
    m_column->addStretch(1);
}

PCVersionBuildView::PCVersionBuildView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PCVersionBuildView"));
    (void)findOrCreateMeController();
    titledPane(this, text("build"));
}

PcCancelOutView::PcCancelOutView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PcCancelOutView"));
    QVBoxLayout* column = nullptr;
    titledPane(this, text("delete_account"), &column);
    // What deleting means, and the way to the deletion page, which asks for the code and the confirmation.
    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 32, 24, 24);
    body->setSpacing(24);
    auto* warning = makePlainLabel(text("delete_account_alert"), uiFont(14), QColor(0xFF5A5766),
                                   Qt::AlignLeft | Qt::AlignTop, this);
    warning->setObjectName(QStringLiteral("deleteAccountWarning"));
    warning->setWordWrap(true);
    body->addWidget(warning);
    MyButtonOptions options;
    options.width = 327;
    options.backgroundColor = QColor(0xFFF44336);
    auto* open = new MyButton(
        [] {
            if (framework::Navigator* navigator = framework::Navigator::instance()) {
                navigator->open(QStringLiteral("/signOutPage"));
            }
        },
        text("delete_account"), options, this);
    open->setObjectName(QStringLiteral("deleteAccountButton"));
    body->addWidget(open, 0, Qt::AlignHCenter);
    body->addStretch(1);
    column->addLayout(body, 1);
}

SettingsPanePlaceholder::SettingsPanePlaceholder(const QString& className, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(className);
    auto* column = new QVBoxLayout(this);
    auto* label = makePlainLabel(className, this);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
}

// ---- The frame ----

namespace {
const char* const kSettingsPaneClasses[kSettingsPaneCount] = {
    "PCPersonalInfoView", "PCWalletView",       "PCChangePwdView", "PCLanguageView",  "PCSwitchLineView",
    "PCVersionView",      "PCFeedbackView",     "PCVersionBuildView", "PcCancelOutView", "PcInformationView",
};

QWidget* makeSettingsPane(int index)
{
    if (const auto found = registeredSettingsPanes().find(index); found != registeredSettingsPanes().end()) {
        if (QWidget* pane = found->second ? found->second() : nullptr) {
            return pane;
        }
    }
    switch (static_cast<SettingsPane>(index)) {
    case SettingsPane::version:
        return new PCVersionView;
    case SettingsPane::versionBuild:
        return new PCVersionBuildView;
    case SettingsPane::cancelOut:
        return new PcCancelOutView;
    case SettingsPane::wallet:
    case SettingsPane::information:
        // Their wallet controller comes with the wallet frame.
        return new SettingsPanePlaceholder(QString::fromLatin1(kSettingsPaneClasses[index]));
    default:
        (void)findOrCreateMeController();
        return new SettingsPanePlaceholder(QString::fromLatin1(kSettingsPaneClasses[index]));
    }
}
} // namespace

void PCSettingsView::registerPane(SettingsPane pane, PaneFactory factory)
{
    registeredSettingsPanes()[static_cast<int>(pane)] = std::move(factory);
}

PCSettingsView::PaneFactory PCSettingsView::registeredPane(SettingsPane pane)
{
    const auto found = registeredSettingsPanes().find(static_cast<int>(pane));
    return found != registeredSettingsPanes().end() ? found->second : PaneFactory();
}

QString PCSettingsView::paneClassName(int index)
{
    return isSettingsPane(index) ? QString::fromLatin1(kSettingsPaneClasses[index]) : QString();
}

PCSettingsView::PCSettingsView(QWidget* parent)
    : QWidget(parent)
    , m_controller(&findOrCreateMeController())
{
    setObjectName(QStringLiteral("pcSettingsView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_left = new PCSettingsLeftView(this);
    m_left->setFixedWidth(kMenuWidth);
    row->addWidget(m_left);
    auto* divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("settingsDivider"));
    divider->setFixedWidth(3); // 2.7 logical pixels
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background: #ECECF2;"));
    row->addWidget(divider);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("settingsPanes"));
    m_stack->setAttribute(Qt::WA_StyledBackground);
    m_stack->setStyleSheet(QStringLiteral("#settingsPanes { background: #F5F5F7; }"));
    m_empty = new QWidget(m_stack);
    m_empty->setObjectName(QStringLiteral("noSettingsPane"));
    m_stack->addWidget(m_empty);
    for (int index = 0; index < kSettingsPaneCount; ++index) {
        m_panes[static_cast<std::size_t>(index)] = makeSettingsPane(index);
        m_stack->addWidget(m_panes[static_cast<std::size_t>(index)]);
    }
    row->addWidget(m_stack, 1);

    showPane(m_controller->settingsPageIndex.value());
    m_controller->settingsPageIndex.listen(this, [this](int index) { showPane(index); });
}

QWidget* PCSettingsView::pane(int index) const
{
    return isSettingsPane(index) ? m_panes[static_cast<std::size_t>(index)] : nullptr;
}

QWidget* PCSettingsView::shownPane() const
{
    QWidget* current = m_stack->currentWidget();
    return current == m_empty ? nullptr : current;
}

void PCSettingsView::showPane(int index)
{
    m_stack->setCurrentWidget(isSettingsPane(index) ? m_panes[static_cast<std::size_t>(index)] : m_empty);
}

namespace {
const bool kPcSettingsViewRegistered = PageSources::registerPage(
    QStringLiteral("pcSettingsView"), {[]() -> QWidget* { return new PCSettingsView; }, nullptr});
} // namespace

} // namespace app
