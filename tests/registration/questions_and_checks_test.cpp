/*
 * Checks the question records, the rules for choosing two different questions, and the checks made
 * on the registration and recovery forms before anything is sent. Most cases are tables of input
 * and expected outcome, run against controllers without their pages. The choice and question
 * checks run the same table on both controllers, which have matching member names. The choice
 * table is one continuous sequence, while the form tables take a new controller for each row.
 */
#include "tests/registration/registration_fixture.h"

#include "app/account/forget_password_controller.h"
#include "app/account/register_controller.h"
#include "app/account/security_questions.h"
#include "app/ui_kit/custom_popup_menu.h"

namespace {

using namespace registration_tests;
using app::ListElementQuestion;

TEST(QuestionRecords, MapFormsKeepTheirKeyOrderAndNeverWriteTheLocalMark)
{
    // The keys stand in the reverse of the order expected below, so the written order must come
    // from toJson and not from the input.
    const Json entry = Json::parse(R"({"ub_operator_id":7,"status":1,"remark":"r","question":"Q?","user_id":42})");
    ListElementQuestion question = ListElementQuestion::fromJson(entry);
    EXPECT_EQ(question.userId, 42);
    EXPECT_EQ(question.selectedSlot, 0);
    // Sets the mark to something other than its default, so that it would show up in the output if
    // toJson wrote it.
    question.selectedSlot = 2;
    const Json written = question.toJson();
    EXPECT_EQ(written.dump(), R"({"user_id":42,"question":"Q?","remark":"r","status":1,"ub_operator_id":7})");

    struct Case {
        const char* name;
        const char* input;
        const char* written;
    };
    // What is missing is written in three ways: a missing list becomes an empty one, missing data
    // becomes null as a whole, and missing fields inside data or an entry become null one by one.
    const Case cases[] = {
        {"no list", R"({"status":0,"msg":"ok","data":{"pageSize":20,"total":0}})",
         R"({"status":0,"msg":"ok","data":{"list":[],"pageSize":20,"total":0}})"},
        {"no data", R"({"msg":"ok","status":0})", R"({"status":0,"msg":"ok","data":null})"},
        {"one entry", R"({"data":{"total":1,"list":[{"question":"A","user_id":3}]},"status":0,"msg":"m"})",
         R"({"status":0,"msg":"m","data":{"list":[{"user_id":3,"question":"A","remark":null,"status":null,)"
         R"("ub_operator_id":null}],"pageSize":null,"total":1}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const app::QuestionsModel model = app::QuestionsModel::fromJson(Json::parse(c.input));
        // Compared as text, because the order of the keys counts as well as their values.
        EXPECT_EQ(model.toJson().dump(), c.written);
        EXPECT_EQ(app::QuestionsModel::fromJson(model.toJson()), model);
    }
}

// The choice rules, the same on both pages: each step taps one question (by id) in the menu of a slot.
struct ChoiceStep {
    const char* name;
    // 1 or 2, as selectQuestion takes it.
    int slot;
    qint64 question;
    qint64 first;  // the first slot's question afterwards (0: the placeholder)
    qint64 second; // the second slot's
    bool menuClosed;
};

// Each row starts from the state the row before left, so rows cannot be moved or dropped alone. A
// free question replaces the slot's own and closes the menu; the other slot's question is refused;
// the slot's own question is unticked, and the menu stays open. For example, with 11 and 12
// chosen, moving slot 1 to 13 frees 11, which slot 2 can then take.
const ChoiceStep kChoice[] = {
    {"slot 1 takes 11", 1, 11, 11, 0, true},
    {"slot 2 cannot take 11, the menu stays open", 2, 11, 11, 0, false},
    {"slot 2 takes 12", 2, 12, 11, 12, true},
    {"slot 1 moves to 13, releasing 11", 1, 13, 13, 12, true},
    {"slot 2 takes the released 11", 2, 11, 13, 11, true},
    {"unticking 13 returns slot 1 to the placeholder", 1, 13, 0, 11, false},
    {"slot 2 may now take 13 alone", 2, 13, 0, 13, true},
    {"slot 1 takes 12, free again", 1, 12, 12, 13, true},
};

// A template, so that one table serves both controllers through their equally named members. The
// controller must have its questions loaded and nothing chosen yet.
template <typename Controller> void runChoiceTable(Controller& controller, const char* page)
{
    app::CustomPopupMenuController menu;
    for (const ChoiceStep& step : kChoice) {
        SCOPED_TRACE(std::string(page) + ": " + step.name);
        // Shown again for each step, so that the check on menuShowing below tells what this step
        // did and not an earlier one.
        menu.showMenu();
        const int before = controller.menuChangeCount.value();
        ListElementQuestion tapped;
        // Looked up anew in each step, so the tapped entry carries the mark it has now, as it
        // would when tapped in the menu.
        for (const ListElementQuestion& entry : controller.questions()) {
            if (entry.userId == step.question) {
                tapped = entry;
            }
        }
        controller.selectQuestion(tapped, step.slot, &menu);
        // The placeholder gives 0 as its request id, which is how the table writes an empty slot.
        EXPECT_EQ(controller.firstQuestion.value().requestId(), step.first);
        EXPECT_EQ(controller.secondQuestion.value().requestId(), step.second);
        EXPECT_EQ(!menu.menuShowing(), step.menuClosed);
        // The marks in the list follow the slots: nothing else is ticked.
        for (const ListElementQuestion& entry : controller.questions()) {
            // An empty slot's 0 matches no entry, since the ids are 11 to 13. With 13 and 12
            // chosen, 13 must carry 1, 12 must carry 2 and 11 must carry 0.
            const int expected = entry.userId == step.first ? 1 : entry.userId == step.second ? 2 : 0;
            EXPECT_EQ(entry.selectedSlot, expected) << *entry.userId;
        }
        // The counter must rise exactly when a mark changed. The refused tap in the second row has
        // first at 11 and an open menu, so no rise is expected; unticking 13 also leaves the menu
        // open, but first is then 0 and a rise is expected.
        EXPECT_EQ(controller.menuChangeCount.value() > before, step.menuClosed || step.first == 0)
            << "a mark changed: the open menus rebuild";
    }
}

class QuestionChoiceTest : public RegistrationFixture {
protected:
    void SetUp() override
    {
        RegistrationFixture::SetUp();
        // The answer must be in place before a test asks for the questions. Its ids 11, 12 and 13
        // are those the choice table taps.
        server.on(QStringLiteral("usercenter/user/verify/list"), fakes::ApiAnswer::success(questionList()));
    }
};

TEST_F(QuestionChoiceTest, BothPagesFollowTheSameStateTable)
{
    app::RegisterController registration(framework::find<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag)));
    testing_support::await(registration.getQuestions());
    // Stops here if the list is not complete, as the table needs all three ids.
    ASSERT_EQ(registration.questions().size(), 3);
    runChoiceTable(registration, "registration");

