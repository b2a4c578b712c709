/*
 * Stands in for a browser pane without a web engine. navigate and reload start a load that either
 * waits for a test to call completeLoad or failLoad, or ends on the next event-loop turn as
 * autoFinish says. Loads are numbered so that a deferred finish for a load since replaced or
 * stopped does nothing. Printing records the address and reports its outcome later through
 * printFinished.
 */
#include "mainwin/FakeBrowserPane.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTimer>
#include <QWidget>

namespace qfm {

FakeBrowserPane::FakeBrowserPane(QObject *parent) : IBrowserPane(parent) {}

FakeBrowserPane::~FakeBrowserPane()
{
    delete m_widget.data();
}

QWidget *FakeBrowserPane::widget()
{
    if (!m_widget) {
        m_widget = new QWidget;
        m_widget->setObjectName(QStringLiteral("WebBrowser1"));
    }
    return m_widget;
}

void FakeBrowserPane::begin(const QUrl &url)
{
    // A load still under way ends as stopped, as in the engine, while the
    // new one is already pending.
    const bool replacing = m_busy;
    const QUrl older = m_address;
    m_address = url;
    m_busy = true;
    const int load = ++m_loadNumber;
    if (replacing)
        emit loadStopped(older);
    if (autoFinish == AutoFinish::Off)
        return;
    QTimer::singleShot(0, this, [this, load] {
        // A deferred finish whose load number is no longer current, or that comes after a stop,
        // returns without effect.
        if (load != m_loadNumber || !m_busy)
            return;
        if (autoFinish == AutoFinish::Complete)
            completeLoad();
        else if (autoFinish == AutoFinish::Fail)
            failLoad();
    });
}

void FakeBrowserPane::navigate(const QUrl &url)
{
    navigations.append(url);
    begin(url);
}

void FakeBrowserPane::stop()
{
    ++stops;
    if (!m_busy)
        return;
    m_busy = false;
    emit loadStopped(m_address);
}

void FakeBrowserPane::reload()
{
    ++reloads;
    begin(m_address);
}

void FakeBrowserPane::print(QPrinter *)
{
    printed.append(m_address);
    if (onPrint)
        onPrint();
    // The outcome is taken now, so changing printSucceeds before the signal fires does not change
    // this print's result.
    const bool success = printSucceeds;
    QTimer::singleShot(0, this, [this, success] { emit printFinished(success); });
}

void FakeBrowserPane::printToPdf(const QString &filePath, const QPageLayout &layout)
{
    printed.append(m_address);
    if (onPrint)
        onPrint();
    bool success = printSucceeds;
    if (success) {
        QPdfWriter writer(filePath);
        writer.setPageLayout(layout);
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 400), m_address.fileName() + QLatin1Char(' ') + m_title);
        // A PDF print succeeds only if the painter ends cleanly after drawing the file name and
        // title.
        success = painter.end();
    }
    QTimer::singleShot(0, this, [this, success] { emit printFinished(success); });
}

void FakeBrowserPane::completeLoad()
{
    if (!m_busy)
        return;
    m_busy = false;
    // An address missing from `titles` gives an empty title, and titleChanged is emitted only when
    // the title differs.
    const QString title = titles.value(m_address);
    if (title != m_title) {
        m_title = title;
        emit titleChanged(m_title);
    }
    emit loadCompleted(m_address);
}

void FakeBrowserPane::failLoad(int errorCode, const QString &errorText)
{
    if (!m_busy)
        return;
    m_busy = false;
    emit loadFailed(m_address, errorCode, errorText);
}

} // namespace qfm
