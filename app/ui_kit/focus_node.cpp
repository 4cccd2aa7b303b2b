/*
 * Mirrors the keyboard focus of one widget in the observable hasFocus. bind() installs the node as
 * an event filter on the field, and the filter turns its focus events into values. unfocus() and
 * requestFocus() act on the bound field.
 */
#include "app/ui_kit/focus_node.h"

#include <QEvent>
#include <QFocusEvent>
#include <QVariant>
#include <QWidget>

namespace app {

namespace {
constexpr char kNodeProperty[] = "murvelFocusNode";
}

void FocusNode::bind(QWidget* field) {
    if (m_field == field) {
        return;
    }
    if (m_field) {
        m_field->removeEventFilter(this);
    }
    m_field = field;
    if (!field) {
        hasFocus.setValue(false);
        return;
    }
    if (auto* earlier = qobject_cast<FocusNode*>(field->property(kNodeProperty).value<QObject*>());
        earlier && earlier != this) {
        earlier->bind(nullptr);
    }
    field->setProperty(kNodeProperty, QVariant::fromValue<QObject*>(this));
    field->installEventFilter(this);
    // Takes the present state, since a field that already has the focus sends no FocusIn for the
    // filter to see.
    hasFocus.setValue(field->hasFocus());
}

void FocusNode::unfocus() {
    if (m_field && m_field->hasFocus()) {
        m_field->clearFocus();
    }
    // Needed even when clearFocus() was skipped: after a window switch or a popup the filter
    // leaves the value true although the field's hasFocus() is false.
    hasFocus.setValue(false);
}

void FocusNode::requestFocus() {
    if (m_field) {
        m_field->setFocus(Qt::OtherFocusReason);
    }
}

bool FocusNode::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field) {
        if (event->type() == QEvent::FocusIn) {
            hasFocus.setValue(true);
        } else if (event->type() == QEvent::FocusOut) {
            // Another window or a menu taking the keyboard for a while leaves the field focused for the user:
            // Qt gives the focus back when the window is active again.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                hasFocus.setValue(false);
            }
        }
    }
    // The base returns false, so the field still handles the event.
    return QObject::eventFilter(watched, event);
}

} // namespace app
