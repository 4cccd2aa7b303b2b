#pragma once

#include "app/ui_kit/common_button.h"
#include "app/ui_kit/pc_common_form_field.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QLabel;
class QVBoxLayout;

namespace app {

class ChangePwdController;

// Pane 2 of the desktop settings frame: the old password, the new one and the new one again, each field
// hidden until its own eye is opened, the error text of the last failed check in red, and "complete". The
// checks and the request are ChangePwdController's. The form is made when the pane first shows.
class PCChangePwdView final : public QWidget {
    Q_OBJECT
public:
    explicit PCChangePwdView(QWidget* parent = nullptr);

    // The fields top to bottom: old, new, repeat (none before the pane first showed).
    [[nodiscard]] PCCommonFormField* field(int index) const { return m_fields.at(static_cast<std::size_t>(index)); }
    [[nodiscard]] QLabel* errorLabel() const { return m_error; }
    [[nodiscard]] CommonButton* completeButton() const { return m_complete; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    void buildField(int index);
    void buildComplete();

    QPointer<ChangePwdController> m_controller;
    QVBoxLayout* m_column = nullptr;
    std::array<QVBoxLayout*, 3> m_slots{};
    std::array<QPointer<PCCommonFormField>, 3> m_fields{};
    QLabel* m_error = nullptr;
    QVBoxLayout* m_completeSlot = nullptr;
    QPointer<CommonButton> m_complete;
};

} // namespace app
