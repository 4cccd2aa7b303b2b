/*
 * Builds the complaint form as one scrolling column: a tip box, a checkbox row per reason, a text
 * field and the submit button. Data flows one way, from the widgets into the controller, so
 * changing the controller's state later does not update the form. At program start the route is
 * registered together with the binding that supplies the controller.
 */
#include "app/contacts/account_complaint_page.h"
#include "app/core/translation_service.h"

#include "app/contacts/account_complaint_controller.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/grapheme_limit.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/settings_rows.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

// The view does not own the controller. The widgets made here belong to their Qt parents and go
// away with the view.
AccountComplaintView::AccountComplaintView(AccountComplaintController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller) {
    setObjectName(QStringLiteral("accountComplaintView"));
    fillBackground(this, Qt::white);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(imAppBar(text("complaint_account"), this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the content follow the viewport's width; without it the column would keep its own size
    // and the labels would have no page width to wrap to.
    scroll->setWidgetResizable(true);
    // The texts wrap to the page's width instead of widening it.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    fillBackground(content, Qt::white);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(8);

    auto* tips = new QWidget(content);
    tips->setObjectName(QStringLiteral("complaintTips"));
    // The id selector confines the background and rounding to the box; a bare rule would also
    // apply to the labels inside it.
    tips->setStyleSheet(QStringLiteral("#complaintTips { background: #F7F7FC; border-radius: 10px; }"));
    auto* tipsColumn = new QVBoxLayout(tips);
    tipsColumn->setContentsMargins(16, 14, 16, 14);
    for (QLabel* line :
         {makePlainLabel(text("complaint_reasons_tip"), uiFont(14, 700), Qt::black, Qt::AlignCenter, tips),
          makePlainLabel(text("complaint_reasons_tip2"), uiFont(12), QColor(0xFF8E8E93), Qt::AlignCenter,
                         tips)}) {
        line->setWordWrap(true);
        tipsColumn->addWidget(line);
    }
    column->addWidget(tips);
    column->addSpacing(8);

    // The callbacks below copy this guarded pointer. It turns null when the controller is
    // destroyed, so a late click or edit does nothing.
    QPointer<AccountComplaintController> owner = m_controller;
    for (const AccountComplaintController::Reason& reason : AccountComplaintController::reasons()) {
        CommonSettingsItemOptions options;
        options.isShowRightCheckBox = true;
        options.titleColor = QColor(0xFF8E8E93);
        options.height = 54;
        // Copied so that the callback holds its own number instead of a reference to the loop
        // variable.
        const int number = reason.number;
        options.onCheckBox = [owner, number](bool ticked) {
            if (owner) {
                owner->onItemChecked(number, ticked);
            }
        };
        auto* row = new CommonSettingsItem(text(reason.key), options, content);
        row->setObjectName(QStringLiteral("reasonRow%1").arg(number));
        if (auto* title = qobject_cast<QLabel*>(row->titleLabel())) {
            title->setWordWrap(true);
            title->setMinimumWidth(0);
            // Ignored makes the layout disregard the label's width hint, so a long translated
            // reason wraps within the row instead of pushing it wider.
            title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        }
        m_rows.append(row);
        column->addWidget(row);
    }
    column->addSpacing(12);
    column->addWidget(makePlainLabel(text("Other Reasons for reporting user"), uiFont(14, 600), Qt::black,
                                     Qt::AlignLeft, content));
    m_description = new QPlainTextEdit(content);
    m_description->setObjectName(QStringLiteral("descriptionField"));
    m_description->setFont(uiFont(14));
    m_description->setPlaceholderText(text("complaint_account_others_hit"));
    m_description->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { background: #F7F7FC; border: none; border-radius: 10px; padding: 6px; }"));
    // Uses the font set above, so setFont has to come first. The 24 covers the stylesheet's 6
    // pixels of padding at top and bottom and leaves some spare: at a line spacing of 20, five
    // lines would give 124.
    m_description->setFixedHeight(QFontMetrics(m_description->font()).lineSpacing() * kTextLines + 24);
    // The length is bounded here in the field; the controller sends the description without
    // measuring it.
    limitGraphemes(m_description, AccountComplaintController::kDescriptionLimit);
    QPlainTextEdit* field = m_description;
    // Hands over the whole text on every change. The controller's listener then copies it into
    // description, which is what gets submitted.
    connect(m_description, &QPlainTextEdit::textChanged, this, [owner, field] {
        if (owner) {
            owner->descriptionController.setValue(field->toPlainText());
        }
    });
    column->addWidget(m_description);
    column->addSpacing(24);
    auto* submit = new CommonButton(
        [owner] {
            if (owner) {
                // Submitting is a coroutine, so the click handler returns without waiting for the
                // server's answer.
                framework::startTask(owner->submitAccountComplaint(),
                                     QStringLiteral("submitAccountComplaint"));
            }
        },
        text("submit"), kFillWidth, {}, content);
    submit->setObjectName(QStringLiteral("submitButton"));
    m_submit = submit;
    column->addWidget(submit);
    // Takes up the spare height in a tall window, so the rows stay together at the top.
    column->addStretch(1);
    // Set once the layout is in place, as QScrollArea requires; the scroll area then owns the
    // content.
    scroll->setWidget(content);
    page->addWidget(scroll, 1);
}

namespace {
// The constant exists for its initialiser, which registers the route during static initialisation,
// before any page can be opened.
const bool kComplaintRegistered = PageSources::registerPage(
    QStringLiteral("/user-account-complaint"),
    {[]() -> QWidget* {
         auto* controller = framework::Registry::instance().tryFind<AccountComplaintController>();
         // If the registry has no controller, the route shows a blank widget, since the view needs
         // a controller reference.
         return controller ? static_cast<QWidget*>(new AccountComplaintView(*controller)) : new QWidget;
     },
     std::make_shared<AccountComplaintBinding>()});
} // namespace

} // namespace app
