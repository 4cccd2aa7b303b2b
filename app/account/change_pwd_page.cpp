#include "app/account/change_pwd_controller.h"
#include "app/core/translation_service.h"

#include "app/service/usage_tracking.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/newer_buttons.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/pwd_input_box.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// "/change-pwd": the title bar, the banner, the three password boxes (each with its own eye) and "ok".
// The local checks' text is not shown here: the desktop settings page shows it.
class ZavezozorChangePwdView final : public QWidget {
public:
    ZavezozorChangePwdView()
    {
        setObjectName(QStringLiteral("changePwdView"));
        fillBackground(this, Qt::white);
        framework::Registry& registry = framework::Registry::instance();
        if (!registry.isRegistered<ChangePwdController>()) {
            registry.put<ChangePwdController>(std::make_unique<ChangePwdController>());
        }
        m_controller = &registry.find<ChangePwdController>();
        ChangePwdController& controller = *m_controller;

        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(imAppBar(text("update_pwd"), this));
        column->addWidget(new PubnubNetStatusAniView(nullptr, this));
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("changePwdBody"));
        m_boxes = new QVBoxLayout(body);
        m_boxes->setContentsMargins(0, 16, 0, 16);
        m_boxes->setSpacing(16);
        m_boxes->addStretch(1);
        scroll->setWidget(body);
        column->addWidget(scroll, 1);
        buildBoxes();
        for (const framework::Rx<bool>* flag : {&controller.oldVisible, &controller.newVisible, &controller.repeatVisible}) {
            flag->listen(this, [this](const bool&) { buildBoxes(); });
        }

        auto* row = new QVBoxLayout;
        row->setContentsMargins(16, 8, 16, 24);
        m_okSlot = row;
        column->addLayout(row);
        buildOk();
        controller.okEnabled.listen(this, [this](const bool&) { buildOk(); });
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (QWidget* focused = focusWidget()) {
            focused->clearFocus();
        }
        QWidget::mousePressEvent(event);
    }

private:
    void buildBoxes()
    {
        if (!m_controller) {
            return;
        }
        while (m_boxes->count() > 1) {
            QLayoutItem* item = m_boxes->takeAt(0);
            if (QWidget* widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        QPointer<ChangePwdController> target(m_controller);
        struct Box {
            TextInput* input;
            framework::Rx<bool>* visible;
            const char* hint;
            const char* label;
            const char* name;
        };
        const Box boxes[] = {
            {&m_controller->oldPassword, &m_controller->oldVisible, "password_old", nullptr, "oldPasswordBox"},
            {&m_controller->newPassword, &m_controller->newVisible, "new_password", "new_password", "newPasswordBox"},
            {&m_controller->repeatPassword, &m_controller->repeatVisible, "confirmation_new_password",
             "confirmation_new_password", "repeatPasswordBox"},
        };
        int index = 0;
        for (const Box& box : boxes) {
            PwdInputBoxOptions options;
            options.hint = text(box.hint);
            if (box.label) {
                options.label = text(box.label);
            }
            framework::Rx<bool>* flag = box.visible;
            auto* widget = new PwdInputBoxNew(flag->value(), *box.input, [target, flag] {
                if (target) {
                    flag->setValue(!flag->value());
                }
            }, options);
            widget->setObjectName(QString::fromLatin1(box.name));
            m_boxes->insertWidget(index++, widget);
        }
    }

    void buildOk()
    {
        if (!m_controller) {
            return;
        }
        if (m_ok) {
            m_ok->hide();
            m_ok->deleteLater();
        }
        newer::MyButtonOptions options;
        options.width = kFillWidth;
        options.height = 32;
        options.enabled = m_controller->okEnabled.value();
        QPointer<ChangePwdController> target(m_controller);
        m_ok = new newer::MyButton([target] {
            if (!target || !target->okEnabled.value()) {
                return;
            }
            reportUsage(QStringLiteral("aec***001"));
            framework::startTask(target->changePassword(), QStringLiteral("change password"));
        }, text("ok"), options, this);
        m_ok->setObjectName(QStringLiteral("changePwdOk"));
        m_okSlot->addWidget(m_ok);
    }

    QPointer<ChangePwdController> m_controller;
    QVBoxLayout* m_boxes = nullptr;
    QVBoxLayout* m_okSlot = nullptr;
    QPointer<QWidget> m_ok;
};

const bool kChangePwdPageRegistered = PageSources::registerPage(
    QStringLiteral("/change-pwd"),
    {[]() -> QWidget* { return new ZavezozorChangePwdView; }, std::make_shared<ChangePwdBinding>()});

} // namespace

} // namespace app
