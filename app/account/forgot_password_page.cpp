/*
 * Builds the password reset page and turns its clicks into calls on ForgotPasswordController. The
 * constructor lays out the fixed frame once and hands the form on the grey panel to a RebuiltForm,
 * whose builder is buildForm. When a watched value of the controller changes, buildForm runs again
 * and creates new widgets from what the controller holds at that moment. The inputs and the mode
 * live in the controller, so they outlast each set of widgets. The controller has to be found
 * before the form is watched and built.
 */
#include "app/account/forgot_password_page.h"
#include "app/core/translation_service.h"

#include "app/account/account_form_parts.h"
#include "app/account/upkeep_colors.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/language_choosers.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/text_inputs.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr QRgb kDark = 0xFF312B3E;

// One tab: its label, dark with a short violet bar under it when current, grey otherwise.
class ModeTab final : public QWidget {
public:
    // Label and state are fixed for the tab's life: a mode change shows because buildForm creates
    // both tabs again.
    ModeTab(QString label, bool current, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_label(std::move(label))
        , m_current(current)
    {
        // Holds the 19 px text line, a 3 px gap and the bar, which ends at y = 25.
        setFixedHeight(28);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(uiFont(14, m_current ? 500 : 400));
        painter.setPen(QColor::fromRgba(m_current ? kDark : kUpkeepGrey));
        const QRect line(0, 0, width(), 19);
        // A translation wider than the tab is cut with an ellipsis, so it can't run into the
        // neighbouring tab.
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(m_label, Qt::ElideRight, width()));
        if (m_current) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(kUpkeepViolet));
            // The radius is half of the 3 px height, which gives the bar fully round ends.
            painter.drawRoundedRect(QRectF(0, 22, 24, 3), 1.5, 1.5);
        }
    }

private:
    QString m_label;
    bool m_current;
};

} // namespace

ZavezozorForgotPasswordView::ZavezozorForgotPasswordView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("forgotPasswordView"));
    fillBackground(this, QColor::fromRgba(kUpkeepViolet));

    framework::Registry& registry = framework::Registry::instance();
    // A controller that is already registered is reused; putting one here lets the view be
    // constructed without its route's binding as well.
    if (!registry.isRegistered<ForgotPasswordController>()) {
        registry.put<ForgotPasswordController>(std::make_unique<ForgotPasswordController>());
    }
    m_controller = &registry.find<ForgotPasswordController>();
    ForgotPasswordController& controller = *m_controller;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    IMAppBarOptions bar;
    bar.title = new QWidget;
    auto* language = new ThrottleButton([this] {
        reportUsage(QStringLiteral("aaf***001"));
        changeLocal();
    }, new AssetPicture(QStringLiteral("br_language_setting"), QSizeF(18.67, 18.67)));
    language->setObjectName(QStringLiteral("forgotLanguage"));
    // The width is 19 for the picture plus 19 for the right margin set below, which keeps the icon
    // off the window's edge.
    language->setFixedSize(19 + 19, 19);
    language->setContentsMargins(0, 0, 19, 0);
    bar.actions = {language};
    column->addWidget(new IMAppBar(bar, this));

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("forgotPanel"));
    fillBackground(panel, QColor::fromRgba(0xFFF7F7F7));
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    panelColumn->setSpacing(0);
    panelColumn->addWidget(new PubnubNetStatusAniView(nullptr, panel));
    m_form = new RebuiltForm(QStringLiteral("forgotForm"), QMargins(0, 40, 0, 24),
                             [this](QWidget* form, QVBoxLayout* formColumn) { buildForm(form, formColumn); }, panel);
    panelColumn->addWidget(m_form);
    panelColumn->addStretch(1);
    column->addWidget(panel, 1);

    // Each value that buildForm reads for its look has to be in this list, otherwise the form
    // would keep showing the old one. The text inputs themselves are missing on purpose: their
    // boxes get the TextInput object, not a copy of its text.
    m_form->watch({controller.mode.notifier(), controller.passwordHidden.notifier(), controller.emailCount.notifier(),
                   controller.phoneCount.notifier(), controller.emailCountText.notifier(),
                   controller.phoneCountText.notifier(), controller.phoneHasText.notifier(),
                   controller.emailHasText.notifier(), controller.codeHasText.notifier(),
                   controller.passwordHasText.notifier(), controller.nextEnabled.notifier(),
                   controller.areaCode.notifier()});
    // The captions are translated while the form is built, so a new locale needs a new build.
    connect(&framework::Translations::instance(), &framework::Translations::localeChanged, m_form,
            &RebuiltForm::scheduleBuild);
    m_form->build();
}

// A rebuild replaces the widgets, so callers should ask again by name instead of keeping the
// pointer.
QWidget* ZavezozorForgotPasswordView::part(const QString& name) const { return m_form->part(name); }

