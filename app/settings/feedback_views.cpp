#include "app/settings/feedback_views.h"

#include "app/core/translation_service.h"
#include "app/service/usage_tracking.h"
#include "app/settings/feedback_controller.h"
#include "app/settings/pc_settings_view.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/grapheme_limit.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr int kFeedbackMaxLength = 1000;

FeedbackController& feedbackController()
{
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<FeedbackController>()) {
        registry.lazyPut<FeedbackController>([] { return std::make_unique<FeedbackController>(); });
    }
    return registry.find<FeedbackController>();
}

// The description field of both views, kept equal to the controller's text both ways: the text outlives
// the view, so a pane made again or switched back to shows what was typed.
QPlainTextEdit* descriptionField(FeedbackController& controller, int height, QWidget* parent)
{
    auto* field = new QPlainTextEdit(parent);
    field->setObjectName(QStringLiteral("feedbackField"));
    field->setFont(uiFont(14));
    field->setPlaceholderText(text("input_issue_desc"));
    field->setFixedHeight(height);
    field->setFrameShape(QFrame::NoFrame);
    field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; border-radius: 10px; padding: 8px; "
                                        "color: rgba(0, 0, 0, 153); }"));
    // Lines beyond what the height shows scroll.
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    field->setPlainText(controller.description.value());
    limitGraphemes(field, kFeedbackMaxLength);
    QPointer<FeedbackController> target(&controller);
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [field, target] {
        if (target && target->description.value() != field->toPlainText()) {
            target->description.setValue(field->toPlainText());
        }
    });
    controller.description.listen(field, [field](const QString& value) {
        if (field->toPlainText() != value) {
            field->setPlainText(value);
        }
    });
    return field;
}

CommonButton* makeSubmitButton(FeedbackController* controller, const QString& label, qreal width,
                           const std::function<void()>& before, QWidget* parent)
{
    CommonButtonOptions options;
    options.enabled = controller && controller->submitEnabled.value();
    options.height = 48;
    options.radius = 10;
    QPointer<FeedbackController> target(controller);
    auto* button = new CommonButton(
        [target, before] {
            if (!target) {
                return;
            }
            if (before) {
                before();
            }
            target->uploadLogFile();
        },
        label, width, options, parent);
    button->setObjectName(QStringLiteral("feedbackSubmit"));
    return button;
}

void replaceButton(QPointer<CommonButton>& slot, QVBoxLayout* layout, CommonButton* fresh, Qt::Alignment alignment)
{
    if (slot) {
        slot->hide();
        slot->deleteLater();
    }
    slot = fresh;
    layout->addWidget(fresh, 0, alignment);
}

} // namespace

ZavezozorFeedbackView::ZavezozorFeedbackView(QWidget* parent)
    : QWidget(parent)
    , m_controller(&feedbackController())
{
    setObjectName(QStringLiteral("ZavezozorFeedbackView"));
    fillBackground(this, QColor(0xFFF5F5F7));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(imAppBar(text("nav_suggest"), this));
    column->addWidget(new PubnubNetStatusAniView(nullptr, this));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 24);
    body->setSpacing(24);
    m_field = descriptionField(*m_controller, 156, this);
    body->addWidget(m_field);
    m_submitSlot = new QVBoxLayout;
    body->addLayout(m_submitSlot);
    body->addStretch(1);
    column->addLayout(body, 1);
    buildSubmit();
    m_controller->submitEnabled.listen(this, [this](const bool&) { buildSubmit(); });
}

void ZavezozorFeedbackView::buildSubmit()
{
    replaceButton(m_submit, m_submitSlot,
                  makeSubmitButton(m_controller, text("submit"), kFillWidth,
                               [] { reportUsage(QStringLiteral("aer***001")); }, this),
                  {});
}

void ZavezozorFeedbackView::mousePressEvent(QMouseEvent* event)
{
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
    QWidget::mousePressEvent(event);
}

PCFeedbackView::PCFeedbackView(QWidget* parent)
    : QWidget(parent)
    , m_controller(&feedbackController())
{
    setObjectName(QStringLiteral("PCFeedbackView"));
    (void)findOrCreateMeController();
    fillBackground(this, QColor(0xFFF5F5F7));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(settingsPaneTitleBar(text("nav_suggest")));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 20, 24, 40);
    body->setSpacing(10);
    auto* caption = makePlainLabel(text("Share your Thoughts"), uiFont(13), QColor(0, 0, 0, 128),
                                   Qt::AlignLeft | Qt::AlignVCenter, this);
    caption->setObjectName(QStringLiteral("feedbackCaption"));
    body->addWidget(caption);
    m_field = descriptionField(*m_controller, 100, this);
    body->addWidget(m_field);
    body->addStretch(1);
    m_completeSlot = new QVBoxLayout;
    body->addLayout(m_completeSlot);
    column->addLayout(body, 1);
    buildComplete();
    m_controller->submitEnabled.listen(this, [this](const bool&) { buildComplete(); });
}

void PCFeedbackView::buildComplete()
{
    CommonButton* button = makeSubmitButton(m_controller, text("complete"), 290, {}, this);
    button->setFixedSize(290, 48);
    replaceButton(m_complete, m_completeSlot, button, Qt::AlignHCenter);
}

namespace {
const bool kFeedbackPageRegistered = PageSources::registerPage(
    QStringLiteral("/user-feedback"),
    {[]() -> QWidget* { return new ZavezozorFeedbackView; }, std::make_shared<FeedbackBinding>()});
const bool kFeedbackPaneRegistered = [] {
    PCSettingsView::registerPane(SettingsPane::feedback, [] { return new PCFeedbackView; });
    return true;
}();
} // namespace

} // namespace app
