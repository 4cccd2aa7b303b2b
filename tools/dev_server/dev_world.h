#pragma once

#include "tests/fakes/fake_api_server.h"

#include <QCommandLineOption>
#include <QImage>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace devserver {

using Json = nlohmann::ordered_json;

// The "--seed" option of the server and the profile helper: the seed file, seed.json beside the sources
// by default.
[[nodiscard]] QCommandLineOption seedFileOption();

// How the desktop QR sign-in is settled: a seeded account's client confirms it
// ("usercenter/user/app/confirm_login"), or, when a delay is set, the "signed_in" account approves every
// waiting sign-in that old on its own, so a person can sign in without a phone.
struct ScanLoginOptions {
    std::chrono::milliseconds autoApproveAfter{0}; // 0: never on its own
    std::function<qint64()> nowMs;                 // the wall clock unless given
    // The automatic approval first "scans" the code: this is told the temporary channel and the approving
    // account (the server then says so on the channel), and the approval follows this much later.
    std::function<void(const QString& channel, qint64 approverUserId)> scanned;
    std::chrono::milliseconds approveAfterScan{0};
};

// The voice rooms of a run (dev_calls.cpp), by engine channel: who is in each and whether he has joined,
// the muted microphones and the one share a room allows.
struct DevCallRoom {
    struct Member {
        bool joined = false;
        bool muted = true;
        std::string inviterChannel;
    };
    std::map<qint64, Member> members;
    std::optional<qint64> sharer;
};
struct DevCallRooms {
    std::map<QString, DevCallRoom> rooms;
    // Rooms that closed: their member list is empty until a call makes the room again.
    std::set<QString> closed;
    // Lets tokens into the media server's room of a channel, done when the server has them; empty without a
    // media server.
    std::function<QCoro::Task<>(const QString& channel, const QStringList& tokens)> allowTokens;
    // Publishes a call signal under the server's call-signal publisher id; empty until the real-time
    // service runs.
    std::function<void(const QString& channel, const Json& frame, const QString& what)> publish;
    // Told when an account joins a room (joined) or leaves or refuses it, after the room's members changed;
    // the development peer follows the rooms through it.
    std::function<void(const QString& channel, qint64 userId, bool joined)> membersChanged;
    quint64 issued = 0;

    // A token nobody was given before ("dev-<kind>-<n>-<random>").
    QString freshToken(const char* kind);
};

// The accounts, friendships, friend requests and groups the local server starts with, read from a seed
// file, and the API routes that answer from them.
class DevWorld {
public:
    struct Account {
        qint64 userId = 0;
        Json record; // the seed entry: login-record fields plus "token" and "color"
        [[nodiscard]] QString token() const;
        [[nodiscard]] QString nickName() const;
        [[nodiscard]] QString color() const;
    };
    struct FriendRequest {
        qint64 id = 0;
        qint64 from = 0;
        qint64 to = 0;
        QString desc;
    };
    struct Group {
        Json record;
        std::vector<qint64> members;
        // Administrators among the members; the creator owns the group, everyone else is an ordinary member.
        std::vector<qint64> managers;
        // Member records of people without a seeded account (a large group's grid), listed after the members.
        Json extraMembers = Json::array();
        // The member type of a user in the group: 1 owner, 3 administrator, 2 ordinary member.
        [[nodiscard]] int memberType(qint64 userId) const;
    };

    // Throws std::runtime_error when the file cannot be read or is not a seed.
    static DevWorld fromFile(const QString& path);
    static DevWorld fromJson(const Json& seed);

    [[nodiscard]] const Account* account(qint64 userId) const;
    [[nodiscard]] const Account* accountByToken(const QString& token) const;
    [[nodiscard]] const Account* signedIn() const;
    [[nodiscard]] std::vector<const Account*> friendsOf(qint64 userId) const;
    // The first page of an account's balance change log, as its operation answers it.
    [[nodiscard]] Json changeLogPage(qint64 userId) const;
    [[nodiscard]] std::vector<FriendRequest> requestsTo(qint64 userId) const;
    [[nodiscard]] std::vector<const Group*> groupsOf(qint64 userId) const;

