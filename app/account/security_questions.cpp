/*
 * Turns the server's security-question reply into typed records and back, and applies the rules by
 * which two slots pick from one loaded list. Reading is tolerant: a missing key or a wrong type
 * becomes an empty value instead of an exception, and writing puts null in its place. While
 * choosing, the selectedSlot marks in the list are the shared state, and the slot records are
 * copies of list entries. QuestionChoice::apply wraps select for observable values, and
 * unansweredQuestionKey names the first gap in the filled-in slots.
 */
#include "app/account/security_questions.h"

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// A number written as 3.0 is accepted and a fraction is cut towards zero, so 3.7 gives 3; the
// string "3" and null give no value.
std::optional<qint64> integerAt(const Json& map, const char* key)
{
    const auto found = map.find(key);
    if (found == map.end() || !found->is_number()) {
        return std::nullopt;
    }
    return found->is_number_integer() ? found->get<qint64>() : static_cast<qint64>(found->get<double>());
}

std::optional<QString> textFieldAt(const Json& map, const char* key)
{
    const auto found = map.find(key);
    if (found == map.end() || !found->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(found->get<std::string>());
}

// An absent value becomes JSON null, so toJson writes the key whether or not there is a value.
Json jsonOf(const std::optional<qint64>& value) { return value ? Json(*value) : Json(); }
Json jsonOf(const std::optional<QString>& value) { return value ? Json(value->toStdString()) : Json(); }

} // namespace

ListElementQuestion ListElementQuestion::fromJson(const Json& map)
{
    ListElementQuestion record;
    if (!map.is_object()) {
        return record;
    }
    record.userId = integerAt(map, "user_id");
    record.question = textFieldAt(map, "question");
    record.remark = textFieldAt(map, "remark");
    record.status = integerAt(map, "status");
    record.ubOperatorId = integerAt(map, "ub_operator_id");
    return record;
}

Json ListElementQuestion::toJson() const
{
    Json map = Json::object();
    map["user_id"] = jsonOf(userId);
    map["question"] = jsonOf(question);
    map["remark"] = jsonOf(remark);
    map["status"] = jsonOf(status);
    map["ub_operator_id"] = jsonOf(ubOperatorId);
    return map;
}

QuestionData QuestionData::fromJson(const Json& map)
{
    QuestionData data;
    if (!map.is_object()) {
        return data;
    }
    if (const auto list = map.find("list"); list != map.end() && list->is_array()) {
        // An entry that is not an object still takes its place in the list as an empty record;
        // without a userId, select can never match it.
        for (const Json& entry : *list) {
            data.list.append(ListElementQuestion::fromJson(entry));
        }
    }
    data.pageSize = integerAt(map, "pageSize");
    data.total = integerAt(map, "total");
    return data;
}

Json QuestionData::toJson() const
{
    Json map = Json::object();
    Json entries = Json::array();
    for (const ListElementQuestion& entry : list) {
        entries.push_back(entry.toJson());
    }
    map["list"] = std::move(entries);
    map["pageSize"] = jsonOf(pageSize);
    map["total"] = jsonOf(total);
    return map;
}

QuestionsModel QuestionsModel::fromJson(const Json& map)
{
    QuestionsModel model;
    // value() throws on anything but an object, so this check has to come before it.
    if (!map.is_object()) {
        return model;
    }
    model.status = map.value("status", Json());
    model.msg = map.value("msg", Json());
    if (const auto data = map.find("data"); data != map.end() && data->is_object()) {
        model.data = QuestionData::fromJson(*data);
    }
    return model;
}

Json QuestionsModel::toJson() const
{
    Json map = Json::object();
    map["status"] = status;
    map["msg"] = msg;
    map["data"] = data ? data->toJson() : Json();
    return map;
}

// Example: slot 1 holds A and B is tapped for slot 1. B gets mark 1, A goes back to 0, first
// becomes B and changes grows by 2; tapping B again clears its mark, empties first and adds 1.
QuestionChoice::Outcome QuestionChoice::select(QList<ListElementQuestion>& list, ListElementQuestion& first,
                                               ListElementQuestion& second, const ListElementQuestion& question,
                                               int slot, int& changes)
{
    ListElementQuestion& held = slot == 1 ? first : second;
    ListElementQuestion* element = nullptr;
    for (ListElementQuestion& entry : list) {
        // Two absent ids compare equal as optionals, so the entry must have one before the
        // comparison counts.
        if (entry.userId && entry.userId == question.userId) {
            element = &entry;
            break;
        }
    }
    // Taken by the other slot, or not in the list.
    if (!element || (element->selectedSlot != 0 && element->selectedSlot != slot)) {
        return Outcome::ignored;
    }
    if (element->selectedSlot == slot) {
        element->selectedSlot = 0;
        ++changes;
        held = ListElementQuestion();
        return Outcome::released;
    }
    element->selectedSlot = slot;
    // The copy is taken after the mark is set, so the held record carries its slot number too.
    held = *element;
    for (ListElementQuestion& entry : list) {
        if (&entry != element && entry.selectedSlot == slot) {
            entry.selectedSlot = 0;
            ++changes;
        }
    }
    ++changes;
    return Outcome::chosen;
}

// select works on copies, so an ignored tap leaves the observables untouched, and the marks in the
// list are already final when the observables are set.
bool QuestionChoice::apply(QuestionsModel& model, framework::Rx<ListElementQuestion>& first,
                           framework::Rx<ListElementQuestion>& second, framework::Rx<int>& menuChangeCount,
                           const ListElementQuestion& question, int slot)
{
    if (!model.data) {
        return false;
    }
    ListElementQuestion newFirst = first.value();
    ListElementQuestion newSecond = second.value();
    int changes = 0;
    const Outcome outcome = select(model.data->list, newFirst, newSecond, question, slot, changes);
    if (outcome == Outcome::ignored) {
        return false;
    }
    first.setValue(newFirst);
    second.setValue(newSecond);
    menuChangeCount.setValue(menuChangeCount.value() + changes);
    return outcome == Outcome::chosen;
}

// Only emptiness is checked, so an answer made of blanks passes.
const char* unansweredQuestionKey(const ListElementQuestion& first, const QString& firstAnswer,
                                  const ListElementQuestion& second, const QString& secondAnswer)
{
    if (!first.userId) {
        return "please_select_first_question";
    }
    if (firstAnswer.isEmpty()) {
        return "the_first_answer_is_empty";
    }
    if (!second.userId) {
        return "please_select_second_question";
    }
    if (secondAnswer.isEmpty()) {
        return "the_second_answer_is_empty";
    }
    return nullptr;
}

} // namespace app
