/*
 * Turns the multipart body of a recorded request into named text fields and a file, so tests can
 * assert on what was sent. parseForm steps from one boundary marker to the next and stops at the
 * closing marker or at a part that is cut short, returning what it has so far. One file is kept: a
 * later file part replaces an earlier one, while order lists text and file parts alike.
 */
#pragma once

#include "tests/fakes/fake_api_server.h"

#include <QByteArray>
#include <QMap>
#include <QString>

namespace files_tests {

// A multipart form as the fake API received it: the text fields and the file part.
struct ReceivedForm {
    QMap<QString, QString> fields;
    QStringList order; // field names as sent
    bool hasFile = false;
    QString fileName;
    QByteArray file;

    // An absent field reads like an empty one; ask fields.contains to tell them apart.
    [[nodiscard]] QString field(const QString& name) const { return fields.value(name); }
};

inline ReceivedForm parseForm(const fakes::ApiRequest& request)
{
    ReceivedForm form;
    const QByteArray type = request.header("content-type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0) {
        return form;
    }
    QByteArray boundary = type.mid(at + 9);
    if (boundary.startsWith('"')) {
        boundary = boundary.mid(1, boundary.size() - 2);
    }
    const QByteArray marker = "--" + boundary;
    const QByteArray& body = request.body;
    qsizetype position = body.indexOf(marker);
    while (position >= 0) {
        position += marker.size();
        if (body.mid(position, 2) == "--") {
            break;
        }
        position += 2; // CRLF after the marker
        const qsizetype headEnd = body.indexOf("\r\n\r\n", position);
        const qsizetype next = body.indexOf("\r\n" + marker, headEnd);
        if (headEnd < 0 || next < 0) {
            break;
        }
        const QByteArray head = body.mid(position, headEnd - position);
        // The 4 skips the blank line after the headers; the CRLF before the next marker isn't
        // content.
        const QByteArray content = body.mid(headEnd + 4, next - headEnd - 4);
        // name=" also occurs inside filename=", so the part's own name must come first in the
        // header.
        const qsizetype nameAt = head.indexOf("name=\"");
        const QString name = QString::fromUtf8(head.mid(nameAt + 6, head.indexOf('"', nameAt + 6) - nameAt - 6));
        const qsizetype fileAt = head.indexOf("filename=\"");
        if (fileAt >= 0) {
            form.hasFile = true;
            form.fileName = QString::fromUtf8(head.mid(fileAt + 10, head.indexOf('"', fileAt + 10) - fileAt - 10));
            form.file = content;
        } else {
            form.fields.insert(name, QString::fromUtf8(content));
        }
        form.order.append(name);
        // Skips the CRLF and lands on the marker, whose length the loop then adds.
        position = next + 2;
    }
    return form;
}

} // namespace files_tests
