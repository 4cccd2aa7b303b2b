#pragma once

#include "app/contacts/contacts_details_controller.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace app {

class CommonSettingsItem;
class ImAppBar;
class NewCommonInfo;

// "/contacts-deatils": the newer layout's page of one contact over the shared details controller: the
// header card, the remark row, the friend request while the contact is no friend, and the send and add
// buttons as the controller's predicates say. Drawn again whenever the refresh flag flips.
class BrContactsDetailView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRequestLimit = 200;
    static constexpr int kRequestLines = 3;

    explicit BrContactsDetailView(QWidget* parent = nullptr);

    [[nodiscard]] ImAppBar* appBar() const { return m_bar; }
    [[nodiscard]] QWidget* moreAction() const { return m_more; }
    [[nodiscard]] NewCommonInfo* header() const { return m_header; }
    [[nodiscard]] CommonSettingsItem* remarkRow() const { return m_remarkRow; }
    // Null while the contact is a friend or the user himself.
    [[nodiscard]] QPlainTextEdit* requestField() const { return m_request; }
    [[nodiscard]] QWidget* sendButton() const { return m_send; }
    [[nodiscard]] QWidget* addButton() const { return m_add; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void rebuild();

    QPointer<ContactsDeatilsController> m_controller;
    QVBoxLayout* m_page = nullptr;
    QVBoxLayout* m_content = nullptr;
    QVBoxLayout* m_buttons = nullptr;
    ImAppBar* m_bar = nullptr;
    QWidget* m_more = nullptr;
    NewCommonInfo* m_header = nullptr;
    CommonSettingsItem* m_remarkRow = nullptr;
    QPlainTextEdit* m_request = nullptr;
    QWidget* m_send = nullptr;
    QWidget* m_add = nullptr;
};

// "/contacts-details-setting": the remark and complaint rows, and for a friend the block switch and the delete
// row.
class ContactsDetailSettingView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBlockRowHeight = 36;
    static constexpr QRgb kBlockIconColor = 0xFFFF9800;
    static constexpr QRgb kBlockConfirmColor = 0xFF6715FF;

    explicit ContactsDetailSettingView(QWidget* parent = nullptr);

    // The block's confirmation: the bottom pop-up whose "sure" runs the block; "cancel" and any other close
    // turn the switch back off (the latter on the next turn of the event loop).
    [[nodiscard]] static ContactsDeatilsController::BlockConfirmation blockConfirmation(
        QPointer<ContactsDeatilsController> controller);

    [[nodiscard]] CommonSettingsItem* remarkRow() const { return m_remark; }
    // Null while the contact is no friend.
    [[nodiscard]] CommonSettingsItem* blacklistRow() const { return m_blacklist; }
    [[nodiscard]] CommonSettingsItem* complaintRow() const { return m_complaint; }
    [[nodiscard]] CommonSettingsItem* deleteRow() const { return m_delete; }
    // The rows shown, top to bottom.
    [[nodiscard]] QList<CommonSettingsItem*> rows() const;

private:
    void rebuild();
    // The block switch, only for a friend (null otherwise).
    CommonSettingsItem* blockCell();

    QPointer<ContactsDeatilsController> m_controller;
    QVBoxLayout* m_list = nullptr;
    CommonSettingsItem* m_remark = nullptr;
    CommonSettingsItem* m_blacklist = nullptr;
    CommonSettingsItem* m_complaint = nullptr;
    CommonSettingsItem* m_delete = nullptr;
};

} // namespace app
