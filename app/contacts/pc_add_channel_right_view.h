#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QVBoxLayout;

namespace app {

class AddChannelController;
class PcCommonInfo;

// The add-friend result of the desktop contacts pane: for a person the card, the verification text, the
// remark, the number and "add_contacts"; for a service account its follow or chat button. Drawn again
// whenever the found record changes.
class PcAddChannelRightView final : public QWidget {
    Q_OBJECT
public:
    explicit PcAddChannelRightView(QWidget* parent = nullptr);

    [[nodiscard]] bool showsService() const { return m_serviceButton != nullptr; }
    [[nodiscard]] PcCommonInfo* card() const { return m_card; }
    [[nodiscard]] QLineEdit* requestField() const { return m_request; }
    [[nodiscard]] QLineEdit* remarkField() const { return m_remark; }
    [[nodiscard]] QLineEdit* imField() const { return m_im; }
    [[nodiscard]] QWidget* addButton() const { return m_add; }
    [[nodiscard]] QWidget* serviceButton() const { return m_serviceButton; }

    QWidget* serviceDetailWidget();
    void showAttentionDialog(const QString& title);

private:
    void rebuild();

    QPointer<AddChannelController> m_controller;
    QVBoxLayout* m_column = nullptr;
    PcCommonInfo* m_card = nullptr;
    QLineEdit* m_request = nullptr;
    QLineEdit* m_remark = nullptr;
    QLineEdit* m_im = nullptr;
    QWidget* m_add = nullptr;
    QWidget* m_serviceButton = nullptr;
};

} // namespace app
