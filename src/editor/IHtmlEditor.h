#pragma once

#include <QJsonArray>
#include <QString>

#include <optional>

class QWidget;

namespace qfm {

/// The HTML editor page of the page editor: our own `minimal.htm` with its
/// small script API, hosted in a browser view. The program uses
/// `WebEngineHtmlEditor`; tests use `FakeHtmlEditor`.
///
/// Every call waits for the page's answer with a time limit. A read that
/// got no answer is `std::nullopt`, never an empty text, so a failed read
/// cannot be mistaken for an empty page.
class IHtmlEditor {
public:
    /// What the host hands the editor page when it starts it.
    struct PageOptions {
        /// The style list: objects {title, block | inline, classes}.
        QJsonArray styles;
        /// The style sheet the text is shown with (CSS text).
        QString contentStyle;
        /// The editor's height in pixels; 0 leaves the page's default.
        int height = 0;
    };

    /// The longest wait for the editor page to load and start. The web
    /// engine's first start on a loaded machine takes well past 15 s; a
    /// wait that gave up then would leave the author an editor without its
    /// text, though the page would have come.
    static constexpr int kLoadTimeoutMs = 60000;
    /// The longest wait for the answer to one call.
    static constexpr int kCallTimeoutMs = 10000;

    virtual ~IHtmlEditor() = default;

    /// The view that shows the editor page (object name "WebBrowser1").
    virtual QWidget *widget() = 0;
    /// Loads the editor page and starts the editor; true once it takes
    /// text, false when that did not happen within `timeoutMs`.
    virtual bool load(const PageOptions &options, int timeoutMs = kLoadTimeoutMs) = 0;
    /// True once `load` succeeded.
    virtual bool isReady() const = 0;
    /// Replaces the page's text; false when the page did not take it.
    virtual bool setHtml(const QString &html) = 0;
    /// The page's text as an HTML fragment ("" for an empty editor);
    /// nothing when it could not be read. Nothing is read, and nothing
    /// replaced, while one of the page's own dialogs is open.
    virtual std::optional<QString> getHtml() = 0;
    /// True while one of the editor page's own dialogs (source code, link,
    /// table) is open: what is typed there reaches the text only when the
    /// dialog is saved, and then wherever the text is at that moment.
    virtual bool hasOpenDialog() = 0;
    /// The editor's height in pixels.
    virtual void setHeight(int pixels) = 0;
    /// Gives the keyboard's focus to the page's text, where the author
    /// left the caret: what is typed next goes into the text. Waits for
    /// nothing.
    virtual void focusText() = 0;
};

} // namespace qfm
