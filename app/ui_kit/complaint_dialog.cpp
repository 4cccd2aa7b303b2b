/*
 * Gathers the reasons and description of a complaint, hands them to the installed fields object
 * and shows the result. Row ticks and text edits go straight to groupComplaintFields(), whose
 * enabled flag comes back through a listener that rebuilds the submit button. A press runs
 * submit(), which awaits the answer and only on acceptance clears the fields and closes the
 * overlay. The dialog owns just its widgets; the complaint itself lives in the fields object.
 */
#include "app/ui_kit/complaint_dialog.h"
#include "app/core/translation_service.h"

#include "app/ui_kit/common_button.h"
#include "app/ui_kit/settings_rows.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_text.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace app {

namespace {

// Returns a reference to the pointer, so the getter and the setter share one slot; it is null
// until something is installed.
GroupComplaintFields*& installedFields()
{
    static GroupComplaintFields* fields = nullptr;
    return fields;
}
} // namespace

QStringList StandInComplaintFields::reasons() const
{
    return {QStringLiteral("complaint_reasons_1"), QStringLiteral("complaint_reasons_2"),
            QStringLiteral("complaint_reasons_3"), QStringLiteral("complaint_reasons_4"),
            QStringLiteral("complaint_reasons_5"), QStringLiteral("others")};
}

void StandInComplaintFields::onItemChecked(const QString& number, bool checked)
{
    // Removing first keeps each number in the list at most once: ticking "2" twice leaves one "2",
    // and unticking a number that is absent changes nothing.
    m_selected.removeAll(number);
    if (checked) {
        m_selected.append(number);
    }
    m_enabled.setValue(!m_selected.isEmpty());
}

void StandInComplaintFields::clearComplaint()
{
    m_selected.clear();
    m_description.setValue(QString());
    m_enabled.setValue(false);
}

// Nothing is awaited here; the answer is false, which makes the dialog keep its ticks and text.
QCoro::Task<bool> StandInComplaintFields::submitComplaint()
{
    // Nothing sends complaints yet: never claim one was received.
    showToastTextCenter(text("complaint_not_sent"));
    co_return false;
}

GroupComplaintFields& groupComplaintFields()
{
    static StandInComplaintFields standIn;
    return installedFields() ? *installedFields() : standIn;
}

// Only the raw pointer is kept, so the caller must pass null before destroying an installed
// object.
void setGroupComplaintFields(GroupComplaintFields* fields) { installedFields() = fields; }

