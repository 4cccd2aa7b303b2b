#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace app {

class BaseController;

// The look the app-lock pages share.
inline constexpr QRgb kLockErrorRed = 0xFFFA5151;
inline constexpr QRgb kLockAccent = 0xFF6715FF;

// A page of the app lock: the violet band with the title bar (white back arrow and title) over a white
// panel with rounded upper corners; content goes into panelLayout().
class LockPageFrame : public QWidget {
    Q_OBJECT
public:
    LockPageFrame(const QString& title, QWidget* parent = nullptr);
    [[nodiscard]] QVBoxLayout* panelLayout() const { return m_panelLayout; }
    [[nodiscard]] QWidget* panel() const { return m_panel; }
    [[nodiscard]] QWidget* appBar() const { return m_appBar; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_appBar = nullptr;
    QWidget* m_panel = nullptr;
    QVBoxLayout* m_panelLayout = nullptr;
};

// The lock picture of the pages ("ic_lock_background"), centred.
QLabel* lockPicture(const QString& asset, QSize size, QWidget* parent);

// Shows the loading box over the window while the controller's page state is LOADING.
void followLoading(QWidget* page, const BaseController& controller);

} // namespace app
