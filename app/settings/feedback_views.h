#pragma once

#include "app/ui_kit/common_button.h"

#include <QPointer>
#include <QWidget>

class QPlainTextEdit;
class QVBoxLayout;

namespace app {

class FeedbackController;

// "/user-feedback": the description (156 pixels high, at most 1000 characters) and "submit".
class ZavezozorFeedbackView final : public QWidget {
    Q_OBJECT
public:
    explicit ZavezozorFeedbackView(QWidget* parent = nullptr);
    [[nodiscard]] QPlainTextEdit* field() const { return m_field; }
    [[nodiscard]] CommonButton* submitButton() const { return m_submit; }

protected:
    // A press beside the field takes the keyboard away from it.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void buildSubmit();

    QPointer<FeedbackController> m_controller;
    QPlainTextEdit* m_field = nullptr;
    QVBoxLayout* m_submitSlot = nullptr;
    QPointer<CommonButton> m_submit;
};

// Pane 6 of the desktop settings frame: the caption, the description (100 pixels high) and "complete".
class PCFeedbackView final : public QWidget {
    Q_OBJECT
public:
    explicit PCFeedbackView(QWidget* parent = nullptr);
    [[nodiscard]] QPlainTextEdit* field() const { return m_field; }
    [[nodiscard]] CommonButton* completeButton() const { return m_complete; }

private:
    void buildComplete();

    QPointer<FeedbackController> m_controller;
    QPlainTextEdit* m_field = nullptr;
    QVBoxLayout* m_completeSlot = nullptr;
    QPointer<CommonButton> m_complete;
};

} // namespace app
