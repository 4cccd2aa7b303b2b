#pragma once

#include "app/ui_kit/overlay_host.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class ThrottleButton;

using VoidCallback = std::function<void()>;

// The optional settings of showCustomAlertDialog.
struct CustomAlertOptions {
    std::optional<QString> title;
    // Only when given is a second button shown.
    std::optional<QString> button2Text;
    QColor button1Color = Qt::black;
    QColor button2Color = QColor(0xFA, 0x51, 0x51);
    // A button with a callback only runs it (the callback closes the box when it should); a button without
    // one closes the box.
    VoidCallback button1OnPressed;
    VoidCallback button2OnPressed;
};

// The two-button alert as a modal dialog route that only its buttons (or a back) close. Button texts and
// content are shown as given, as plain text. Answers the dialog's id in the overlay host (0 without a window).
OverlayHost::Id showCustomAlertDialog(const QString& button1Text, const QString& content,
                                      CustomAlertOptions options = {});

// The service-stopped notice, centred, with mask clicks ignored. Its one control, "known", runs onKnown
// and then closes the notice; it is throttled like every ThrottleButton.
OverlayHost::Id showStopServiceAlertDialog(VoidCallback onKnown, const QString& timeWindow);

// The optional settings of ZavezozorCommonDialog::show.
struct CommonDialogOptions {
    std::optional<QString> cancel;  // default: "cancel", translated
    std::optional<QString> conform; // default: "add_group_sure", translated
    bool isShowCancelBtn = true;
    VoidCallback onCancel;
    VoidCallback onSure;
};

// The confirm box of the newer layout: a mask click closes it without callbacks; either button closes it
// first and then runs its callback.
class ZavezozorCommonDialog {
public:
    static OverlayHost::Id show(const QString& content, CommonDialogOptions options = {});
    // The fixed delete confirmation "确定删除吗?" (a caption shown as it stands in every language) with
    // "cancel" and "add_group_sure". Only its buttons close it: each closes the topmost overlay dialog and
    // then runs its callback.
    static OverlayHost::Id show(VoidCallback onCancel, VoidCallback onSure);
};

// The optional settings of showMyPopUp.
struct MyPopUpOptions {
    // Despite their names, the fills of the buttons, whose labels are always white: the OK button's, and
    // the single button's of a one-action pop-up (0xFF6715FF when absent). The cancel button stays grey.
    std::optional<QColor> colorTextOk;
    std::optional<QColor> colorTextCancel;
    // Runs on the cancel button instead of closing the pop-up.
    VoidCallback functionCancel;
    bool isOneAction = false;
    VoidCallback onDismiss;
};

// The confirm pop-up with stacked full-width buttons; returns at once without waiting for the user. The
// OK button only runs onOk (which closes the pop-up when it should); the cancel button runs
// functionCancel, or closes the pop-up when there is none. A title of "" shows no title line.
OverlayHost::Id showMyPopUp(const QString& okText, const QString& cancelText, const QString& title,
                            const QString& content, VoidCallback onOk, MyPopUpOptions options = {});

// The views of the boxes (object names of their parts are stable for tests and styling).
class CustomAlertBox : public QWidget {
    Q_OBJECT
public:
    CustomAlertBox(QString button1Text, QString content, CustomAlertOptions options, QWidget* parent = nullptr);

    // What a button without its own callback does; the box's dialog route closes by default.
    void setBack(VoidCallback back) { m_back = std::move(back); }
    [[nodiscard]] QWidget* button1() const { return m_button1; }
    [[nodiscard]] QWidget* button2() const { return m_button2; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void press(const VoidCallback& callback);

    CustomAlertOptions m_options;
    VoidCallback m_back;
    QWidget* m_button1 = nullptr;
    QWidget* m_button2 = nullptr;
};

class StopServiceNotice : public QWidget {
    Q_OBJECT
public:
    StopServiceNotice(VoidCallback onKnown, const QString& timeWindow, QWidget* parent = nullptr);

    void setClose(VoidCallback close) { m_close = std::move(close); }
    [[nodiscard]] ThrottleButton* knownButton() const { return m_known; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VoidCallback m_onKnown;
    VoidCallback m_close;
    ThrottleButton* m_known = nullptr;
};

class CommonConfirmBox : public QWidget {
    Q_OBJECT
public:
    CommonConfirmBox(const QString& content, CommonDialogOptions options, QWidget* parent = nullptr);

    void setClose(VoidCallback close) { m_close = std::move(close); }
    [[nodiscard]] ThrottleButton* cancelButton() const { return m_cancel; }
    [[nodiscard]] ThrottleButton* confirmButton() const { return m_confirm; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void closeThen(const VoidCallback& callback);

    CommonDialogOptions m_options;
    VoidCallback m_close;
    ThrottleButton* m_cancel = nullptr;
    ThrottleButton* m_confirm = nullptr;
};

class MyButton;

class MyPopUpBox : public QWidget {
    Q_OBJECT
public:
    MyPopUpBox(const QString& okText, const QString& cancelText, const QString& title, const QString& content,
               VoidCallback onOk, const MyPopUpOptions& options, int windowWidth, QWidget* parent = nullptr);

    void setClose(VoidCallback close) { m_close = std::move(close); }
    [[nodiscard]] MyButton* okButton() const { return m_ok; }
    [[nodiscard]] MyButton* cancelButton() const { return m_cancel; }
    [[nodiscard]] bool hasTitle() const { return m_hasTitle; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VoidCallback m_close;
    MyButton* m_ok = nullptr;
    MyButton* m_cancel = nullptr;
    bool m_hasTitle = false;
};

} // namespace app