    // The login record the API answers for an account (no colour; the avatar served by this server at the
    // origin, none without one).
    [[nodiscard]] Json loginRecord(const Account& account, const QString& origin) const;
    // MURVEL_DEV_OPEN_WALLET=1: the login switches that show every tool of a conversation
    // (dev_bottom_panels.cpp).
    static void applyOpenSwitches(Json& record);
    // A picture of the account's initials on its colour.
    [[nodiscard]] QByteArray avatarSvg(const Account& account) const;

    using ScanLoginOptions = devserver::ScanLoginOptions;


    // Registers every seeded route on the server; unknown routes keep answering HTTP 404 and are reported
    // through the given sink, so a developer sees what the client asked for and the world lacks.
    void install(fakes::FakeApiServer& server, std::function<void(const QString&)> unknownRoute = {},
                 ScanLoginOptions scanLogin = {}) const;
    // How the server reads the client's encrypted message copies ("manage/chatfile/save/message"); none
    // until set, and a copy it cannot read is answered and dropped.
    void setCopyReader(std::function<std::optional<Json>(const std::string& text)> reader) const {
        *m_copyReader = std::move(reader);
    }
    // Whether a read receipt's copy lowers its reader's unread count and marks the messages read (as the
    // real server does; on unless set off, for a run against a server that never takes the reads in).
    void setReadsLowerUnread(bool lower) const { *m_readsLowerUnread = lower; }
    // Whether the first seeded account starts with a payment password like the others (off: its set flow
    // shows); nothing after install().
    void setFirstAccountHasPaymentPassword(bool has) const { *m_firstAccountHasPaymentPassword = has; }
    // Adds a text to the server's history of a conversation, as the sender's client saves its copy after
    // the publish (under the service's time token); nothing before install().
    void addToHistory(const std::string& channel, qint64 fromUserId, qint64 timeToken, const std::string& text) const {
        if (*m_historyWriter) {
            (*m_historyWriter)(channel, fromUserId, timeToken, text);
        }
    }
    // The voice rooms of the run, shared by the copies of a world.
    [[nodiscard]] DevCallRooms& callRooms() const { return *m_callRooms; }
    // The origin of the real-time server that the listed lines lead to; the API's while none is set.
    void setRealtimeOrigin(const QString& origin) const { *m_realtimeOrigin = origin; }
    // The feedback reports received so far.
    [[nodiscard]] std::vector<Json> feedbackReports() const { return *m_feedbackReports; }

