/*
 * Shows the account cancellation page: a bar with a language button, the connection banner, and a
 * form with the warning, the account and code boxes and a delete button. The form is built from
 * the controller's current values and rebuilt when a watched value changes, so what the user does
 * goes to the controller and comes back as a new form. Deleting asks for confirmation in a dialog,
 * whose sure button starts the cancellation as a task. That task and the dialog callbacks reach
 * the page and the controller through QPointers, since either may be gone when they run.
 */
#include "app/account/sign_out_page.h"
#include "app/core/translation_service.h"

#include "app/account/account_form_parts.h"
#include "app/account/area_select_view.h"
#include "app/account/upkeep_colors.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/alert_dialogs.h"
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
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

namespace {

// The large dialog's panel: 0xFFF7F7F7, radius 24, its content clipped to the corners.
class RoundedPanel final : public QWidget {
public:
    // The size is rounded to whole pixels, 453.33 by 440 giving 453 by 440. The mask is computed
    // once, which is enough because the size is fixed, and it cuts child widgets at the corners
    // too.
    RoundedPanel(QSizeF size, QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(size.toSize());
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 24, 24);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 24, 24);
        painter.fillPath(path, QColor::fromRgba(0xFFF7F7F7));
    }
};

QCoro::Task<> cancelAccount(QPointer<SignOutController> controller, QPointer<ZavezozorSignOutView> page)
{
    if (!controller) {
        co_return;
    }
    // Read before the wait, because the page may be gone once the sign-out has run; 0 means there
    // is no dialog to close.
    const OverlayHost::Id dialog = page ? page->confirmationDialog() : 0;
    auto cancelling = controller->signOutClick();
    const bool cancelled = co_await std::move(cancelling);
    // A failed cancellation leaves the dialog open, so the user can confirm again or back out.
    if (cancelled && dialog) {
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismissId(dialog);
        }
    }
}

} // namespace

ZavezozorSignOutView::ZavezozorSignOutView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("signOutView"));
    fillBackground(this, QColor::fromRgba(0xFFF7F4FD));

    framework::Registry& registry = framework::Registry::instance();
    // A controller already in the registry is reused; otherwise the page puts one there itself, so
    // it also works when opened without its binding.
    if (!registry.isRegistered<SignOutController>()) {
        registry.put<SignOutController>(std::make_unique<SignOutController>());
    }
    m_controller = &registry.find<SignOutController>();
    SignOutController& controller = *m_controller;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* language = new ThrottleButton([this] {
        reportUsage(QStringLiteral("afk***003"));
        changeLocal();
    }, new AssetPicture(QStringLiteral("br_setting_language"), QSizeF(26.67, 26.67)));
    language->setObjectName(QStringLiteral("signOutLanguage"));
    // The right margin lies inside the fixed width: 55 less 28 leaves 27 for the picture of 26.67.
    language->setFixedSize(27 + 28, 27);
    language->setContentsMargins(0, 0, 28, 0);
    AppBarOptions bar;
    bar.color = QColor::fromRgba(0xFFF7F7F7);
    bar.titleColor = QColor::fromRgba(0xFF312B3E);
    bar.height = 80;
    bar.showBack = false;
    bar.list = {language};
    column->addWidget(appBar(text("delete_account"), this, bar));

    auto* body = new QWidget(this);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    bodyColumn->addWidget(new PubnubNetStatusAniView(nullptr, body));
    m_form = new RebuiltForm(QStringLiteral("signOutForm"), QMargins(0, 20, 0, 24),
                             [this](QWidget* form, QVBoxLayout* formColumn) { buildForm(form, formColumn); }, body);
    bodyColumn->addWidget(m_form);
    bodyColumn->addStretch(1);
    column->addWidget(body, 1);

    // buildForm copies these values into the widgets, so a value it reads but that is left out of
    // this list would show stale until another one changes. The text inputs are passed by address
    // and are not listed.
    m_form->watch({controller.areaCode.notifier(), controller.accountKind.notifier(),
                   controller.codeButtonText.notifier(), controller.countDown.notifier(), controller.hasPhone.notifier(),
                   controller.hasEmail.notifier(), controller.hasCode.notifier(), controller.accountValid.notifier(),
                   controller.deleteEnabled.notifier()});
    m_form->build();
}

QWidget* ZavezozorSignOutView::part(const QString& name) const { return m_form->part(name); }

