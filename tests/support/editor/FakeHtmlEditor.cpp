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
    if (!ready || failWrites || dialogOpen)
        return false;
    html = text;
    written << text;
    // A copy: the hook may replace itself.
    if (const std::function<void()> hook = duringWrite; hook)
        hook();
    return true;
}

std::optional<QString> FakeHtmlEditor::getHtml()
{
    ++reads;
    // What the page holds when the read starts is the answer, whatever
    // happens while it is awaited.
    const QString answer = html;
    const bool failed = !ready || failReads || dialogOpen;
    // A copy: the hook may replace itself.
    if (const std::function<void()> hook = duringRead; hook)
        hook();
    if (failed)
        return std::nullopt;
    return answer;
}

} // namespace qfm
