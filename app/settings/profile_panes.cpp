#include "app/settings/profile_panes.h"

#include "app/core/translation_service.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/settings/pc_settings_view.h"
#include "app/settings/profile_controllers.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/grapheme_limit.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/newer_buttons.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/pc_common_form_field.h"
#include "app/ui_kit/storage_reset.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/nested_navigation.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr int kProfileRowHeight = 54;
constexpr int kProfileTile = 44;
constexpr int kProfileIcon = 23;
constexpr int kProfileSide = 66;
constexpr int kProfileAvatar = 48;
constexpr QRgb kProfileViolet = 0xFF6715FF;
constexpr QRgb kProfileRed = 0xFFF9003C;
constexpr int kImPaneLimit = 20;
constexpr int kNickPaneLimit = 16;

// The rounded tile with its white icon.
class ProfileRowTile final : public QWidget {
public:
    ProfileRowTile(const QString& icon, bool red, QWidget* parent)
        : QWidget(parent)
        , m_icon(uiAssetPixmap(icon, QSize(kProfileIcon, kProfileIcon), QColor(Qt::white)))
        , m_colour(red ? kProfileRed : kProfileViolet)
    {
        setFixedSize(kProfileTile, kProfileTile);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(tile, QColor(m_colour));
        painter.drawPixmap((width() - kProfileIcon) / 2, (height() - kProfileIcon) / 2, m_icon);
    }

private:
    QPixmap m_icon;
    QRgb m_colour;
};

// The white rounded card of a row, with the arrow at its right.
class ProfileRowCard final : public QWidget {
public:
    explicit ProfileRowCard(QWidget* parent)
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
        painter.fillPath(shape, Qt::white);
    }
};

class ProfileRowArrow final : public QWidget {
public:
    explicit ProfileRowArrow(QWidget* parent)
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
        painter.setPen(pen);
        const QPointF points[] = {{6, 3.5}, {10.5, 8}, {6, 12.5}};
        painter.drawPolyline(points, 3);
    }
};

