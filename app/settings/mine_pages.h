#pragma once

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace app {

class MeController;

// The club service page's address: "https://", the host, "/#/route/service/list?", then "token=" with the
// stored service token or "loginOut=1" when it is empty, then "&language=" and the locale ("en_US"). Each
// value is written percent-encoded, so a token holding "&" or "#" stays one value.
[[nodiscard]] QString clubServiceAddress(const QString& host, const QString& serviceToken, const QString& locale);

// The newer layout's own page: the profile card and the entries that lead to the wallet, the settings page,
// the feedback and the club service page. A view of the registered MeController. The wallet entry, the
// club entry and the verification line are decided from the preferences when the list is built.
class ZavezozorMinePage final : public QWidget {
    Q_OBJECT
public:
    explicit ZavezozorMinePage(QWidget* parent = nullptr);

    // Builds the entries and the verification line again from the preferences as they are now.
    void rebuild();
    // Opens "/mine_setting" on the next turn.
    void goSettingPage();
    // The wallet: the maintenance check first while the server announced maintenance, then "/wallet".
    static void openWallet();
    // Back one page, then the club service page in a web-view window.
    static void openClubService();

    [[nodiscard]] QStringList entryKeys() const { return m_entries.keys(); }
    [[nodiscard]] QStringList entryOrder() const { return m_order; }
    [[nodiscard]] QWidget* entry(const QString& key) const { return m_entries.value(key); }
    [[nodiscard]] QWidget* card() const { return m_card; }
    [[nodiscard]] QWidget* scanBadge() const { return m_scan; }
    [[nodiscard]] QWidget* editInfoButton() const { return m_editInfo; }
    [[nodiscard]] QWidget* verifyLine() const { return m_verify; }
    [[nodiscard]] QLabel* nickLabel() const { return m_nick; }
    [[nodiscard]] QLabel* imLabel() const { return m_im; }
    [[nodiscard]] QLabel* titleLabel() const { return m_title; }

private:
    void refreshProfile();

    QPointer<MeController> m_me;
    QLabel* m_title = nullptr;
    QVBoxLayout* m_list = nullptr;
    QWidget* m_card = nullptr;
    QWidget* m_avatarSlot = nullptr;
    QWidget* m_avatar = nullptr;
    QWidget* m_scan = nullptr;
    QLabel* m_nick = nullptr;
    QLabel* m_im = nullptr;
    QWidget* m_editInfo = nullptr;
    QWidget* m_verify = nullptr;
    QWidget* m_entriesBox = nullptr;
    QMap<QString, QWidget*> m_entries;
    QStringList m_order;
    QString m_shownAvatar;
};

// The "My" tab of the newer main page: keeps its ZavezozorMinePage while the user switches tabs.
class MineWarpperPage final : public QWidget {
    Q_OBJECT
public:
    explicit MineWarpperPage(QWidget* parent = nullptr);
    [[nodiscard]] ZavezozorMinePage* page() const { return m_page; }

private:
    ZavezozorMinePage* m_page = nullptr;
};

// "/mine_setting": the settings entries of the newer layout and the sign-out button "ext".
class ZavezozorMineSettingPage final : public QWidget {
    Q_OBJECT
public:
    explicit ZavezozorMineSettingPage(QWidget* parent = nullptr);

    [[nodiscard]] QStringList entryOrder() const { return m_order; }
    [[nodiscard]] QWidget* entry(const QString& key) const { return m_entries.value(key); }
    [[nodiscard]] QWidget* exitButton() const { return m_exit; }
    [[nodiscard]] QString versionText() const;
    // Posts the code and asks whether to sign out.
    void askLogOut();

private:
    QPointer<MeController> m_me;
    QMap<QString, QWidget*> m_entries;
    QStringList m_order;
    QWidget* m_exit = nullptr;
};

// "/other_page": the account deletion.
class OtherView final : public QWidget {
    Q_OBJECT
public:
    explicit OtherView(QWidget* parent = nullptr);
    [[nodiscard]] QWidget* deleteRow() const { return m_delete; }

private:
    QWidget* m_delete = nullptr;
};

} // namespace app
