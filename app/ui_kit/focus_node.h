#pragma once

#include "framework/rx.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace app {

// The keyboard focus of one input, as the controllers see it: whether the field bound to it holds the focus,
// and a way to take the focus away without knowing the field. Several fields may be bound in turn; the
// node follows the one bound last.
class FocusNode final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    framework::Rx<bool> hasFocus{false};

    // Follows the focus of field from now on (the field's earlier node lets go of it).
    void bind(QWidget* field);
    [[nodiscard]] QWidget* field() const { return m_field; }
    // Takes the focus away from the bound field.
    void unfocus();
    void requestFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_field;
};

} // namespace app
