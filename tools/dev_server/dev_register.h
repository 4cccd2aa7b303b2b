#pragma once

#include "tests/fakes/fake_api_server.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <map>

namespace devserver {

// One part of a multipart form: its text, or a file's name and bytes.
struct FormPart {
    QString fileName;
    QByteArray content;
};

// The parts of a multipart request by field name; empty when the request is not multipart.
[[nodiscard]] std::map<QString, FormPart> multipartParts(const fakes::ApiRequest& request);

// The questions the development server offers for registration and recovery.
[[nodiscard]] QList<QPair<qint64, QString>> seededQuestions();

} // namespace devserver