GroupPCComplaintDialog::GroupPCComplaintDialog(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("groupPcComplaintDialog"));
    setFixedWidth(427);
    GroupComplaintFields& fields = groupComplaintFields();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(8);
    auto* title = makePlainLabel(text("complaint_account"), uiFont(16, 600), QColor(0xFF312B3E), Qt::AlignLeft, this);
    title->setObjectName(QStringLiteral("complaintTitle"));
    title->setMaximumWidth(347);
    column->addWidget(title);
    column->addWidget(
        makePlainLabel(text("complaint_reasons_tip"), uiFont(14), QColor(0xFF918F99), Qt::AlignLeft, this));
    const QStringList reasons = fields.reasons();
    for (int i = 0; i < reasons.size(); ++i) {
        CommonSettingsItemOptions options;
        options.isShowRightCheckBox = true;
        options.backGroundColor = Qt::white;
        options.titleTextStyle = uiFont(12);
        options.titleColor = QColor(0xFF312B3E);
        options.height = 44;
        // Numbers start at 1: the row at index 0 reports "1" and is named "complaintReason1".
        const QString number = QString::number(i + 1);
        // Captures the number by value and looks the fields up at the moment of the tick.
        options.onCheckBox = [number](bool checked) { groupComplaintFields().onItemChecked(number, checked); };
        auto* row = new CommonSettingsItem(framework::translate(reasons[i]), options, this);
        row->setObjectName(QStringLiteral("complaintReason") + number);
        m_rows << row;
        column->addWidget(row);
    }
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("complaintDescription"));
    m_description->setPlaceholderText(text("complaint_account_others_hit"));
    m_description->setFont(uiFont(9));
    // Room for five lines plus 16 pixels; a line spacing of 12 gives a height of 76.
    m_description->setFixedHeight(QFontMetrics(uiFont(9)).lineSpacing() * 5 + 16);
    m_description->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #F7F4FD; border: none; border-radius: 8px; }"));
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        QString value = m_description->toPlainText();
        if (value.size() > kDescriptionLimit) {
            value.truncate(kDescriptionLimit);
            // setPlainText would emit textChanged and enter this handler again. It also puts the
            // cursor at the start, hence the move to the end. A paste that makes 450 characters is
            // cut to the first 400, and the cut value is what the fields receive.
            const QSignalBlocker block(m_description);
            m_description->setPlainText(value);
            m_description->moveCursor(QTextCursor::End);
        }
        groupComplaintFields().description().setValue(value);
    });
    column->addWidget(m_description);
    // The slot holds the button's place in the column, so buildSubmit() can swap the button
    // without touching the other rows.
    m_submitSlot = new QWidget(this);
    auto* slot = new QVBoxLayout(m_submitSlot);
    slot->setContentsMargins(0, 8, 0, 0);
    column->addWidget(m_submitSlot, 0, Qt::AlignHCenter);
    buildSubmit(fields.submitEnabled().value());
    fields.submitEnabled().listen(this, [this](const bool& enabled) { buildSubmit(enabled); });
}

// Replaces the button instead of changing it. The old one is hidden at once but deleted later,
// because a press can lead here through submit() and clearComplaint() while that button's own
// handler is still running.
void GroupPCComplaintDialog::buildSubmit(bool enabled)
{
    if (m_submit) {
        m_submit->hide();
        m_submit->deleteLater();
    }
    MyButtonOptions options;
    options.width = 222;
    options.height = 42;
    options.enabled = enabled;
    QPointer<GroupPCComplaintDialog> self(this);
    m_submit = new MyButton(
        [self] {
            if (self) {
                framework::startTask(self->submit(), QStringLiteral("complaint"));
            }
        },
        text("submit"), options, m_submitSlot);
    m_submit->setObjectName(QStringLiteral("complaintSubmit"));
    m_submitSlot->layout()->addWidget(m_submit);
}

QCoro::Task<> GroupPCComplaintDialog::submit()
{
    // A second press while the first submission is awaited ends here, so one complaint is not
    // handed on twice.
    if (m_submitting) {
        co_return;
    }
    m_submitting = true;
    // The dialog can be closed during the await; self is checked before any member is touched
    // again.
    QPointer<GroupPCComplaintDialog> self(this);
    const bool accepted = co_await groupComplaintFields().submitComplaint();
    if (!self) {
        co_return;
    }
    m_submitting = false;
    if (!accepted) {
        co_return; // the fields stay for another try
    }
    showToastTextCenter(text("done"));
    groupComplaintFields().clearComplaint();
    m_description->clear();
    if (m_close) {
        // Closing may destroy the dialog and m_close with it, so a local copy keeps the running
        // function alive.
        const auto close = m_close;
        close();
    }
}

void GroupPCComplaintDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(rect(), 12, 12);
}

// Answers 0 when there is no overlay host. The close function is set after showOverlay because it
// needs the id, and it holds the host weakly in case the host goes first.
OverlayHost::Id GroupPCComplaintDialog::show()
{
    OverlayHost* host = OverlayHost::current();
    if (!host) {
        return 0;
    }
    auto* dialog = new GroupPCComplaintDialog;
    OverlayOptions options;
    options.clickMaskDismiss = false;
    const OverlayHost::Id id = host->showOverlay(dialog, std::move(options));
    QPointer<OverlayHost> guard(host);
    dialog->setClose([guard, id] {
        if (guard) {
            guard->dismissId(id);
        }
    });
    return id;
}

} // namespace app
