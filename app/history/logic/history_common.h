#pragma once

#include "framework/rx.h"

#include <QString>

#include <functional>

namespace app {

// A yes/no question of a history list. The controllers never show a dialog themselves: they hand this
// request to the alert callback their view gave them, and the view shows it and runs the chosen action.
struct ShowCupertinoDialogTwoActionsHMEvent {
    QString title;
    std::function<void()> onCancel;
    std::function<void()> onSure;
};

// The view's function that shows a request as a two-button dialog.
using HistoryAlert = std::function<void(const ShowCupertinoDialogTwoActionsHMEvent& request)>;

// The question every history deletion asks.
inline const QString kHistoryDeleteQuestion = QStringLiteral("确定删除吗?");

// The floating context menu of a history list's rows: the rows open it, every action closes it first.
struct HistoryMenuHandle {
    framework::Rx<bool> isOpen{false};
    // Hides the menu on screen; the view that opened it sets it.
    std::function<void()> hide;

    void close() {
        isOpen.setValue(false);
        if (hide) {
            hide();
        }
    }
};

} // namespace app
