#pragma once

#include "app/ui_kit/overlay_host.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QPlainTextEdit;

namespace app {

class CommonSettingsItem;
class MyButton;

// The complaint fields of the desktop group panel, as the complaint dialog uses them: the reasons (as
// translation keys, in order), the ticked reason numbers ("1" to "6"), the description and whether
// submitting is enabled. submitComplaint hands the fields on and answers whether the complaint was
// accepted; only then does the dialog say "done".
class GroupComplaintFields {
public:
    virtual ~GroupComplaintFields() = default;
    [[nodiscard]] virtual QStringList reasons() const = 0;
    virtual void onItemChecked(const QString& number, bool checked) = 0;
    [[nodiscard]] virtual QStringList selectedReasons() const = 0;
    virtual framework::Rx<QString>& description() = 0;
    virtual framework::Rx<bool>& submitEnabled() = 0;
    // Empties the ticked reasons and the description.
    virtual void clearComplaint() = 0;
    virtual QCoro::Task<bool> submitComplaint() = 0;
};

// Keeps the fields until the group panel provides its own: its submit sends nothing and says so.
class StandInComplaintFields final : public GroupComplaintFields {
public:
    [[nodiscard]] QStringList reasons() const override;
    void onItemChecked(const QString& number, bool checked) override;
    [[nodiscard]] QStringList selectedReasons() const override { return m_selected; }
    framework::Rx<QString>& description() override { return m_description; }
    framework::Rx<bool>& submitEnabled() override { return m_enabled; }
    void clearComplaint() override;
    QCoro::Task<bool> submitComplaint() override;

private:
    QStringList m_selected;
    framework::Rx<QString> m_description{QString()};
    framework::Rx<bool> m_enabled{false};
};

// The fields the dialog works on: the installed ones, else a process-wide stand-in.
GroupComplaintFields& groupComplaintFields();
// The group panel installs its own fields (null restores the stand-in); the caller keeps ownership.
void setGroupComplaintFields(GroupComplaintFields* fields);

// The account complaint dialog: title, tip, one ticking row per reason, the description (at most 400
// characters, up to 5 lines) and "submit", shown enabled while a reason is ticked; a press acts in both
// looks. A tap outside does not close it.
class GroupPCComplaintDialog final : public QWidget {
    Q_OBJECT
public:
    explicit GroupPCComplaintDialog(QWidget* parent = nullptr);
    static constexpr int kDescriptionLimit = 400;

    [[nodiscard]] QList<CommonSettingsItem*> reasonRows() const { return m_rows; }
    [[nodiscard]] QPlainTextEdit* descriptionInput() const { return m_description; }
    [[nodiscard]] MyButton* submitButton() const { return m_submit; }
    void setClose(std::function<void()> close) { m_close = std::move(close); }
    QCoro::Task<> submit();

    static OverlayHost::Id show();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildSubmit(bool enabled);

    QList<CommonSettingsItem*> m_rows;
    QPlainTextEdit* m_description = nullptr;
    MyButton* m_submit = nullptr;
    QWidget* m_submitSlot = nullptr;
    std::function<void()> m_close;
    bool m_submitting = false;
};

} // namespace app
