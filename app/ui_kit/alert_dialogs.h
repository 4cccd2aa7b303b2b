#pragma once

#include "app/ui_kit/overlay_host.h"

#include <QCoroTask>
#include <QColor>
#include <QFont>
#include <QList>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class ThrottleButton;

// Shows child centred as a modal dialog route (the platform's barrier colour) that slides in from a tenth
// of its own height above its place while it fades in, over 250 ms. barrierDismissible lets a press on the
// barrier close it. Answers the dialog's id (0 without a window); overlayClosed(id) completes when it goes.
OverlayHost::Id showPCLargeDialog(QWidget* child, bool barrierDismissible = true);
inline constexpr int kLargeDialogTransitionMs = 250;

// Completes once the overlay or dialog id has closed (at once when it is not open).
QCoro::Task<> overlayClosed(OverlayHost::Id id);

struct PcAlterDialogOptions {
    std::optional<qreal> maxHeight;
    std::optional<QString> msg;
    std::optional<QString> sureBtnText; // "sure", translated, unless given
};

// The desktop confirmation: a white card (at most 453.33 wide, 146.67 to maxHeight or 333.33 high) with the
// title, the optional message and the buttons "cancel" and the confirm text. It never closes itself: the
// callbacks do.
class PCCommonAlterDialog final : public QWidget {
    Q_OBJECT
public:
    PCCommonAlterDialog(QString title, std::function<void()> onCancel, std::function<void()> onSure,
                        PcAlterDialogOptions options = {}, QWidget* parent = nullptr);
    [[nodiscard]] QWidget* cancelButton() const { return m_cancel; }
    [[nodiscard]] QWidget* sureButton() const { return m_sure; }
    [[nodiscard]] QWidget* titleLabel() const { return m_title; }
    [[nodiscard]] QWidget* messageLabel() const { return m_message; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_cancel = nullptr;
    QWidget* m_sure = nullptr;
    QWidget* m_title = nullptr;
    QWidget* m_message = nullptr;
};

// Shows a PCCommonAlterDialog through showPCLargeDialog that a barrier press does not close.
OverlayHost::Id showPcAlterDialog(const QString& title, std::function<void()> onCancel, std::function<void()> onSure,
                                  PcAlterDialogOptions options = {});

// The newer layout's one-button notice (299 by 191): its button (throttled) closes the topmost overlay
// dialog.
class ZavezozorAlterDialog final : public QWidget {
    Q_OBJECT
public:
    ZavezozorAlterDialog(QString message, QString buttonText, QWidget* parent = nullptr);
    [[nodiscard]] ThrottleButton* button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThrottleButton* m_button = nullptr;
};

// One entry of the bottom action sheet.
struct BottomActionData {
    QString title;
    std::function<void()> action;
};

// The bottom action sheet: one row per action, a band, then "cancel"; a row closes the topmost overlay
// dialog and then runs its action. At most 9/16 of the window high, scrolling when longer.
class IMBottomSheetDialog final : public QWidget {
    Q_OBJECT
public:
    explicit IMBottomSheetDialog(QList<BottomActionData> actions, int windowHeight, QWidget* parent = nullptr);
    // Shows the sheet at the bottom of the window; answers its id (0 without a window).
    static OverlayHost::Id normal(QList<BottomActionData> actions);

    [[nodiscard]] QList<ThrottleButton*> rows() const { return m_rows; }
    [[nodiscard]] ThrottleButton* cancelButton() const { return m_cancel; }
    // How many lines separate the rows (one fewer than the rows).
    [[nodiscard]] int separatorCount() const { return m_separators; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<ThrottleButton*> m_rows;
    ThrottleButton* m_cancel = nullptr;
    int m_separators = 0;
};

// The newer single-choice row: 295 wide, the title (black when selected, else the secondary text colour),
// and the image "checked" only when selected, in a hover button.
class ZavezozorCommonSingleChooseItem final : public QWidget {
    Q_OBJECT
public:
    ZavezozorCommonSingleChooseItem(std::function<void()> onTap, QString title, bool selected, qreal height,
                                    std::optional<QMargins> padding = std::nullopt,
                                    std::optional<QFont> textStyle = std::nullopt, QWidget* parent = nullptr);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] QColor titleColor() const;

private:
    bool m_selected;
};

} // namespace app
