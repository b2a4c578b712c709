#pragma once

#include "platform/base/Status.h"
#include "platform/xml/XmlDocument.h"

#include <QList>
#include <QString>

namespace qfm {

/// The tips of the day: every `item` element of the tip file, shown one at a
/// time through the language's `tips.xsl`.
class TipBook {
public:
    /// The tip file's name: the application title's first letter in lower
    /// case followed by "tips.xml".
    static QString tipFileName(const QString &appTitle);

    /// Reads the tips; a missing or unreadable file gives no tips.
    void load(const QString &tipFile, const QString &styleSheet);

    int count() const { return int(m_tips.size()); }
    int tipIndex = 0;

    /// Chooses a random start; the first tip shown is the one after it.
    void chooseRandomStart();
    /// Moves to the next tip, back to the first after the last.
    void advance();
    /// The HTML of the tip at `tipIndex` (empty with no tips or no sheet).
    Status currentHtml(QString &html) const;

private:
    XmlDocument m_doc;
    QList<XmlElement> m_tips;
    QString m_styleSheet;
};

} // namespace qfm
