#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QStackedLayout;
class QVBoxLayout;

namespace app {

class CommonButton;
class ContactsDeatilsController;
class ImageLoad;

// The grey ground of the desktop panels.
inline constexpr QRgb kPcPanelGround = 0xFFF5F5F8;

// The white rounded one-line input of the desktop panels.
QLineEdit* pcBoxField(const QString& value, const QString& hint, bool readOnly, QWidget* parent);

// The desktop panels' confirmation before following a service account: "attention" runs follow (the dialog
// closes first); a click outside does not close it.
void showFollowConfirmation(const QString& title, std::function<void()> follow);

// The contact summary card at the top of the desktop panels: a white rounded card with a round 52-pixel
// avatar, the name (16, medium, dark grey) and a second line (12, medium, half black) only when it is not
// empty.
class PcCommonInfo final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRadius = 10;
    static constexpr int kSideInset = 44;
    static constexpr int kTopInset = 18;
    static constexpr int kAvatarSide = 52;
    static constexpr QRgb kNameColor = 0xFF333333;

    PcCommonInfo(const QString& avatar, const QString& name, const QString& remark,
                 QWidget* parent = nullptr);
    [[nodiscard]] QLabel* nameLabel() const { return m_name; }
    // Null without a second line.
    [[nodiscard]] QLabel* secondLine() const { return m_second; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_name = nullptr;
    QLabel* m_second = nullptr;
};

// The detail panel of the desktop contacts pane: a service account's panel while the details controller
// shows one, else the contact's panel; drawn again whenever the controller's refresh flag flips. Made on
// its own (the pane puts it in its right column), it finds the details controller or registers one.
class PcContactsDetailsView final : public QWidget {
    Q_OBJECT
public:
    explicit PcContactsDetailsView(QWidget* parent = nullptr);

    [[nodiscard]] bool showsService() const;
    // The parts of the panel drawn last (null when the other panel shows).
    [[nodiscard]] QWidget* serviceButton() const { return m_serviceButton; }
    [[nodiscard]] QLabel* serviceNumber() const { return m_serviceNumber; }
    [[nodiscard]] PcCommonInfo* card() const { return m_card; }
    [[nodiscard]] QLineEdit* remarkField() const { return m_remark; }
    [[nodiscard]] QLineEdit* imField() const { return m_im; }
    [[nodiscard]] QWidget* deleteButton() const { return m_delete; }
    [[nodiscard]] QWidget* sendButton() const { return m_send; }

    // The follow confirmation of a service account.
    void showAttentionDialog(const QString& title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void buildService(QVBoxLayout* column);
    void buildContact(QVBoxLayout* column);

    QPointer<ContactsDeatilsController> m_controller;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_serviceButton = nullptr;
    QLabel* m_serviceNumber = nullptr;
    PcCommonInfo* m_card = nullptr;
    QLineEdit* m_remark = nullptr;
    QLineEdit* m_im = nullptr;
    QWidget* m_delete = nullptr;
    QWidget* m_send = nullptr;
};

} // namespace app
