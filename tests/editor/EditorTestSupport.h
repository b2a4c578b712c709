// Shared pieces of the page editor's tests: a main window that is never
// shown, a wait on the event loop, and the book the editor tests open.
#pragma once

#include "book/clsLab.h"
#include "core/AppState.h"
#include "editor/IEditorMainHost.h"
#include "editor/IPageEditorView.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <functional>

namespace qfm::test {

/// The main window as the editor sees it: hidden; counts the editor's closes.
class TestMainHost : public IEditorMainHost {
public:
    bool isMainWindowVisible() const override { return false; }
    void showPageInMainWindow(const QString &) override {}
    void setProgramOptionsEnabled(bool) override {}
    void editorClosed(clsLab &) override { ++closed; }
    int closed = 0;
};

/// The editor window as its session sees it: records what it is shown.
class RecordingEditorView : public IPageEditorView {
public:
    void setCaption(const QString &text) override { caption = text; }
    PageFields fields() const override { return shown; }
    void showFields(const PageFields &fields) override { shown = fields; }
    void showBookCopyright(const QString &text) override { shown.copyright = text; }
    void showGotoMenu(const QStringList &entries) override { gotoMenu = entries; }
    void displayPicture() override { ++pictures; }
    void hidePictureBrowser() override {}
    void followInMainWindow(int page) override { followed << page; }
    void setBusy(bool) override {}
    void closeWindow() override { ++closes; }

    QString caption;
    PageFields shown;
    QStringList gotoMenu;
    QList<int> followed;
    int pictures = 0;
    int closes = 0;
};

/// Places `book` as the book "Tour" (Tools, Office) on a shelf in `shelf`
/// and makes its folder.
inline bool placeTourBook(clsLab &book, const QString &shelf)
{
    book.TopDir = shelf + QLatin1Char('/');
    book.LabType = QStringLiteral("Tools");
    book.LabCategory = QStringLiteral("Office");
    book.CurrentFormat = QStringLiteral("Book");
    book.LabName = QStringLiteral("Tour");
    return QDir().mkpath(book.labPath());
}

/// Writes the tour book in `shelf` with `pages` pages, each with the text
/// `pageText` gives it; `eachPage`, when given, then acts on the writer at
/// that page (to give it a picture, say). True when the book file was
/// written.
inline bool writeTourBook(const QString &shelf, int pages,
                          const std::function<QString(int)> &pageText,
                          const std::function<bool(clsLab &, int)> &eachPage = {})
{
    AppState writerApp;
    clsLab writer(writerApp);
    if (!placeTourBook(writer, shelf))
        return false;
    for (int page = 1; page <= pages; ++page) {
        writer.GoToSlide(std::int16_t(page));
        writer.setCurrentText(pageText(page));
        if (eachPage && !eachPage(writer, page))
            return false;
    }
    return writer.LabToXMLFile().ok();
}

/// Every page's stored text ("[Empty]" as an empty text), the current page
/// left as it was.
inline QStringList pageTexts(clsLab &book)
{
    const std::int16_t kept = book.SlideIndex;
    QStringList texts;
    for (int page = 1; page <= book.MaxCount(); ++page) {
        book.SlideIndex = std::int16_t(page);
        const QString text = book.CurrentText();
        texts << (text == QLatin1String("[Empty]") ? QString() : text);
    }
    book.SlideIndex = kept;
    return texts;
}

} // namespace qfm::test
