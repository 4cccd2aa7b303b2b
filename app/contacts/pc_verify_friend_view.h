#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QVBoxLayout;

namespace app {

class AuditFriendController;
class PcCommonInfo;

// The request review of the desktop contacts pane: the applicant's card, the remark to give him, his
// number, and the accept and refuse buttons until the decision is made, then the decision greyed out.
// Drawn again whenever the review controller's refresh flag flips or its decision changes.
class PcVerifyFriendView final : public QWidget {
    Q_OBJECT
public:
    explicit PcVerifyFriendView(QWidget* parent = nullptr);

    [[nodiscard]] PcCommonInfo* card() const { return m_card; }
    [[nodiscard]] QLineEdit* remarkField() const { return m_remark; }
    [[nodiscard]] QLineEdit* imField() const { return m_im; }
    // Null once decided.
    [[nodiscard]] QWidget* acceptButton() const { return m_accept; }
    [[nodiscard]] QWidget* refuseButton() const { return m_refuse; }
    // Null until decided.
    [[nodiscard]] QWidget* decidedButton() const { return m_decided; }

    void accept();
    void refuse();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();

    QPointer<AuditFriendController> m_controller;
    QVBoxLayout* m_column = nullptr;
    PcCommonInfo* m_card = nullptr;
    QLineEdit* m_remark = nullptr;
    QLineEdit* m_im = nullptr;
    QWidget* m_accept = nullptr;
    QWidget* m_refuse = nullptr;
    QWidget* m_decided = nullptr;
};

} // namespace app
