#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace app {

class AuditFriendController;
class NewCommonInfo;

// "/audit-friend", the newer layout's review of a friend request: the applicant's card, the remark to
// give him (at most 20 characters), his verification text, and "refused" and "agree" at the bottom. A tap
// beside the inputs takes the focus away.
class BrAuditFriendView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRemarkLength = 20;
    static constexpr int kDescLength = 200;

    explicit BrAuditFriendView(AuditFriendController& controller, QWidget* parent = nullptr);

    [[nodiscard]] NewCommonInfo* card() const { return m_card; }
    [[nodiscard]] QLineEdit* remarkField() const { return m_remark; }
    [[nodiscard]] QWidget* clearButton() const { return m_clear; }
    [[nodiscard]] QPlainTextEdit* descField() const { return m_desc; }
    [[nodiscard]] QWidget* refuseButton() const { return m_refuse; }
    [[nodiscard]] QWidget* agreeButton() const { return m_agree; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void rebuild();
    void decide(int status);

    QPointer<AuditFriendController> m_controller;
    QWidget* m_body = nullptr;
    NewCommonInfo* m_card = nullptr;
    QLineEdit* m_remark = nullptr;
    QWidget* m_clear = nullptr;
    QPlainTextEdit* m_desc = nullptr;
    QWidget* m_refuse = nullptr;
    QWidget* m_agree = nullptr;
};

} // namespace app
