#pragma once

#include "framework/rx.h"

#include <nlohmann/json.hpp>

#include <QList>
#include <QString>

#include <optional>

namespace app {

// One security question as the server lists it. "user_id" is the question's own id: it is what the
// requests send as "question_one_id" / "question_two_id", and records are matched by it. selectedSlot is
// the pages' own mark (0 free, 1 or 2 the slot holding it) and never part of the map form.
struct ListElementQuestion {
    std::optional<qint64> userId;
    std::optional<QString> question;
    std::optional<QString> remark;
    std::optional<qint64> status;
    std::optional<qint64> ubOperatorId;
    int selectedSlot = 0;

    [[nodiscard]] static ListElementQuestion fromJson(const nlohmann::ordered_json& map);
    // "user_id", "question", "remark", "status", "ub_operator_id", in that order (null when absent).
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // The id the requests send: the record's id, or 0 for the placeholder.
    [[nodiscard]] qint64 requestId() const { return userId.value_or(0); }
    bool operator==(const ListElementQuestion&) const = default;
};

// The toast key of the first gap in two question slots, slot 1 first: a question not chosen, then its answer
// left empty; none when both are answered.
[[nodiscard]] const char* unansweredQuestionKey(const ListElementQuestion& first, const QString& firstAnswer,
                                                const ListElementQuestion& second, const QString& secondAnswer);

// The question list: "list" in server order (absent gives an empty list), "pageSize", "total".
struct QuestionData {
    QList<ListElementQuestion> list;
    std::optional<qint64> pageSize;
    std::optional<qint64> total;

    [[nodiscard]] static QuestionData fromJson(const nlohmann::ordered_json& map);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    bool operator==(const QuestionData&) const = default;
};

// The envelope form of the list: "status", "msg", "data" (null without data).
struct QuestionsModel {
    nlohmann::ordered_json status;
    nlohmann::ordered_json msg;
    std::optional<QuestionData> data;

    [[nodiscard]] static QuestionsModel fromJson(const nlohmann::ordered_json& map);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    bool operator==(const QuestionsModel&) const = default;
};

// The two question slots of a page over its loaded list. Both pages choose questions the same way: a
// question held by the other slot cannot be taken, a new choice releases the slot's previous question,
// and tapping the slot's own question releases it and puts the slot back to the placeholder, so the two
// slots never hold one question.
struct QuestionChoice {
    enum class Outcome { ignored, released, chosen };
    // Applies a tap on question in the menu of slot (1 or 2). changes counts each mark written.
    static Outcome select(QList<ListElementQuestion>& list, ListElementQuestion& first, ListElementQuestion& second,
                          const ListElementQuestion& question, int slot, int& changes);
    // The same on a page's observable pair: the marks go into model's list, menuChangeCount grows by the
    // marks written; true when the slot took the question (its menu then closes).
    static bool apply(QuestionsModel& model, framework::Rx<ListElementQuestion>& first,
                      framework::Rx<ListElementQuestion>& second, framework::Rx<int>& menuChangeCount,
                      const ListElementQuestion& question, int slot);
};

} // namespace app
