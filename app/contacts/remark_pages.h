#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace app {

class ChangeRemarkController;
class EditMarkController;
class IMTextFormField;

// "/change-remark": the title bar's "ok" saves the remark typed in the one input box.
class ZavezozorChangeRemarkView final : public QWidget {
    Q_OBJECT
public:
    explicit ZavezozorChangeRemarkView(ChangeRemarkController& controller, QWidget* parent = nullptr);
    [[nodiscard]] QWidget* okAction() const { return m_ok; }
    [[nodiscard]] QLineEdit* field() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPointer<ChangeRemarkController> m_controller;
    QWidget* m_ok = nullptr;
    IMTextFormField* m_field = nullptr;
};

// "/edit-mark": the mark field of at most 20 characters and its "OK", faint while the field is empty.
class EditMarkView final : public QWidget {
    Q_OBJECT
public:
    explicit EditMarkView(EditMarkController& controller, QWidget* parent = nullptr);
    [[nodiscard]] QPushButton* okButton() const { return m_ok; }
    [[nodiscard]] QLineEdit* field() const { return m_field; }
    [[nodiscard]] QWidget* clearButton() const { return m_clear; }

private:
    void showState();

    QPointer<EditMarkController> m_controller;
    QPushButton* m_ok = nullptr;
    QLineEdit* m_field = nullptr;
    QWidget* m_clear = nullptr;
};

} // namespace app
