#pragma once

#include "app/account/scanlogin_controller.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace app {

// The code with its veil: the QR code of the text, 200 px, covered by a white veil with a spinning ring
// until the temporary login has arrived. A click on the veil asks for a new code.
class ScanLoginCode final : public QWidget {
    Q_OBJECT
public:
    explicit ScanLoginCode(QWidget* parent = nullptr);
    void setCode(const QString& text, bool ready);
    [[nodiscard]] bool veiled() const { return !m_ready; }
    [[nodiscard]] QImage codeImage() const { return m_code; }

signals:
    void veilClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QImage m_code;
    bool m_ready = false;
    int m_angle = 0;
    int m_timer = 0;
};

// The page of "/scanlogin": the code layout, the remembered-account layout and the confirmation layout,
// chosen from its controller's observables. It makes its own ScanloginController (replacing a registered
// one); a close of the main window while it shows ends the program.
class ScanLoginView final : public QWidget {
    Q_OBJECT
public:
    enum class Layout { code, rememberedAccount, confirmation };

    explicit ScanLoginView(QWidget* parent = nullptr);
    ~ScanLoginView() override;

    [[nodiscard]] ScanloginController* controller() const { return m_controller; }
    [[nodiscard]] Layout layout() const { return m_layout; }
    [[nodiscard]] ScanLoginCode* code() const { return m_code; }
    [[nodiscard]] QString stateLine() const;
    [[nodiscard]] QString hintLine() const;
    // The avatar shown now (the confirmation or remembered-account layout's).
    [[nodiscard]] QString shownAvatar() const { return m_shownAvatar; }
    [[nodiscard]] QWidget* cancelButton() const { return m_cancel; }
    [[nodiscard]] QWidget* loginButton() const { return m_login; }
    [[nodiscard]] QWidget* switchButton() const { return m_switch; }
    [[nodiscard]] QWidget* welcomeBlock() const { return m_welcome; }

    // The main window's minimum while the page shows, and the shell's own for every other page.
    static constexpr QSize kPageMinimum{350, 600};
    static constexpr QSize kShellMinimum{830, 556};

private:
    void refresh();
    void onWindowEvent(const QString& name);
    void placeAvatar(QVBoxLayout* slot, QWidget*& current, const QString& url);

    QPointer<ScanloginController> m_controller;
    Layout m_layout = Layout::code;
    QStackedWidget* m_stack = nullptr;
    ScanLoginCode* m_code = nullptr;
    QVBoxLayout* m_confirmAvatarSlot = nullptr;
    QVBoxLayout* m_rememberedAvatarSlot = nullptr;
    QWidget* m_confirmAvatar = nullptr;
    QWidget* m_rememberedAvatar = nullptr;
    QString m_shownAvatar;
    QLabel* m_state = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_nickname = nullptr;
    QWidget* m_cancel = nullptr;
    QWidget* m_login = nullptr;
    QWidget* m_switch = nullptr;
    QWidget* m_welcome = nullptr;
};

// The round avatar of the QR pages: a web address shows the cached network picture, anything else the
// default avatar.
[[nodiscard]] QWidget* scanLoginAvatar(const QString& url, int side, QWidget* parent = nullptr);

} // namespace app