QLabel* profileLabel(const QString& shown, qreal size, QColor colour, QWidget* parent)
{
    auto* label = makePlainLabel(shown, parent);
    label->setFont(uiFont(size, 400));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QWidget* ownAvatarPicture(const QString& address, QWidget* parent)
{
    ImageLoadOptions look;
    look.width = kProfileAvatar;
    look.height = kProfileAvatar;
    look.radius = kProfileAvatar;
    // The signed-in user's own picture: a file the user just picked shows too.
    look.ownFile = true;
    auto* picture = new ImageLoad(address, look, parent);
    picture->setFixedSize(kProfileAvatar, kProfileAvatar);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    return picture;
}

// The pane's white 80-pixel title bar; without onBack it has no back arrow.
ImAppBar* paneBar(const QString& title, QWidget* pane, std::function<void()> onBack)
{
    const bool withBack = static_cast<bool>(onBack);
    ImAppBarOptions options;
    options.onBack = withBack ? std::move(onBack) : [] {};
    ImAppBar* bar = imAppBar(title, pane, std::move(options));
    if (!withBack && bar->backButton()) {
        bar->backButton()->hide();
    }
    return bar;
}

void popInnerNavigator()
{
    if (framework::Navigator* inner = framework::NestedNavigators::find(kPersonalInfoNavigatorId);
        inner && inner->depth() > 1) {
        inner->back();
    }
}

QVBoxLayout* paneColumn(QWidget* pane)
{
    fillBackground(pane, QColor(0xFFF5F5F7));
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

template <typename T> T* lookUp(framework::Registry& registry)
{
    return registry.isRegistered<T>() ? &registry.find<T>() : nullptr;
}

// The centred 160 by 48 "complete" of the nickname and IM number panes.
newer::MyButton* makeCompleteButton(bool enabled, std::function<void()> onTap, QWidget* parent)
{
    newer::MyButtonOptions options;
    options.width = 160;
    options.height = 48;
    options.enabled = enabled;
    auto* button = new newer::MyButton(std::move(onTap), text("complete"), options, parent);
    button->setObjectName(QStringLiteral("profileComplete"));
    return button;
}

// The pane's "complete" in place of the one before, violet while the controller's flag is set; a tap runs
// the controller's change whatever the colour, and its checks answer.
template <typename Controller>
void showCompleteButton(newer::MyButton*& slot, QVBoxLayout* layout, Controller* controller,
                        QCoro::Task<> (Controller::*change)(), QWidget* pane)
{
    QPointer<Controller> target(controller);
    auto* made = makeCompleteButton(controller && controller->enabled.value(), [target, change] {
        if (target) {
            framework::startTask((target.data()->*change)(), QStringLiteral("profile change"));
        }
    }, pane);
    if (slot) {
        slot->hide();
        slot->deleteLater();
    }
    slot = made;
    layout->addWidget(made, 0, Qt::AlignHCenter);
}

PCCommonFormField* paneField(TextInput& input, const QString& hint, int limit, framework::Rx<bool>& entered,
                             QWidget* pane)
{
    PCCommonFormFieldOptions options;
    options.length = limit * 4; // the cluster limit below is the one that counts
    auto* field = new PCCommonFormField(input, hint, false, true, IMTextFieldKeyboard::text, 16, options, pane);
    field->setObjectName(QStringLiteral("profilePaneField"));
    field->setFixedHeight(53);
    limitGraphemes(field->field(), limit);
    if (QWidget* clear = field->clearButton()) {
        clear->setVisible(entered.value());
        entered.listen(clear, [clear](const bool& shown) { clear->setVisible(shown); });
    }
    return field;
}

// The field under the pane's title bar and, below it, the slot of its button.
QVBoxLayout* placeFieldPaneBody(QVBoxLayout* column, PCCommonFormField* field)
{
    auto* body = new QVBoxLayout;
    body->setContentsMargins(kProfileSide, 27, kProfileSide, 0);
    body->setSpacing(24);
    body->addWidget(field);
    auto* buttonSlot = new QVBoxLayout;
    body->addLayout(buttonSlot);
    column->addLayout(body);
    column->addStretch(1);
    return buttonSlot;
}

} // namespace

// ---- The row ----

PCProfileRow::PCProfileRow(const QString& icon, const QString& label, QWidget* right, std::function<void()> onTap,
                           bool red, QWidget* parent)
    : QWidget(parent)
    , m_label(label)
{
    setObjectName(QStringLiteral("profileRow"));
    setFixedHeight(kProfileRowHeight);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new ProfileRowCard(this);
    m_tap = new ThrottleButton(std::move(onTap), card, this, kThrottleInterval, HitBehavior::Opaque);
    m_tap->setObjectName(QStringLiteral("profileRowTap"));
    outer->addWidget(m_tap);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(5, 5, 16, 5);
    row->setSpacing(12);
    row->addWidget(new ProfileRowTile(icon, red, card));
    auto* title = profileLabel(label, 16, Qt::black, card);
    title->setObjectName(QStringLiteral("profileRowLabel"));
    row->addWidget(title);
    row->addStretch(1);
    if (right) {
        right->setParent(card);
        right->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(right);
        row->addWidget(new ProfileRowArrow(card));
    }
}

// ---- The panel ----

PCPersonalInfoPanel::PCPersonalInfoPanel(QWidget* parent)
    : QWidget(parent)
    , m_me(&findOrCreateMeController())
{
    setObjectName(QStringLiteral("pcPersonalInfoPanel"));
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<PersonalInforController>()) {
        PersonalInforBinding().dependencies();
    }
    m_controller = &registry.find<PersonalInforController>();
    QVBoxLayout* column = paneColumn(this);
    column->addWidget(paneBar(text("info"), this, {}));
    auto* rows = new QWidget(this);
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(kProfileSide, 27, kProfileSide, 0);
    m_rows->setSpacing(8);
    column->addWidget(rows);
    column->addStretch(1);
    rebuildRows();
    const auto again = [this](const QString&) { rebuildRows(); };
    m_me->avatarUrl.listen(this, again);
    m_controller->nickname.listen(this, again);
    m_controller->imNumber.listen(this, again);
}