    // The followed service account's messages of each carried kind, which go out live: the server copy has
    // no key for the carried kind (dev_newer_bodies.cpp).
    [[nodiscard]] Json serviceBodyMessages(const QString& origin) const;

private:
    using SignedInHandler =
        std::function<fakes::ApiAnswer(const Account& caller, const fakes::ApiRequest& request)>;
    // Registers a route that answers a seeded account's token, and the failure of status 401 to anyone else.
    void onSignedIn(fakes::FakeApiServer& server, const QString& path, SignedInHandler answer) const;
    void installScanLogin(fakes::FakeApiServer& server, ScanLoginOptions options) const;
    // What the conversation store asks at sign-in: pins, push settings, temporary contacts, service numbers,
    // group details and members, the push token.
    void installConversationRoutes(fakes::FakeApiServer& server, const QString& origin) const;
    [[nodiscard]] Json friendRecord(const Account& account, qint64 viewer, const QString& origin) const;
    [[nodiscard]] Json groupRecord(const Group& group, const QString& origin) const;
    // The messages sent while the client was away ("history" of the seed), their latest-message and unread
    // summaries, and the client settings with the polling period.
    void installHistoryRoutes(fakes::FakeApiServer& server, const QString& origin) const;
    // The messages that show replies, pins and mentions (beside the seed's history), the pins and their
    // changes, and deletions.
    void installPinRoutes(fakes::FakeApiServer& server, const QString& origin) const;
    [[nodiscard]] static Json messageWorkHistory(const QString& origin);
    // The newer conversation page's messages and the group's pins by age in minutes (dev_newer_chat.cpp).
    [[nodiscard]] static Json newerChatHistory();
    [[nodiscard]] static std::vector<std::pair<std::string, std::vector<qint64>>> newerChatPins();
    // The transfer and top-up messages of the chat area and the order details behind them (dev_chat_area.cpp).
    [[nodiscard]] static Json chatAreaHistory();
    void installChatAreaRoutes(fakes::FakeApiServer& server) const;
    // The time the seeded messages are dated back from, fixed at the first call.
    [[nodiscard]] static qint64 historyNow();
    // The voice-room operations: the development invitation's room lists its caller as joined, every
    // other room is empty; tokens, joins, refusals, new rooms and invitations are accepted.
    void installCallRoutes(fakes::FakeApiServer& server, const QString& origin) const;
    // The app lock's operations and the login-password check; each account keeps its lock code and delay.
    void installLockRoutes(fakes::FakeApiServer& server) const;
    // The account upkeep: the accepted area codes, the password changes and resets with the codes they need
    // (written to the server's log), and the cancellation, after which the account is refused.
    void installAccountUpkeepRoutes(fakes::FakeApiServer& server) const;
    // The conversation settings: friend details with remark, sound and retention, their changes, the
    // blacklist, and the group's details and changes with the caller's role; kept for the run.
    void installChatSettingsRoutes(fakes::FakeApiServer& server, const QString& origin) const;
    struct ChatSettings {
        std::shared_ptr<std::map<qint64, std::map<qint64, Json>>> friends =
            std::make_shared<std::map<qint64, std::map<qint64, Json>>>();
        std::shared_ptr<std::map<qint64, Json>> groups = std::make_shared<std::map<qint64, Json>>();
    };
    std::shared_ptr<ChatSettings> m_chatSettings = std::make_shared<ChatSettings>();
    // The contact pages' operations (dev_details.cpp): requests, removals, follows, look-ups by number and
    // complaints, kept for the run.
    void installDetailsRoutes(fakes::FakeApiServer& server, const QString& origin) const;
    struct DetailsState;
    // The friend-request road: the request list with its ages, states and search, the unread count and the
    // read mark, and the decision, which makes an accepted applicant a friend (dev_friend_requests.cpp).
    void installFriendRequestRoutes(fakes::FakeApiServer& server, const QString& origin) const;
    // The settings home: the wallet notice count and a verification record per seeded account.
    void installSettingsRoutes(fakes::FakeApiServer& server) const;
    // The wallet's balance and notices (dev_wallet.cpp): every account's own, the notices' reads kept.
    void installWalletRoutes(fakes::FakeApiServer& server) const;
    std::shared_ptr<std::map<qint64, std::vector<Json>>> m_walletNotices =
        std::make_shared<std::map<qint64, std::vector<Json>>>();
    // What the run's chat transfers moved: each account's balance change in hundredths, and their bills as
    // the bill history lists them (made by dev_chat_area.cpp, read by the balance and the bill history).
    struct ChatWallet {
        std::map<qint64, qint64> balanceChange;
        std::vector<Json> bills;
    };
    std::shared_ptr<ChatWallet> m_chatWallet = std::make_shared<ChatWallet>();
    // The market orders of the seeded accounts and their decisions (dev_orders.cpp).
    void installOrderRoutes(fakes::FakeApiServer& server) const;
    // The bills beside the market orders, their details and the balance change log (dev_bills.cpp).
    void installBillRoutes(fakes::FakeApiServer& server) const;
    // The bill history's page for a request of the bill shape, the account's market orders among the bills.
    [[nodiscard]] Json billRows(qint64 userId, const Json& body, const Json& marketOrders) const;
    // The transfer order of a bill ("pre_trade"), or null when the account has no such bill.
    [[nodiscard]] Json billTransfer(qint64 userId, qint64 id) const;
    // The payment password of each account (the signed-in development account starts without one) and the PIN
    // check: dev_payment_password.cpp.
    void installPaymentPasswordRoutes(fakes::FakeApiServer& server) const;
    // Buying coins on the trading market (dev_trading.cpp).
    void installTradingRoutes(fakes::FakeApiServer& server, const QString& origin) const;
    // Club top-up and withdraw requests towards Grace Hopper's club (dev_top_up.cpp).
    void installTopUpRoutes(fakes::FakeApiServer& server) const;
    // The bank cards: the bank list and the add-card operation (dev_cards.cpp).
    void installCardRoutes(fakes::FakeApiServer& server) const;
    // The saved payment methods of every type (statuses 1, 2 and 3, a payment-code picture for type 4), the
    // multipart add (90007 for the holder "Wrong Name", 90010 for "Unverified Holder") and the deletion,
    // kept for the run (dev_cards.cpp).
    void installPaymentMethodRoutes(fakes::FakeApiServer& server, const QString& origin) const;
    // The web wallet's page at "/" of the web-service origin and its bind and pay operations
    // (dev_web_wallet.cpp); the bound accounts kept for the run.
    void installWebWalletRoutes(fakes::FakeApiServer& server) const;
    std::shared_ptr<std::set<qint64>> m_webWalletBound = std::make_shared<std::set<qint64>>();
    // The notification pages: push options, the notification centre's groups, decisions and unread count
    // (dev_notifications.cpp).
    void installNotificationRoutes(fakes::FakeApiServer& server, const QString& origin) const;
    // The language list (the four built-in languages, one without a table, "Traditional Chinese" and one
    // without codes), the real-time lines (all reaching the real-time server of setRealtimeOrigin) and the
    // feedback reports, kept for the run and written to the server's log (dev_settings_pages.cpp).
    void installLanguageLineRoutes(fakes::FakeApiServer& server) const;
    std::shared_ptr<QString> m_realtimeOrigin = std::make_shared<QString>();
    std::shared_ptr<std::vector<Json>> m_feedbackReports = std::make_shared<std::vector<Json>>();
    [[nodiscard]] static std::shared_ptr<DetailsState> newDetailsState();
    std::shared_ptr<DetailsState> m_details = newDetailsState();
    // The uploads, plain and chunked: each file is kept for the run and served under "/dev/files/".
    void installFileRoutes(fakes::FakeApiServer& server, const QString& origin) const;
    // Groups made by the friend picker (with their channels), their members listed and removed (dev_groups.cpp).
    void installGroupRoutes(fakes::FakeApiServer& server, const QString& origin) const;
    // The saved phrases: listed, added and changed during the run.
    void installPhraseRoutes(fakes::FakeApiServer& server) const;
    // The contacts page's friends and service account beside the seed's, and the combined search.
    void seedContacts();
    void installContactRoutes(fakes::FakeApiServer& server, const QString& origin) const;
    [[nodiscard]] std::optional<fakes::ApiAnswer> servedFile(const fakes::ApiRequest& request) const;
    // Keeps a file for the run and answers the address it is served at.
    QString keepFile(const QString& origin, QString name, QByteArray bytes) const;
    // The seeded media messages (dev_media.cpp), in the form of the seed's "history", their files kept.
    [[nodiscard]] Json mediaHistory(const QString& origin) const;
    // The replies, finance cards and burn frames of the newer rows (dev_newer_bodies.cpp).
    [[nodiscard]] Json newerBodiesHistory(const QString& origin) const;
    // The older months of Ada's and Grace's conversation and of the team group: links, a reply quoting a
    // link, mentions, a second month of pictures and files (dev_history_months.cpp).
    [[nodiscard]] Json olderMonthsHistory(const QString& origin) const;
    struct FileStore;
    [[nodiscard]] static std::shared_ptr<FileStore> newFileStore();
    std::shared_ptr<FileStore> m_files = newFileStore();
    std::shared_ptr<std::function<std::optional<Json>(const std::string&)>> m_copyReader =
        std::make_shared<std::function<std::optional<Json>(const std::string&)>>();
    std::shared_ptr<bool> m_readsLowerUnread = std::make_shared<bool>(true);
    std::shared_ptr<bool> m_firstAccountHasPaymentPassword = std::make_shared<bool>(false);
    using HistoryWriter = std::function<void(const std::string&, qint64, qint64, const std::string&)>;
    std::shared_ptr<HistoryWriter> m_historyWriter = std::make_shared<HistoryWriter>();
    // A conversation's stored message by its time token, seeded or saved during the run, in the form the
    // history pages answer it; none before install() or for a token the conversation never held.
    using HistoryReader = std::function<std::optional<Json>(const std::string& channel, qint64 timeToken)>;
    std::shared_ptr<HistoryReader> m_historyReader = std::make_shared<HistoryReader>();
    std::shared_ptr<DevCallRooms> m_callRooms = std::make_shared<DevCallRooms>();

