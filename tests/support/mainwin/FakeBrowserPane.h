#pragma once

#include "mainwin/IBrowserPane.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>

namespace qfm {

/// A browser pane for tests: records what it is asked to do and finishes
/// loads when the test says so, or by itself on the next turn of the event
/// loop when `autoFinish` is set.
class FakeBrowserPane : public IBrowserPane {
    Q_OBJECT
public:
    /// How a navigation ends when nobody ends it by hand.
    enum class AutoFinish { Off, Complete, Fail };

    explicit FakeBrowserPane(QObject *parent = nullptr);
    ~FakeBrowserPane() override;

    QWidget *widget() override;
    void navigate(const QUrl &url) override;
    void stop() override;
    void reload() override;
    QUrl address() const override { return m_address; }
    QString title() const override { return m_title; }
    bool busy() const override { return m_busy; }
    void print(QPrinter *printer) override;
    /// Writes a one-page PDF file whose text is the page's address.
    void printToPdf(const QString &filePath, const QPageLayout &layout) override;

    /// Ends the load under way as loaded; the title is `titles[url]`.
    void completeLoad();
    /// Ends the load under way as failed.
    void failLoad(int errorCode = -105,
                  const QString &errorText = QStringLiteral("name not resolved"));

    AutoFinish autoFinish = AutoFinish::Off;
    /// Titles of the pages by address.
    QHash<QUrl, QString> titles;
    /// The answer of every print.
    bool printSucceeds = true;

    QList<QUrl> navigations;
    int reloads = 0;
    int stops = 0;
    QList<QUrl> printed;
    /// Runs after each print is recorded and before its end is signalled.
    std::function<void()> onPrint;

private:
    void begin(const QUrl &url);

    QPointer<QWidget> m_widget;
    QUrl m_address;
    QString m_title;
    bool m_busy = false;
    int m_loadNumber = 0;
};

} // namespace qfm