void ZavezozorForgotPasswordView::buildForm(QWidget* form, QVBoxLayout* column)
{
    // The QPointer is null once the controller is destroyed; a build that comes after that leaves
    // the form empty.
    if (!m_controller) {
        return;
    }
    ForgotPasswordController& controller = *m_controller;
    // Gives a widget the 28 px side margins. The row starts without a parent and belongs to the
    // column once addLayout takes it.
    const auto indented = [](QWidget* widget) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(28, 0, 28, 0);
        row->addWidget(widget);
        return row;
    };
    column->addLayout(
        indented(makePlainLabel(text("retrieve_password"), uiFont(16, 500), QColor::fromRgba(kDark),
                                Qt::AlignLeft | Qt::AlignVCenter, form)));
    column->addSpacing(8);
    column->addLayout(indented(makePlainLabel(text("reset_password"), uiFont(12),
                                              QColor::fromRgba(kUpkeepGrey), Qt::AlignLeft | Qt::AlignVCenter,
                                              form)));
    column->addSpacing(40);

    // The callbacks below copy this guarded pointer and test it, because a click can arrive after
    // the controller has gone.
    QPointer<ForgotPasswordController> target(&controller);
    auto* tabs = new QHBoxLayout;
    tabs->setContentsMargins(28, 0, 28, 0);
    tabs->setSpacing(12);
    // The mode number of an entry decides both which tab is drawn as current and what a click
    // passes to setMode.
    const struct {
        const char* key;
        const char* usage;
        int mode;
        const char* name;
    } modes[] = {{"retrieve_password_phone", "aaf***002", 0, "phoneTab"},
                 {"retrieve_password_email", "aaf***003", 1, "emailTab"}};
    for (const auto& entry : modes) {
        // The callback outlives this local table, so it carries its own copies of the number and
        // the usage key.
        const int value = entry.mode;
        const QString usage = QString::fromLatin1(entry.usage);
        auto* tab = new ThrottleButton([target, value, usage] {
            reportUsage(usage);
            if (target) {
                target->setMode(value);
            }
        }, new ModeTab(text(entry.key), controller.mode.value() == value), form);
        tab->setObjectName(QString::fromLatin1(entry.name));
        tab->setFixedHeight(28);
        tabs->addWidget(tab, 1);
    }
    column->addLayout(tabs);
    column->addSpacing(20);

    AccountCodeBoxes boxes;
    // Mode 0 shows the phone box and any other mode the e-mail box. Both inputs are handed over
    // either way.
    boxes.phone = controller.mode.value() == 0;
    boxes.phoneInput = &controller.phoneInput;
    boxes.onArea = [target] {
        if (target) {
            framework::startTask(target->openCountryCodePicker(), QStringLiteral("area choice"));
        }
    };
    boxes.areaCode = controller.areaCode.value();
    boxes.emailInput = &controller.emailInput;
    boxes.emailHasText = controller.emailHasText.value();
    boxes.codeInput = &controller.codeInput;
    boxes.code.codeText = controller.codeCountText();
    const int count = controller.mode.value() == 0 ? controller.phoneCount.value() : controller.emailCount.value();
    // 60 is the value both counts start with and stands for "not counting". With phoneCount at 47
    // and emailCount at 60, the caption is violet on the phone tab and grey on the e-mail tab.
    boxes.code.codeTextColor = QColor::fromRgba(count != 60 ? kUpkeepViolet : kUpkeepGrey);
    boxes.code.showClear = controller.codeHasText.value();
    // onCode is a plain callback while codeClick is a coroutine, so the work is started as a task
    // and the click returns at once.
    boxes.code.onCode = [target] {
        if (target) {
            framework::startTask(target->codeClick(), QStringLiteral("reset code"));
        }
    };
    addAccountCodeBoxes(column, std::move(boxes), form);
    column->addSpacing(12);

    CommonInputBoxOptions password;
    password.icon = QStringLiteral("br_login_modify_psw");
    password.obscure = controller.passwordHidden.value();
    password.showClear = controller.passwordHasText.value();
    password.showEye = true;
    password.onEye = [target] {
        if (target) {
            target->toggleEye();
        }
    };
    password.height = 53.33;
    auto* passwordBox = new ZavezozorCommonInputBox(controller.passwordInput, password, form);
    passwordBox->setObjectName(QStringLiteral("passwordBox"));
    column->addWidget(passwordBox);
    column->addSpacing(32);

    CommonButtonOptions sure;
    sure.height = 37.33;
    sure.radius = 18.67;
    sure.color = QColor::fromRgba(kUpkeepViolet);
    sure.disabledColor = QColor::fromRgba(0xFFF0EDF5);
    // The button has no listener of its own: nextEnabled is watched, and its change rebuilds the
    // form with the new state.
    sure.enabled = controller.nextEnabled.value();
    // The usage report goes out before the pointer is tested, so the click is counted even without
    // a controller.
    auto* sureButton = new CommonButton([target] {
        reportUsage(QStringLiteral("aaf***004"));
        if (target) {
            framework::startTask(target->nextBtnClick(), QStringLiteral("password reset"));
        }
    }, text("sure"), kFillWidth, sure, form);
    sureButton->setObjectName(QStringLiteral("sureButton"));
    auto* sureRow = new QHBoxLayout;
    sureRow->setContentsMargins(19, 0, 19, 0);
    sureRow->addWidget(sureButton);
    column->addLayout(sureRow);
}

void ZavezozorForgotPasswordView::changeLocal()
{
    // A locale change made in this box reaches the form through the localeChanged connection of
    // the constructor.
    showChooserBox(languageWidget(), QSizeF(320, 224), QColor::fromRgba(0xFFF7F7F7));
}

// A press that no child widget accepted lands here and takes the focus from the field being
// edited.
void ZavezozorForgotPasswordView::mousePressEvent(QMouseEvent* event)
{
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
    QWidget::mousePressEvent(event);
}

namespace {
// The constant exists for its initialiser, which registers the route during static initialisation.
// The factory makes a new view on each call, while the binding is one shared object.
const bool kForgotPasswordPageRegistered = PageSources::registerPage(
    QStringLiteral("/forgot-password"),
    {[]() -> QWidget* { return new ZavezozorForgotPasswordView; }, std::make_shared<ForgotPasswordBinding>()});
} // namespace

} // namespace app