    std::vector<Account> m_accounts;
    std::vector<std::pair<qint64, qint64>> m_friends;
    std::vector<FriendRequest> m_requests;
    // Shared by the copies of a world: groups made and members removed during the run change it.
    std::shared_ptr<std::deque<Group>> m_groups = std::make_shared<std::deque<Group>>();
    Json m_services = Json::array();
    std::vector<std::pair<qint64, std::vector<std::string>>> m_pins;
    qint64 m_signedIn = 0;
    Json m_history = Json::array();
    // Per account: the lock code and the auto-lock delay ("screen_time"), shared by the copies of a world.
    struct LockSetting {
        QString code;
        qint64 screenTime = 0;
    };
    std::shared_ptr<std::map<qint64, LockSetting>> m_locks = std::make_shared<std::map<qint64, LockSetting>>();

    // Registration and password recovery: accounts made during the run (kept in memory only), e-mail codes,
    // question answers and checks, changed passwords and uploaded pictures, shared by the copies of a world.
    struct QuestionAnswers {
        qint64 firstId = 0;
        qint64 secondId = 0;
        QString firstAnswer;
        QString secondAnswer;
    };
    struct Registry {
        std::deque<Account> accounts;
        // Verification codes by address: an e-mail (lower case) or "+area phone".
        std::map<QString, QString> codes;
        std::map<qint64, QuestionAnswers> answers;
        std::map<qint64, QString> checks;
        std::map<qint64, QString> passwords;
        std::map<QString, std::pair<QByteArray, QByteArray>> pictures; // content type and bytes by path
        qint64 uploads = 0;
        // Profile changes of any account during the run: "nickName", "randomNo" (the IM number) and
        // "avatar", laid over its record in the replies.
        std::map<qint64, Json> profiles;
    };
    // The record with the account's profile changes laid over it.
    void applyProfileEdits(const Account& account, Json& record) const;
    // The account, seeded or registered, whose IM number (changed or not) is the given one.
    [[nodiscard]] const Account* accountWithImNumber(const QString& number) const;
    std::shared_ptr<Registry> m_registry = std::make_shared<Registry>();
    void installRegisterRoutes(fakes::FakeApiServer& server, const QString& origin) const;
    [[nodiscard]] const Account* registeredAccount(qint64 userId) const;
    [[nodiscard]] const Account* registeredByToken(const QString& token) const;
    [[nodiscard]] const Account* accountNamed(const QString& name) const;
    [[nodiscard]] QString passwordOf(const Account& account) const;
    // An uploaded picture by its path on this server; empty when there is none.
    [[nodiscard]] QByteArray uploadedPicture(const QString& path, QByteArray& contentType) const;
    // Per account: a reset that settled "retpwd" and a cancellation, shared by the copies of a world; passwords
    // and codes are the registry's.
    struct Upkeep {
        std::set<qint64> passwordReset;
        std::set<qint64> cancelled;
    };
    std::shared_ptr<Upkeep> m_upkeep = std::make_shared<Upkeep>();
};

// The agreement documents' address on the server at origin ("/dev/agreement").
QString agreementAddress(const QString& origin);

// "/dev/avatar/<userId>.svg", where the server hands out account pictures.
QString avatarPath(qint64 userId);

// The one-to-one channel of two seeded accounts, as their friend records name it.
QString oneToOneChannel(qint64 firstUserId, qint64 secondUserId);

// The RTC channel of the development server's call invitations in a conversation.
QString callEngineChannel(const QString& chatChannel);

// An account's "user_random_id" in the calls, the uid of its share connection: 8 digits, so that a room tells
// a share from a member (whose uid is his user id).
qint64 callRandomId(qint64 userId);

// The real-time user id under which the development server publishes its call signals; the client's
// deployment settings name it, so that the client takes them as the server's.
QString callSignalPublisher();

// A picture as PNG bytes.
QByteArray pngBytes(const QImage& image);

// One text field of a "multipart/form-data" request body; empty when it has none.
QByteArray multipartTextField(const fakes::ApiRequest& request, const QByteArray& name);

} // namespace devserver