    app::ForgetPasswordController recovery(framework::find<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag)));
    testing_support::await(recovery.getQuestions());
    ASSERT_EQ(recovery.questions().size(), 3);
    runChoiceTable(recovery, "recovery");
}

class RegisterChecksTest : public RegistrationFixture {
protected:
    // Looks up the registered repository by type and tag, so the controllers a test builds work on
    // the app's own one.
    app::RepositoryImpl& repository()
    {
        return framework::find<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag));
    }
};

// The three fields are checked independently: an error in one does not hide the others, as the
// last row shows.
TEST_F(RegisterChecksTest, FieldChecksShowTheirErrors)
{
    struct Case {
        const char* name;
        QString account;
        QString password;
        QString repeat;
        QString nameError;
        QString passwordError;
        QString repeatError;
    };
    const QString shortName = QStringLiteral("The account number consists of 3-15 characters");
    const QString weak = QStringLiteral("Please enter 6-12 digits + letters password");
    const QString differ = QStringLiteral("The two passwords are inconsistent, please re-enter");
    // The rows sit at the edges: a name of two characters fails and one of three passes. "ab12c"
    // mixes letters and digits but has five characters, so it is weak, while "a1b2c3" has six and
    // passes.
    const Case cases[] = {
        {"two-character name", "ab", "abc123", "abc123", shortName, {}, {}},
        {"three-character name", "abc", "abc123", "abc123", {}, {}, {}},
        {"six letters", "abc", "abcdef", "abcdef", {}, weak, {}},
        {"six digits", "abc", "123456", "123456", {}, weak, {}},
        {"six mixed", "abc", "a1b2c3", "a1b2c3", {}, {}, {}},
        {"five of anything", "abc", "ab12c", "ab12c", {}, weak, {}},
        {"upper-case letters count", "abc", "ABC123", "ABC123", {}, {}, {}},
        {"repeat one character off", "abc", "abc123", "abc124", {}, {}, differ},
        {"empty repeat", "abc", "abc123", "", {}, {}, differ},
        {"all three at once", "a", "abc", "", shortName, weak, differ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new controller for each row, so no error text is left from the row before.
        app::RegisterController controller(repository());
        controller.accountInput.setValue(c.account);
        controller.passwordInput.setValue(c.password);
        controller.repeatInput.setValue(c.repeat);
        EXPECT_EQ(controller.validateRegister(), c.nameError.isEmpty() && c.passwordError.isEmpty() && c.repeatError.isEmpty());
        EXPECT_EQ(controller.nameError.value(), c.nameError);
        EXPECT_EQ(controller.passwordError.value(), c.passwordError);
        EXPECT_EQ(controller.repeatError.value(), c.repeatError);
    }
}

// The order is first question, first answer, second question, second answer, and only the first
// gap found is reported.
TEST_F(RegisterChecksTest, QuestionChecksStopAtTheFirstMissingPartInOrder)
{
    server.on(QStringLiteral("usercenter/user/verify/list"), fakes::ApiAnswer::success(questionList()));
    struct Case {
        const char* name;
        bool first;
        QString firstAnswer;
        bool second;
        QString secondAnswer;
        QString toast;
    };
    // The later parts are often filled or missing on purpose. In the second row both the first
    // answer and the second question are missing, and the toast must name the answer.
    const Case cases[] = {
        {"nothing chosen", false, "x", false, "y", "Please select first question"},
        {"first answer empty, even with no second question", true, "", false, "", "Please enter first answer"},
        {"no second question", true, "x", false, "y", "Please select second question"},
        {"second answer empty", true, "x", true, "", "Please enter second answer"},
        {"complete", true, "x", true, "y", {}},
    };
    // The registration's and the recovery's question forms check alike.
    const auto check = [&](auto& controller, const Case& c) {
        // The questions must be loaded first, because the choices below take entries 0 and 1 from
        // the list.
        testing_support::await(controller.getQuestions());
        const QList<ListElementQuestion> list = controller.questions();
        if (c.first) {
            // No menu is involved here, so none is passed; the choice must take effect without
            // one.
            controller.selectQuestion(list.at(0), 1, nullptr);
        }
        if (c.second) {
            controller.selectQuestion(list.at(1), 2, nullptr);
        }
        controller.firstAnswer.setValue(c.firstAnswer);
        controller.secondAnswer.setValue(c.secondAnswer);
        EXPECT_EQ(controller.validatQ(), c.toast.isEmpty());
        const QStringList shown = shownToasts();
        // The whole list is compared, so a second toast would fail the row just as a missing one
        // would.
        EXPECT_EQ(shown, c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture collects toasts until they are cleared, so they are emptied before each of
        // the two controllers.
        toasts.clear();
        app::RegisterController registration(repository());
        check(registration, c);
        toasts.clear();
        app::ForgetPasswordController recovery(repository());
        check(recovery, c);
    }
}

TEST_F(RegisterChecksTest, AnEmptyEmailSendsNothing)
{
    // Everything but the email is filled in, so the empty email is what stops the registration.
    // Registering puts the error at the field, while asking for a code shows it as a toast.
    app::RegisterController controller(repository());
    controller.accountInput.setValue(QStringLiteral("newuser"));
    controller.passwordInput.setValue(QStringLiteral("abc123"));
    controller.repeatInput.setValue(QStringLiteral("abc123"));
    controller.codeInput.setValue(QStringLiteral("123456"));
    testing_support::await(controller.goRegin());
    EXPECT_EQ(controller.emailError.value(), QStringLiteral("Email cannot be empty"));
    testing_support::await(controller.sentOtpEmail());
    EXPECT_TRUE(shownToasts().contains(QStringLiteral("Email cannot be empty")));
    EXPECT_TRUE(server.requestsTo(QStringLiteral("usercenter/user/register")).isEmpty());
    EXPECT_TRUE(server.requestsTo(QStringLiteral("usercenter/user/send_email_code")).isEmpty());

    // The recovery's own wording is a key shown as it is.
    app::ForgetPasswordController recovery(repository());
    testing_support::await(recovery.sentOtpEmail());
    // Toasts from the registration part are still in the list, but this wording differs from
    // theirs, so they cannot satisfy the check.
    EXPECT_TRUE(shownToasts().contains(QStringLiteral("enter the email")));
    EXPECT_TRUE(server.requestsTo(QStringLiteral("usercenter/user/send_email_code")).isEmpty());
}

// Unlike at registration, letters alone or digits alone pass here.
TEST_F(RegisterChecksTest, RecoveryPasswordsAreExactlySixOfAnything)
{
    struct Case {
        const char* name;
        QString password;
        QString confirm;
        bool passes;
    };
    const Case cases[] = {
        {"six letters", "abcdef", "abcdef", true},
        {"six digits", "123456", "123456", true},
        {"five", "12345", "12345", false},
        {"mismatch", "123456", "123457", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::ForgetPasswordController controller(repository());
        controller.accountInput.setValue(QStringLiteral("ada"));
        controller.passwordInput.setValue(c.password);
        controller.confirmInput.setValue(c.confirm);
        // Put there beforehand, so that the clearing on a mismatch can be seen.
        controller.codeError.setValue(QStringLiteral("old code error"));
        EXPECT_EQ(controller.validateRegister(), c.passes);
        if (c.confirm != c.password) {
            EXPECT_TRUE(controller.codeError.value().isEmpty()) << "a mismatch clears the code error";
        }
    }
}

} // namespace