// Runs again for a rebuild, so the widgets made here must keep no state of their own; the typed
// text lives in the controller's inputs.
void ZavezozorSignOutView::buildForm(QWidget* form, QVBoxLayout* column)
{
    if (!m_controller) {
        return;
    }
    SignOutController& controller = *m_controller;
    auto* warning = makePlainLabel(text("delete_account_alert"), uiFont(16), QColor::fromRgba(kUpkeepGrey),
                                   Qt::AlignLeft | Qt::AlignTop, form);
    warning->setWordWrap(true);
    // Room for two lines plus 2 pixels: a line spacing of 20 gives 42.
    warning->setMaximumHeight(warning->fontMetrics().lineSpacing() * 2 + 2);
    auto* warningRow = new QHBoxLayout;
    warningRow->setContentsMargins(28, 0, 28, 0);
    warningRow->addWidget(warning);
    column->addLayout(warningRow);
    column->addSpacing(20);

    const SignOutController* reader = &controller;
    QPointer<SignOutController> target(&controller);
    AccountCodeBoxes boxes;
    boxes.phone = controller.accountKind.value() == 0;
    boxes.phoneInput = &controller.phoneText;
    boxes.phoneValidator = [reader](const QString& value) { return reader->phoneValidtor(value); };
    boxes.onArea = [this] { pcSelectArea(); };
    boxes.areaCode = controller.areaCode.value();
    boxes.emailInput = &controller.emailText;
    boxes.emailHasText = controller.hasEmail.value();
    boxes.emailValidator = [reader](const QString& value) { return reader->emailVerify(value); };
    boxes.codeInput = &controller.codeText;
    boxes.code.codeText = controller.codeButtonText.value();
    // The code text is violet when a code can be asked for and stays so during a count, though
    // codeClick then ignores a tap.
    const bool codeActive = controller.accountValid.value() || controller.countingDown();
    boxes.code.codeTextColor = QColor::fromRgba(codeActive ? kUpkeepViolet : kUpkeepGrey);
    boxes.code.showClear = controller.hasCode.value();
    boxes.code.validator = [reader](const QString& value) { return reader->codeVerify(value); };
    boxes.code.onCode = [target] {
        if (target) {
            framework::startTask(target->codeClick(), QStringLiteral("cancellation code"));
        }
    };
    addAccountCodeBoxes(column, std::move(boxes), form);
    column->addSpacing(33);

    CommonButtonOptions button;
    button.height = 48;
    button.radius = 10.67;
    button.color = QColor::fromRgba(0xFFFF4368);
    button.disabledColor = QColor::fromRgba(0xFFE5E2EB);
    button.enabled = controller.deleteEnabled.value();
    button.textColor = Qt::white;
    button.textStyle = uiFont(16);
    auto* remove = new CommonButton([this] { onDeleteTap(); }, text("complete"), 160, button, form);
    remove->setObjectName(QStringLiteral("deleteButton"));
    column->addWidget(remove, 0, Qt::AlignHCenter);
}

void ZavezozorSignOutView::onDeleteTap()
{
    // Checked again at tap time, not only when the button was built.
    if (!m_controller || !m_controller->deleteEnabled.value()) {
        return;
    }
    reportUsage(QStringLiteral("afk***004"));
    QPointer<SignOutController> target(m_controller);
    QPointer<ZavezozorSignOutView> self(this);
    PcAlterDialogOptions options;
    options.msg = text("delete_account_alert");
    options.sureBtnText = text("destroy");
    // The id is known only when this call returns, so the callbacks read m_dialog through self
    // when tapped instead of capturing its value. The first one closes the dialog; the second
    // leaves that to cancelAccount.
    m_dialog = showPcAlterDialog(
        text("delete_account"),
        [self] {
            if (OverlayHost* host = OverlayHost::current(); host && self) {
                host->dismissId(self->m_dialog);
            }
        },
        [target, self] {
            // The dialog stays while the requests run; once the account is gone it closes with the page.
            if (target) {
                framework::startTask(cancelAccount(target, self), QStringLiteral("account cancellation"));
            }
        },
        options);
}

AreaSelectView* ZavezozorSignOutView::pcSelectArea()
{
    if (!m_controller) {
        return nullptr;
    }
    auto* panel = new RoundedPanel(QSizeF(453.33, 440));
    panel->setObjectName(QStringLiteral("areaDialog"));
    auto* areas = new AreaController;
    // The panel owns the area controller and deletes it with itself.
    areas->setParent(panel);
    areas->setCurrentArea(m_controller->areaCode.value());
    QPointer<SignOutController> target(m_controller);
    // The callback below is made before the dialog has an id; both share this holder, which is
    // filled in once the dialog is shown.
    auto dialog = std::make_shared<OverlayHost::Id>(0);
    auto* view = new AreaSelectView(*areas, [target, dialog](const CountryCode& entry) {
        if (target) {
            // Turns "+55" into "55", the form of the controller's default and the one its phone
            // code and cancellation requests send.
            target->areaCode.setValue(QString(entry.dialCode).remove(QLatin1Char('+')));
        }
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismissId(*dialog);
        }
    }, panel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    areas->start();
    *dialog = showPCLargeDialog(panel, true);
    return view;
}

void ZavezozorSignOutView::changeLocal()
{
    showChooserBox(pcLanguageWidget(), QSizeF(453.33, 344), QColor::fromRgba(0xFFF7F7F7), true);
}

// A press that no child takes lands here, so clicking the empty part of the page takes the focus
// off the field being edited.
void ZavezozorSignOutView::mousePressEvent(QMouseEvent* event)
{
    reportUsage(QStringLiteral("afk***001"));
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
    QWidget::mousePressEvent(event);
}

namespace {
// The constant exists for its initializer, which registers the route as the program loads; the
// page itself is made when the factory is called.
const bool kSignOutPageRegistered = PageSources::registerPage(
    QStringLiteral("/signOutPage"),
    {[]() -> QWidget* { return new ZavezozorSignOutView; }, std::make_shared<SignOutBinding>()});
} // namespace

} // namespace app
