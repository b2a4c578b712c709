#include "platform/web/PageScripts.h"

#include <QFile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

// The scripts live in a resource file compiled into this static library;
// the linker keeps its registration only when something calls it.
static void registerPageScripts()
{
    Q_INIT_RESOURCE(page_scripts);
}

namespace qfm {

QString pageScript(PageScript script)
{
    registerPageScripts();
    const QString name = script == PageScript::NoPeerConnections
                             ? QStringLiteral(":/web/no-peer-connections.js")
                             : QStringLiteral(":/web/mail-activations.js");
    QFile file(name);
    // Built into the program: a missing one is a broken build, and a page
    // must never be shown without its guard.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The page script %s is missing from the program", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

quint32 pageScriptWorld()
{
    return QWebEngineScript::ApplicationWorld;
}

QWebEngineScript injectedPageScript(PageScript script)
{
    QWebEngineScript injected;
    injected.setInjectionPoint(QWebEngineScript::DocumentCreation);
    injected.setSourceCode(pageScript(script));
    if (script == PageScript::NoPeerConnections) {
        injected.setName(QStringLiteral("qfm-no-peer-connections"));
        injected.setWorldId(QWebEngineScript::MainWorld);
        injected.setRunsOnSubFrames(true);
    } else {
        injected.setName(QStringLiteral("qfm-mail-activations"));
        injected.setWorldId(pageScriptWorld());
        injected.setRunsOnSubFrames(false);
    }
    return injected;
}

void injectPageScripts(QWebEngineScriptCollection &scripts)
{
    for (const PageScript script : {PageScript::NoPeerConnections, PageScript::MailActivations})
        scripts.insert(injectedPageScript(script));
}

} // namespace qfm