void PCPersonalInfoPanel::rebuildRows()
{
    for (PCProfileRow* row : m_rowList) {
        row->hide();
        row->deleteLater();
    }
    m_rowList.clear();
    if (!m_me || !m_controller) {
        return;
    }
    QPointer<PCPersonalInfoPanel> self(this);
    const auto pane = [self]() -> PCPersonalInfoView* {
        for (QWidget* up = self ? self->parentWidget() : nullptr; up; up = up->parentWidget()) {
            if (auto* found = qobject_cast<PCPersonalInfoView*>(up)) {
                return found;
            }
        }
        return nullptr;
    };
    const auto value = [this](const QString& shown) {
        auto* label = profileLabel(shown, 14, QColor(0xFF666666), this);
        label->setObjectName(QStringLiteral("profileRowValue"));
        return label;
    };
    m_rowList << new PCProfileRow(QStringLiteral("edit_avatar"), text("avatar"),
                                  ownAvatarPicture(m_me->avatarUrl.value(), this), [pane] {
                                      if (PCPersonalInfoView* view = pane()) {
                                          view->pushAvatarPane();
                                      }
                                  });
    m_rowList << new PCProfileRow(QStringLiteral("edit_name"), text("info_name"), value(m_controller->nickname.value()),
                                  [pane] {
                                      if (PCPersonalInfoView* view = pane()) {
                                          view->pushNickNamePane();
                                      }
                                  });
    m_rowList << new PCProfileRow(QStringLiteral("edit_name"), text("user_im"), value(m_controller->imNumber.value()),
                                  [pane] {
                                      if (PCPersonalInfoView* view = pane()) {
                                          view->pushImPane();
                                      }
                                  });
    m_rowList << new PCProfileRow(QStringLiteral("edit_logout"), text("ext"), nullptr, [pane] {
        if (PCPersonalInfoView* view = pane()) {
            view->exitLogin();
        }
    });
    m_rowList << new PCProfileRow(QStringLiteral("ic_setting"), text("Clear cache"), nullptr,
                                  [] { StorageReset::clearAllAppStorage(); }, true);
    for (PCProfileRow* row : m_rowList) {
        m_rows->addWidget(row);
    }
}

PCProfileRow* PCPersonalInfoPanel::row(const QString& labelKey) const
{
    for (PCProfileRow* row : m_rowList) {
        if (row->label() == text(labelKey.toUtf8().constData())) {
            return row;
        }
    }
    return nullptr;
}

QStringList PCPersonalInfoPanel::rowLabels() const
{
    QStringList labels;
    for (const PCProfileRow* row : m_rowList) {
        labels << row->label();
    }
    return labels;
}

// ---- The pane with its navigator ----

PCPersonalInfoView::PCPersonalInfoView(QWidget* parent)
    : QWidget(parent)
    , m_me(&findOrCreateMeController())
{
    setObjectName(QStringLiteral("PCPersonalInfoView"));
    // Looked up here, with the settings frame, so that the controller lives as long as the main page and
    // not only as long as one of the inner panes.
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<PersonalInforController>()) {
        PersonalInforBinding().dependencies();
    }
    m_controller = &registry.find<PersonalInforController>();
    // The generator answers only the panel's name.
    framework::RoutePage panel;
    panel.name = QStringLiteral("/personal-infor");
    panel.page = [] { return new PCPersonalInfoPanel; };
    panel.transition = framework::Transition::None;
    panel.durationMs = 0;
    m_navigator = new framework::Navigator({panel}, registry, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_navigator->view());
    framework::NestedNavigators::add(kPersonalInfoNavigatorId, m_navigator);
    m_navigator->open(QStringLiteral("/personal-infor"));
}

// The navigator leaves the list of nested navigators by itself when it goes with this pane.
PCPersonalInfoView::~PCPersonalInfoView() = default;

namespace {
template <typename Pane, typename Binding> framework::RoutePage innerPane(const char* name)
{
    framework::RoutePage page;
    page.name = QString::fromLatin1(name);
    page.page = [] { return new Pane; };
    page.binding = std::make_shared<Binding>();
    page.transition = framework::Transition::None;
    page.durationMs = 0;
    return page;
}
} // namespace

bool openAvatarPaneInPersonalInfo()
{
    framework::Navigator* inner = framework::NestedNavigators::find(kPersonalInfoNavigatorId);
    if (!inner) {
        return false;
    }
    inner->openPage(innerPane<PCPersonalInfoAvatarView, PersonalInforBinding>("PCPersonalInfoAvatarView"));
    return true;
}

void PCPersonalInfoView::pushAvatarPane()
{
    m_navigator->openPage(innerPane<PCPersonalInfoAvatarView, PersonalInforBinding>("PCPersonalInfoAvatarView"));
}

void PCPersonalInfoView::pushNickNamePane()
{
    m_navigator->openPage(innerPane<PCChangeNickNameView, ChangeNickNameBinding>("PCChangeNickNameView"));
}

