#include "editor/FakeHtmlEditor.h"

namespace qfm {

FakeHtmlEditor::FakeHtmlEditor() : m_widget(new QWidget)
{
    m_widget->setObjectName(QStringLiteral("WebBrowser1"));
}

FakeHtmlEditor::~FakeHtmlEditor()
{
    delete m_widget.data();
}

bool FakeHtmlEditor::load(const PageOptions &pageOptions, int)
{
    options = pageOptions;
    ready = !failLoad;
    return ready;
}

bool FakeHtmlEditor::setHtml(const QString &text)
{
    if (!ready || failWrites)
        return false;
    html = text;
    // Every accepted write is kept in order.
    written << text;
    return true;
}

std::optional<QString> FakeHtmlEditor::getHtml()
{
    // Counted before the checks, so failed reads count too.
    ++reads;
    if (!ready || failReads)
        return std::nullopt;
    return html;
}

} // namespace qfm
