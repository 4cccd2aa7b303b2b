#pragma once

#include "app/service/http/api_response.h"
#include "app/service/http/app_exception.h"
#include "app/service/http/repository_impl.h"
#include "app/service/records/record_json.h"

#include <QList>

#include <optional>

namespace app {

// A record read from the reply's data, which must be a map; a value of the wrong kind in it fails the
// operation like a data that is no map.
template <typename Record> Record recordFrom(const ApiResponse& reply) {
    try {
        return Record::fromJson(RepositoryImpl::dataMap(reply));
    } catch (const records::RecordFormatError& error) {
        throw AppException(-1, QStringLiteral("type error: ") + QString::fromUtf8(error.what()));
    }
}

// As recordFrom, but a reply without data gives nothing.
template <typename Record> std::optional<Record> optionalRecordFrom(const ApiResponse& reply) {
    if (reply.data.is_null()) {
        return std::nullopt;
    }
    return recordFrom<Record>(reply);
}

// The envelope, or nothing when it carries no data.
inline std::optional<ApiResponse> envelopeOrNothing(ApiResponse reply) {
    if (reply.data.is_null()) {
        return std::nullopt;
    }
    return reply;
}

// A list of ids as a JSON list, in the order given.
inline nlohmann::ordered_json idList(const QList<qint64>& ids) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const qint64 id : ids) {
        list.push_back(id);
    }
    return list;
}

// An empty remark goes out as null.
inline nlohmann::ordered_json remarkOrNull(const QString& remark) {
    return remark.isEmpty() ? nlohmann::ordered_json() : nlohmann::ordered_json(remark.toStdString());
}

// A text as the request bodies carry it.
inline std::string wireText(const QString& value) {
    return value.toStdString();
}

} // namespace app
