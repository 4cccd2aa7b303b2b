#pragma once

#include "app/service/records/contact_records.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace app {

class LightText;
class ZavezozorAddChannelController;

// One result of the newer add page: on pale grey, the round avatar, the display name with the search text in
// bold light purple, and at the right a small button that says what a tap does ("attention", "attentioned",
// "add", "add_tip"). A tap on the button or the row (throttled) is the controller's cellClick, whose follow
// confirmation is the common confirm dialog.
class ZavezozorAddChannelListCell final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 58.67;
    static constexpr qreal kAvatar = 37.33;
    static constexpr qreal kButtonWidth = 53.33;
    static constexpr int kButtonHeight = 24;
    static constexpr int kButtonRadius = 20;
    static constexpr int kButtonRightInset = 28;
    static constexpr int kInset = 16;

    // The button's label key and colours for a record.
    struct ButtonLook {
        const char* label;
        QRgb background;
        QRgb text;
    };
    [[nodiscard]] static ButtonLook buttonLook(const FriendList& record);

    ZavezozorAddChannelListCell(FriendList record, ZavezozorAddChannelController& controller, QString searchText,
                                QWidget* parent = nullptr);

    [[nodiscard]] const FriendList& record() const { return m_record; }
    [[nodiscard]] LightText* nameText() const { return m_name; }
    [[nodiscard]] QWidget* button() const { return m_button; }
    [[nodiscard]] QString buttonText() const;
    // What a tap does.
    void tap();

private:
    FriendList m_record;
    QPointer<ZavezozorAddChannelController> m_controller;
    LightText* m_name = nullptr;
    QWidget* m_button = nullptr;
};

// "/add-channel", the newer layout's add-friend page: the search box with "cancel", the connection banner,
// then the account found or, in the request mode, the matching received requests; "no_search_result" after a
// search that found nothing.
class ZavezozorAddChannelView final : public QWidget {
    Q_OBJECT
public:
    explicit ZavezozorAddChannelView(ZavezozorAddChannelController& controller, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* searchField() const { return m_field; }
    [[nodiscard]] QWidget* cancelButton() const { return m_cancel; }
    [[nodiscard]] const QList<QWidget*>& rows() const { return m_rows; }
    // Null unless the last search found nothing.
    [[nodiscard]] QLabel* noResult() const { return m_noResult; }
    [[nodiscard]] QScrollArea* list() const { return m_scroll; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void rebuild();

    QPointer<ZavezozorAddChannelController> m_controller;
    QLineEdit* m_field = nullptr;
    QWidget* m_cancel = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_list = nullptr;
    QLabel* m_noResult = nullptr;
    QList<QWidget*> m_rows;
};

} // namespace app
