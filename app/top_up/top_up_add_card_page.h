/*
 * Declares the page widget that shows one of two account forms and keeps pointers to the parts
 * that change or are looked up later. The constructor picks the form, so the accessors of the
 * other form's parts stay null for the page's whole life. State that outlasts a redraw lives in
 * the controller, not here.
 */
#pragma once

#include "app/top_up/top_up_add_card_controller.h"
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QVBoxLayout;

namespace app {

class CommenTextFiled;
class MyButton;

// The add-account page "/TopUpAddCard": the bank form or the e-wallet form, and "sure".
class TopUpAddCardPage final : public QWidget {
    Q_OBJECT
public:
    explicit TopUpAddCardPage(QWidget* parent = nullptr);
    ~TopUpAddCardPage() override;

    [[nodiscard]] TopUpAddCardController& controller() const { return *m_controller; }
    [[nodiscard]] MyButton* sureButton() const { return m_sure; }
    // The fields of the form shown, by their label key ("card_name", "bank_name", ...); null when not shown.
    [[nodiscard]] CommenTextFiled* field(const QString& labelKey) const;
    [[nodiscard]] QWidget* bankPicker() const { return m_bankPicker; }
    [[nodiscard]] QWidget* uploadRow() const { return m_upload; }
    [[nodiscard]] QWidget* cancelChip() const { return m_cancelChip; }
    [[nodiscard]] QLabel* englishNotice() const { return m_englishNotice; }
    [[nodiscard]] QLabel* titleLabel() const { return m_title; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* buildAddCardInformation(QWidget* parent);
    QWidget* buildAddCardInformationAliPay(QWidget* parent);
    QWidget* uploadImageWidget(QWidget* parent);
    void redrawUpload();

    // Does not own the controller; it turns null when the controller is destroyed, and
    // controller() must not be called after that.
    QPointer<TopUpAddCardController> m_controller;
    // Empty when the registry supplied the controller.
    std::unique_ptr<TopUpAddCardController> m_fallback;
    QList<QPair<QString, CommenTextFiled*>> m_fields;
    QWidget* m_bankPicker = nullptr;
    QWidget* m_upload = nullptr;
    // Replaced on each redrawUpload, together with m_cancelChip, which lives inside it; do not
    // keep either pointer across a picture change.
    QWidget* m_uploadEnd = nullptr;
    QWidget* m_cancelChip = nullptr;
    QLabel* m_englishNotice = nullptr;
    QLabel* m_title = nullptr;
    MyButton* m_sure = nullptr;
};

} // namespace app