void PCPersonalInfoView::pushImPane()
{
    m_navigator->openPage(innerPane<PCChangeIMView, ChangeImBinding>("PCChangeIMView"));
}

void PCPersonalInfoView::exitLogin()
{
    QPointer<MeController> me(m_me);
    showMyPopUp(text("confirm"), text("cancel"), QString(), text("pc_login_out_tip"), [me] {
        // The pop-up closes before the sign-in page takes the window, or it would stay over it.
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismiss();
        }
        if (me) {
            framework::startTask(me->doLogOut(), QStringLiteral("sign out"));
        }
    });
}

// ---- The avatar pane ----

PCPersonalInfoAvatarView::PCPersonalInfoAvatarView(QWidget* parent)
    : QWidget(parent)
    , m_me(&findOrCreateMeController())
{
    setObjectName(QStringLiteral("pcPersonalInfoAvatarView"));
    m_controller = &framework::Registry::instance().find<PersonalInforController>();
    m_column = paneColumn(this);
    m_column->addWidget(paneBar(text("avatar"), this, [] { popInnerNavigator(); }));
    m_column->addSpacing(27);
    m_column->addStretch(1);
    rebuild();
    m_me->avatarUrl.listen(this, [this](const QString&) { rebuild(); });
    m_controller->avatar.listen(this, [this](const QString&) { rebuild(); });
}

void PCPersonalInfoAvatarView::rebuild()
{
    if (m_row) {
        m_row->hide();
        m_row->deleteLater();
    }
    QPointer<PersonalInforController> controller(m_controller);
    // The picked picture shows here at once, as on the rail.
    const QString shown = m_controller ? m_controller->avatar.value() : QString();
    m_row = new PCProfileRow(QStringLiteral("edit_avatar"), text("avatar"), ownAvatarPicture(shown, this),
                             [controller] {
                                 if (controller) {
                                     controller->chooseAvatar();
                                 }
                             });
    auto* holder = new QHBoxLayout;
    holder->setContentsMargins(kProfileSide, 0, kProfileSide, 0);
    holder->addWidget(m_row);
    m_column->insertLayout(2, holder);
}

// ---- The nickname pane ----

PCChangeNickNameView::PCChangeNickNameView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pcChangeNickNameView"));
    m_controller = lookUp<ChangeNickNameController>(framework::Registry::instance());
    QVBoxLayout* column = paneColumn(this);
    column->addWidget(paneBar(text("update_nickname"), this, [] { popInnerNavigator(); }));
    if (!m_controller) {
        column->addStretch(1);
        return;
    }
    const QString hint = PreferencesStore::instance().getString(QString::fromLatin1(prefs::kUserName));
    m_field = paneField(m_controller->nicknameInput, hint, kNickPaneLimit, m_controller->entered, this);
    m_buttonSlot = placeFieldPaneBody(column, m_field);
    rebuildButton();
    m_controller->enabled.listen(this, [this](const bool&) { rebuildButton(); });
}

void PCChangeNickNameView::rebuildButton()
{
    showCompleteButton(m_complete, m_buttonSlot, m_controller.data(), &ChangeNickNameController::changeNickName, this);
}

// ---- The IM number pane ----

PCChangeIMView::PCChangeIMView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pcChangeIMView"));
    m_controller = lookUp<Changeimcontroller>(framework::Registry::instance());
    QVBoxLayout* column = paneColumn(this);
    column->addWidget(paneBar(text("update_im"), this, [] { popInnerNavigator(); }));
    if (!m_controller) {
        column->addStretch(1);
        return;
    }
    m_field = paneField(m_controller->imInput, m_controller->currentIm.value(), kImPaneLimit, m_controller->entered,
                        this);
    m_buttonSlot = placeFieldPaneBody(column, m_field);
    rebuildButton();
    m_controller->enabled.listen(this, [this](const bool&) { rebuildButton(); });
}

void PCChangeIMView::rebuildButton()
{
    showCompleteButton(m_complete, m_buttonSlot, m_controller.data(), &Changeimcontroller::changeIM, this);
}

// Pane 0 of the settings frame.
namespace {
const bool kPersonalInfoPaneRegistered = [] {
    PCSettingsView::registerPane(SettingsPane::personalInfo, [] { return new PCPersonalInfoView; });
    return true;
}();
} // namespace

} // namespace app
