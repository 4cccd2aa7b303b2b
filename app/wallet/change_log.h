#pragma once

#include "app/service/http/plain_http.h"
#include "app/service/records/wallet_records.h"
#include "framework/controller.h"
#include "framework/rx.h"

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace app {

class RefreshLoadControl;

// The balance change log: the stored copy of the first page first, then the network's page, which is final
// (a stored copy that arrives after it is dropped). The first page only is listed.
class ChangeLogController final : public framework::Controller {
    Q_OBJECT
public:
    // The change-log operation: the user, the page offset and the stored copy's callback.
    using Fetch = std::function<QCoro::Task<std::optional<records::Json>>(QString userId, qint64 pageNum,
                                                                 Http::DataCallback cacheCallback)>;

    ChangeLogController();
    // The empty record until a page arrived.
    framework::Rx<ChangeLogData> changeLog{ChangeLogData{}};
    // Whether a page (stored or network) was shown.
    [[nodiscard]] bool hasLog() const { return changeLog.value().list.has_value(); }
    QString userId;
    qint64 pageOffset = 0;
    Fetch fetch;

    // Loads the first page under the loading box; a failure keeps what was shown.
    QCoro::Task<> getChangeLogList();
    // The cause text of an operation code; "xxxxxxxxx" for a code outside the table.
    [[nodiscard]] static QString getTitle(const QString& opCode);

protected:
    void onInit() override;

private:
    // Counts the network pages handled, so that a stored copy of an older request is dropped.
    quint64 m_networkPages = 0;
};

// The registered change-log controller, made and registered when none is.
ChangeLogController& findOrCreateChangeLogController();

// What one change-log row shows.
struct ChangeRowTexts {
    // Empty when the entry has no code.
    QString cause;
    QString orderNo;
    QString balance;
    QString time;
    QString change;
    QColor changeColour;
    [[nodiscard]] static ChangeRowTexts of(const change_log::ListElement& entry);
};

// One change of the balance; it does not react to clicks.
class ChangeCard final : public QWidget {
    Q_OBJECT
public:
    explicit ChangeCard(const change_log::ListElement& entry, QWidget* parent = nullptr);
    [[nodiscard]] const ChangeRowTexts& texts() const { return m_texts; }
    // Null when the entry has no code.
    [[nodiscard]] QWidget* causeChip() const { return m_cause; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChangeRowTexts m_texts;
    QWidget* m_cause = nullptr;
};

// Pane 9 and the page of the change log: the bar with its refresh and the rows; a pull at the top of the
// list refreshes it, its indicator turning until the network page is handled.
class ChangeListView final : public QWidget {
    Q_OBJECT
public:
    explicit ChangeListView(QWidget* parent = nullptr);
    [[nodiscard]] QList<ChangeCard*> cards() const;
    [[nodiscard]] QWidget* backButton() const { return m_back; }
    [[nodiscard]] QWidget* refreshButton() const;
    [[nodiscard]] RefreshLoadControl* refresher() const { return m_refresher; }
    void pullToRefresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildRows();

    QPointer<ChangeLogController> m_controller;
    QWidget* m_bar = nullptr;
    QWidget* m_back = nullptr;
    QWidget* m_refresh = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_rows = nullptr;
    RefreshLoadControl* m_refresher = nullptr;
};

} // namespace app
