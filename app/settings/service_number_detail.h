#pragma once

#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

class QLabel;

namespace app {

// One service number as "/service-number-manager" shows it: its arguments read once, the follow status
// (1 following, 2 not) changed only by unFollow.
class BrServiceNumberDetailController final : public BaseController {
    Q_OBJECT
public:
    BrServiceNumberDetailController();
    BrServiceNumberDetailController(RepositoryImpl& repository, QVariant arguments);

    QString nickName;
    QString avatar;
    qint64 serviceId = 0;
    QString serviceRandomId;
    framework::Rx<int> status{2};

    // Follows when not following, stops following when following.
    QCoro::Task<> unFollow();

protected:
    void onInit() override;

private:
    QVariant m_arguments;
};

// "/service-number-manager": the card of the service number and its follow button.
class BrServiceNumberDetailView final : public QWidget {
    Q_OBJECT
public:
    explicit BrServiceNumberDetailView(QWidget* parent = nullptr);

    [[nodiscard]] BrServiceNumberDetailController* controller() const { return m_controller; }
    [[nodiscard]] QLabel* nameLabel() const { return m_name; }
    [[nodiscard]] QLabel* numberLabel() const { return m_number; }
    [[nodiscard]] QWidget* button() const { return m_button; }
    [[nodiscard]] QString buttonText() const;

private:
    QPointer<BrServiceNumberDetailController> m_controller;
    QLabel* m_name = nullptr;
    QLabel* m_number = nullptr;
    QWidget* m_button = nullptr;
};

} // namespace app
