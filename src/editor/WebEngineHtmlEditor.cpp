#include "editor/WebEngineHtmlEditor.h"

#include "platform/base/CommandWait.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>

namespace qfm {

namespace {

QString jsonString(const QString &text)
{
    // A JSON array of one string is valid script; its item is the string.
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

} // namespace

WebEngineHtmlEditor::WebEngineHtmlEditor(const QString &page, PageAccess access, QWidget *parent)
    : m_page(QUrl::fromLocalFile(page)),
      m_views(std::move(access), WebViewFactory::Shows::EditorPage)
{
    m_view = m_views.createView(parent);
    m_view->setObjectName(QStringLiteral("WebBrowser1"));
}

WebEngineHtmlEditor::~WebEngineHtmlEditor() = default;

int WebEngineHtmlEditor::blockedRequests() const
{
    return m_views.blockedRequests();
}

QWidget *WebEngineHtmlEditor::widget()
{
    return m_view;
}

std::optional<QVariant> WebEngineHtmlEditor::evaluate(const QString &expression, int timeoutMs)
{
    if (!m_view)
        return std::nullopt;
    // The answer may come after the wait gave up; it then lands in the
    // shared state, which outlives this call.
    struct Answer {
        bool done = false;
        QVariant value;
        QEventLoop *loop = nullptr;
    };
    auto answer = std::make_shared<Answer>();
    const QString script =
        QStringLiteral("(function(){try{return {ok:true,value:(%1)};}catch(e){return {ok:false,error:String(e)};}})()")
            .arg(expression);
    m_view->page()->runJavaScript(script, QWebEngineScript::MainWorld, [answer](const QVariant &value) {
        answer->done = true;
        answer->value = value;
        if (answer->loop)
            answer->loop->quit();
    });
    if (!answer->done) {
        QEventLoop loop;
        answer->loop = &loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        // Every command waits here for the page; a key or click served now
        // would start another command inside this one.
        waitInCommand(loop);
        answer->loop = nullptr;
    }
    if (!answer->done)
        return std::nullopt;
    const QVariantMap result = answer->value.toMap();
    if (!result.value(QStringLiteral("ok")).toBool())
        return std::nullopt;
    return result.value(QStringLiteral("value"));
}

bool WebEngineHtmlEditor::load(const PageOptions &options, int timeoutMs)
{
    m_ready = false;
    if (!m_view)
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    auto loaded = std::make_shared<std::optional<bool>>();
    QEventLoop loop;
    QWebEnginePage *page = m_views.replacePage(m_view, m_page);
    if (!page)
        return false;
    const QMetaObject::Connection connection =
        QObject::connect(page, &QWebEnginePage::loadFinished, &loop, [loaded, &loop](bool ok) {
            *loaded = ok;
            loop.quit();
        });
    page->load(m_page);
    if (!loaded->has_value()) {
        QTimer::singleShot(std::max<qint64>(deadline.remainingTime(), 0), &loop, &QEventLoop::quit);
        waitInCommand(loop);
    }
    QObject::disconnect(connection);
    if (!loaded->value_or(false))
        return false;

    QJsonObject init;
    init.insert(QStringLiteral("styles"), options.styles);
    init.insert(QStringLiteral("contentStyle"), options.contentStyle);
    init.insert(QStringLiteral("height"), options.height);
    const QString json = QString::fromUtf8(QJsonDocument(init).toJson(QJsonDocument::Compact));
    if (!evaluate(QStringLiteral("qfmEditor.init(%1)").arg(json),
                  int(std::max<qint64>(deadline.remainingTime(), 1))))
        return false;
    // The editor starts asynchronously; ask until it says it is ready.
    while (!deadline.hasExpired()) {
        const auto ready = evaluate(QStringLiteral("qfmEditor.isReady()"),
                                    int(std::max<qint64>(deadline.remainingTime(), 1)));
        if (ready && ready->toBool()) {
            m_ready = true;
            return true;
        }
        QEventLoop pause;
        QTimer::singleShot(50, &pause, &QEventLoop::quit);
        waitInCommand(pause);
    }
    return false;
}

bool WebEngineHtmlEditor::setHtml(const QString &html)
{
    if (!m_ready)
        return false;
    const auto done = evaluate(QStringLiteral("qfmEditor.setHtml(%1)").arg(jsonString(html)));
    return done && done->toBool();
}

std::optional<QString> WebEngineHtmlEditor::getHtml()
{
    if (!m_ready)
        return std::nullopt;
    const auto html = evaluate(QStringLiteral("qfmEditor.getHtml()"));
    if (!html || html->typeId() != QMetaType::QString)
        return std::nullopt;
    return html->toString();
}

bool WebEngineHtmlEditor::hasOpenDialog()
{
    if (!m_ready)
        return false;
    const auto open = evaluate(QStringLiteral("qfmEditor.dialogOpen()"));
    return open && open->toBool();
}

void WebEngineHtmlEditor::setHeight(int pixels)
{
    // Layout only: no answer is awaited, so a resize never waits for the page.
    if (m_ready && m_view)
        m_view->page()->runJavaScript(QStringLiteral("qfmEditor.setHeight(%1)").arg(pixels),
                                      QWebEngineScript::MainWorld);
}

void WebEngineHtmlEditor::focusText()
{
    if (!m_view)
        return;
    // The view's focus only reaches the page; inside it the text is an
    // editable frame of its own, which the page's focus does not enter.
    m_view->setFocus(Qt::OtherFocusReason);
    if (m_ready)
        m_view->page()->runJavaScript(QStringLiteral("qfmEditor.focus()"),
                                      QWebEngineScript::MainWorld);
}

} // namespace qfm
