#pragma once

#include "editor/IHtmlEditor.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace qfm {

/// The HTML editor for tests: holds the text in memory and records the
/// calls. `failReads` makes every read fail, `failWrites` every write,
/// `failLoad` the page load; `dialogOpen` stands for one of the page's
/// dialogs being open (reads and writes fail meanwhile). `duringRead` runs
/// inside every read, where the real page's answer is awaited; `duringWrite`
/// inside every write the page takes.
class FakeHtmlEditor : public IHtmlEditor {
public:
    FakeHtmlEditor();
    ~FakeHtmlEditor() override;

    QWidget *widget() override { return m_widget; }
    bool load(const PageOptions &options, int timeoutMs = kLoadTimeoutMs) override;
    bool isReady() const override { return ready; }
    bool setHtml(const QString &text) override;
    std::optional<QString> getHtml() override;
    bool hasOpenDialog() override { return dialogOpen; }
    void setHeight(int pixels) override { height = pixels; }
    void focusText() override
    {
        if (m_widget)
            m_widget->setFocus(Qt::OtherFocusReason);
    }

    QString html;
    bool ready = false;
    bool failLoad = false;
    bool failReads = false;
    bool failWrites = false;
    bool dialogOpen = false;
    std::function<void()> duringRead;
    std::function<void()> duringWrite;
    int height = 0;
    PageOptions options;
    /// Every text written, in order.
    QStringList written;
    int reads = 0;

private:
    QPointer<QWidget> m_widget;
};

} // namespace qfm
