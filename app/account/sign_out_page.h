#pragma once

#include "app/account/account_form_parts.h"
#include "app/account/sign_out_controller.h"
#include "app/ui_kit/overlay_host.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace app {

class AreaSelectView;

// "/signOutPage": the title bar with the language button, the banner, the warning, the account box of the
// stored account's kind, the code box and the delete button, drawn again (keeping the focused field) when
// an observable of the controller changes.
class ZavezozorSignOutView final : public QWidget {
    Q_OBJECT
public:
    explicit ZavezozorSignOutView(QWidget* parent = nullptr);

    [[nodiscard]] SignOutController* controller() const { return m_controller; }
    [[nodiscard]] QWidget* part(const QString& name) const;
    // The delete button's press: the confirmation dialog, whose confirm cancels the account.
    void onDeleteTap();
    // The area list in a large dialog; a chosen entry sets the area code. Answers the list shown.
    AreaSelectView* pcSelectArea();
    void changeLocal();
    [[nodiscard]] OverlayHost::Id confirmationDialog() const { return m_dialog; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void buildForm(QWidget* form, QVBoxLayout* column);

    QPointer<SignOutController> m_controller;
    RebuiltForm* m_form = nullptr;
    OverlayHost::Id m_dialog = 0;
};

} // namespace app
