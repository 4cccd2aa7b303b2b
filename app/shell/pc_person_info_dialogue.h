#pragma once

#include "app/service/records/contact_records.h"

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace app {

// The profile card of a contact: nickname, IM number, the 80 by 80 avatar and the remark row. The main
// page shows it for the signed-in user.
class PcPersonInfoDialogue final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 448;

    PcPersonInfoDialogue(const FriendList& record, bool fromMainPage, QWidget* parent = nullptr);

    [[nodiscard]] QLabel* nickName() const { return m_nickName; }
    [[nodiscard]] QLabel* imNumber() const { return m_imNumber; }
    [[nodiscard]] QLineEdit* remark() const { return m_remark; }

private:
    QLabel* m_nickName = nullptr;
    QLabel* m_imNumber = nullptr;
    QLineEdit* m_remark = nullptr;
};

} // namespace app
