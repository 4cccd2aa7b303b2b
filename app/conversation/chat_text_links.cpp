#include "app/conversation/chat_text_links.h"

#include "app/service/local_files.h"
#include "app/ui_kit/dialogs.h"
#include "app/web/web_library.h"
#include "framework/translations.h"

#include <QRegularExpression>
#include <QUrl>

namespace app {

namespace {

// The patterns were written for ASCII classes: no UseUnicodePropertiesOption, so \w and \b stay ASCII.
const QRegularExpression& preservePattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"((?:(?:https?):\/\/|www\.)[-a-zA-Z0-9@:%._\+~#=]{1,256}\.[a-zA-Z0-9()]{1,6}\b)"
                       R"(([-a-zA-Z0-9()@:%_\+.~#?&//=]*))"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& labelledPattern() {
    static const QRegularExpression pattern(QStringLiteral(R"(#(https?://[^\s#]+)#([^#]+)#)"));
    return pattern;
}

const QRegularExpression& domainPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"(((?:https?:\/\/)?(?:www\.)?(?:(?:[a-zA-Z0-9\-_]+\.[a-zA-Z]{2,})|)"
                       R"((?:\d{1,3}(?:\.\d{1,3}){3}))(?::\d+)?(?:\/[^\s]*)?))"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Splits every plain element at the matches of pattern; make builds the link element of a match.
template <typename Make>
std::vector<LinkElement> splitPlain(const std::vector<LinkElement>& elements,
                                    const QRegularExpression& pattern, Make make) {
    std::vector<LinkElement> out;
    for (const LinkElement& element : elements) {
        if (element.isLink) {
            out.push_back(element);
            continue;
        }
        qsizetype at = 0;
        auto matches = pattern.globalMatch(element.text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            if (match.capturedLength() == 0) {
                continue;
            }
            if (match.capturedStart() > at) {
                out.push_back({false, element.text.mid(at, match.capturedStart() - at), {}});
            }
            out.push_back(make(match));
            at = match.capturedEnd();
        }
        if (at < element.text.size()) {
            out.push_back({false, element.text.mid(at), {}});
        }
    }
    return out;
}

} // namespace

std::vector<LinkElement> preserveLinkifierParse(const std::vector<LinkElement>& elements) {
    return splitPlain(elements, preservePattern(), [](const QRegularExpressionMatch& match) {
        return LinkElement{true, match.captured(0), match.captured(0)};
    });
}

std::vector<LinkElement> labelledLinkParse(const std::vector<LinkElement>& elements) {
    return splitPlain(elements, labelledPattern(), [](const QRegularExpressionMatch& match) {
        return LinkElement{true, match.captured(2), match.captured(1)};
    });
}

LinkifiedText linkifySelectable(const QString& text) {
    const std::vector<LinkElement> elements = labelledLinkParse(preserveLinkifierParse({{false, text, {}}}));
    LinkifiedText out;
    for (const LinkElement& element : elements) {
        if (element.isLink) {
            out.links.push_back(
                {static_cast<int>(out.text.size()), static_cast<int>(element.text.size()), element.url});
        }
        out.text += element.text;
    }
    return out;
}

std::vector<LinkSpan> parseTextWithLinks(const QString& text) {
    std::vector<LinkSpan> spans;
    auto matches = domainPattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedLength() > 0) {
            spans.push_back({static_cast<int>(match.capturedStart()),
                             static_cast<int>(match.capturedLength()), match.captured(0)});
        }
    }
    return spans;
}

QString withWebScheme(const QString& address) {
    // A scheme is letters, digits, "+", "-" and "." before the first ":"; one with a dot is a host with a
    // port ("example.com:8080"), and a name without a colon has none at all.
    static const QRegularExpression scheme(QStringLiteral(R"(^([a-zA-Z][a-zA-Z0-9+.\-]*):)"));
    const QRegularExpressionMatch match = scheme.match(address);
    if (match.hasMatch() && !match.captured(1).contains(QLatin1Char('.'))) {
        return address;
    }
    return QStringLiteral("https://") + address;
}

bool isOpenableWebAddress(const QString& address) {
    const QUrl url(withWebScheme(address.trimmed()), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool openMessageLink(const QString& address, LinkOpening how) {
    const QString target = withWebScheme(address.trimmed());
    bool opened = false;
    if (isOpenableWebAddress(target)) {
        switch (how) {
        case LinkOpening::browser:
            opened = WindowsOpenFileClass::openFileMethod(target);
            break;
        case LinkOpening::webWindow:
        case LinkOpening::inAppPage:
            // A chat's link never gets the web service's window and its bridge: the link page runs on the
            // link profile.
            opened = WebLibrary::openLinkPage(target);
            break;
        }
        if (opened) {
            return true;
        }
    }
    CustomAlertOptions options;
    options.title = framework::translate(QStringLiteral("error"));
    options.button1Color = QColor(0x9D, 0x6F, 0xFF);
    showCustomAlertDialog(framework::translate(QStringLiteral("close")),
                          framework::translate(QStringLiteral("unable_open_link")), std::move(options));
    return false;
}

} // namespace app
