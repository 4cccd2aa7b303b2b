#include "app/contacts/remark_pages.h"
#include "app/core/translation_service.h"

#include "app/contacts/remark_controllers.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/grapheme_limit.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/text_inputs.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/translations.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

// ---- The remark ----

ZavezozorChangeRemarkView::ZavezozorChangeRemarkView(ChangeRemarkController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller) {
    setObjectName(QStringLiteral("changeRemarkView"));
    fillBackground(this, Qt::white);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    QPointer<ChangeRemarkController> owner = m_controller;
    auto* ok = new ActionButton(QStringLiteral("ok"), [owner] {
        if (owner) {
            owner->ok();
        }
    });
    ok->setObjectName(QStringLiteral("okAction"));
    m_ok = ok;
    ImAppBarOptions bar;
    bar.list = {ok};
    page->addWidget(imAppBar(text("user_remark"), this, bar));
    page->addWidget(new PubnubNetStatusAniView(nullptr, this));
    page->addSpacing(16);
    InputBoxOptions box;
    box.label = text("user_remark");
    box.hintText = text("Please enter the player's nickname");
    auto* input = new InputBoxWidget(controller.remarkController, box, this);
    m_field = input->formField();
    page->addWidget(input);
    page->addStretch(1);
}

QLineEdit* ZavezozorChangeRemarkView::field() const {
    return m_field ? m_field->field() : nullptr;
}

void ZavezozorChangeRemarkView::mousePressEvent(QMouseEvent* event) {
    // A press beside the input closes the keyboard.
    if (QLineEdit* input = field()) {
        input->clearFocus();
    }
    QWidget::mousePressEvent(event);
}

// ---- The mark ----

EditMarkView::EditMarkView(EditMarkController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller) {
    setObjectName(QStringLiteral("editMarkView"));
    fillBackground(this, Qt::white);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    // Not translated: the button reads "OK" in every language.
    m_ok = new QPushButton(QStringLiteral("OK"));
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setFixedSize(56, 28);
    m_ok->setCursor(Qt::PointingHandCursor);
    // Tappable also while faint: an empty field makes the tap do nothing.
    QPointer<EditMarkController> owner = m_controller;
    connect(m_ok, &QPushButton::clicked, this, [owner] {
        reportUsage(QString::fromLatin1(EditMarkController::kUsageOk));
        if (owner) {
            owner->updateMark();
        }
    });
    auto* okBox = new QWidget;
    auto* okRow = new QHBoxLayout(okBox);
    okRow->setContentsMargins(0, 0, 16, 0);
    okRow->addWidget(m_ok);
    ImAppBarOptions bar;
    bar.list = {okBox};
    page->addWidget(imAppBar(text("user_remark"), this, bar));
    page->addWidget(new PubnubNetStatusAniView(nullptr, this));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 16, 20, 16);
    body->setSpacing(8);
    body->addWidget(makePlainLabel(text("user_remark"), uiFont(13), QColor(0xFF8E8E93), Qt::AlignLeft, this));
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("markBox"));
    box->setStyleSheet(QStringLiteral("#markBox { background: #F7F7FC; border-radius: 10px; }"));
    box->setFixedHeight(45);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 0, 8, 0);
    m_field = new QLineEdit(box);
    m_field->setObjectName(QStringLiteral("markField"));
    m_field->setFrame(false);
    m_field->setStyleSheet(QStringLiteral("background: transparent;"));
    m_field->setFont(uiFont(14));
    m_field->setPlaceholderText(text("user_remark"));
    bindTextInput(m_field, controller.markController);
    limitGraphemes(m_field, EditMarkController::kMaxLength);
    row->addWidget(m_field, 1);
    auto* clear = new CommonDeleteWidget(
        [owner] {
            if (owner) {
                owner->markController.setValue(QString());
            }
        },
        box);
    clear->setObjectName(QStringLiteral("clearButton"));
    m_clear = clear;
    row->addWidget(clear);
    body->addWidget(box);
    body->addStretch(1);
    page->addLayout(body, 1);
    controller.canSave.listen(this, [this](bool) { showState(); });
    controller.hasText.listen(this, [this](bool) { showState(); });
    showState();
}

void EditMarkView::showState() {
    const bool canSave = m_controller && m_controller->canSave.value();
    const int alpha = canSave ? 255 : 77;
    m_ok->setStyleSheet(
        QStringLiteral("QPushButton { color: rgba(103, 21, 255, %1); background: rgba(242, 242, 247, %1);"
                       " border: none; border-radius: 14px; font-weight: 600; }")
            .arg(alpha));
    m_clear->setVisible(m_controller && m_controller->hasText.value());
}

namespace {

template <typename Controller> Controller* routeController() {
    return framework::Registry::instance().tryFind<Controller>();
}

const bool kRemarkRegistered = PageSources::registerPage(
    QStringLiteral("/change-remark"),
    {[]() -> QWidget* {
         auto* controller = routeController<ChangeRemarkController>();
         return controller ? static_cast<QWidget*>(new ZavezozorChangeRemarkView(*controller)) : new QWidget;
     },
     std::make_shared<ChangeRemarkBinding>()});
const bool kMarkRegistered = PageSources::registerPage(
    QStringLiteral("/edit-mark"),
    {[]() -> QWidget* {
         auto* controller = routeController<EditMarkController>();
         return controller ? static_cast<QWidget*>(new EditMarkView(*controller)) : new QWidget;
     },
     std::make_shared<EditMarkBinding>()});

} // namespace

} // namespace app
