/*
 * Holds the widgets of the account complaint page and hands them out through const accessors: one
 * row per reason, the free-text field and the submit control.
 */
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QPlainTextEdit;

namespace app {

class AccountComplaintController;
class CommonSettingsItem;

// "/user-account-complaint": the reasons to tick, the free text and "submit", always enabled.
class AccountComplaintView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTextLines = 8;

    explicit AccountComplaintView(AccountComplaintController& controller, QWidget* parent = nullptr);

    [[nodiscard]] const QList<CommonSettingsItem*>& reasonRows() const { return m_rows; }
    [[nodiscard]] QPlainTextEdit* descriptionField() const { return m_description; }
    [[nodiscard]] QWidget* submitButton() const { return m_submit; }

private:
    // A QPointer turns null when the controller is destroyed first, so it has to be tested before
    // each use.
    QPointer<AccountComplaintController> m_controller;
    QList<CommonSettingsItem*> m_rows;
    QPlainTextEdit* m_description = nullptr;
    QWidget* m_submit = nullptr;
};

} // namespace app
