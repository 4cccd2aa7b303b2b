#pragma once

#include <QString>

#include <vector>

namespace app {

// One link inside a shown text: the range it covers (UTF-16 code units) and the address it opens.
struct LinkSpan {
    int start = 0;
    int length = 0;
    QString target;
    bool operator==(const LinkSpan&) const = default;
};

// A piece of a linkified text: plain text, or a link showing text and opening url.
struct LinkElement {
    bool isLink = false;
    QString text;
    QString url;
    bool operator==(const LinkElement&) const = default;
};

// A text as the selectable text body shows it: the shown text (labelled links replaced by their labels)
// and its links.
struct LinkifiedText {
    QString text;
    std::vector<LinkSpan> links;
};

// The address detector of the selectable text: every address with a scheme or "www.", kept exactly as
// typed. Link elements pass unchanged; empty plain runs are dropped.
[[nodiscard]] std::vector<LinkElement> preserveLinkifierParse(const std::vector<LinkElement>& elements);
// "#https://host/path#label#": the label shown, the address opened; only on plain elements.
[[nodiscard]] std::vector<LinkElement> labelledLinkParse(const std::vector<LinkElement>& elements);
// Both detectors in their order over a text, flattened into the shown text and its spans.
[[nodiscard]] LinkifiedText linkifySelectable(const QString& text);
// The mention body's detector: addresses with or without scheme, bare domain names and IPv4 addresses with
// an optional port and path.
[[nodiscard]] std::vector<LinkSpan> parseTextWithLinks(const QString& text);

// How a message's link opens.
enum class LinkOpening { browser, webWindow, inAppPage };

// The address with "https://" in front when it names no scheme ("www.example.com", "example.com/x",
// "1.2.3.4:80"); as it is otherwise.
[[nodiscard]] QString withWebScheme(const QString& address);
// Whether the address (after withWebScheme) is an http or https address, the only ones a message may open.
[[nodiscard]] bool isOpenableWebAddress(const QString& address);
// Opens a link from a message: an address without a scheme gets "https://"; only http and https open
// (through the file opener, or the link page on the link profile for a web-view window and the in-app
// page); anything else ("file:", "javascript:",
// custom schemes) is refused with the snack bar "error" / "unable_open_link". True when it was handed on.
bool openMessageLink(const QString& address, LinkOpening how = LinkOpening::browser);

} // namespace app
