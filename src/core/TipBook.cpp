/*
 * Holds the tips read from an XML file and shows one at a time. `load` collects every `item`
 * element and resets the index. `chooseRandomStart` and `advance` keep `tipIndex` in 0..count()-1.
 * `currentHtml` transforms the tip at that index with the style sheet given to `load`.
 */
#include "core/TipBook.h"

#include "platform/xslt/XsltTransform.h"

#include <QRandomGenerator>

namespace qfm {

QString TipBook::tipFileName(const QString &appTitle)
{
    return appTitle.left(1).toLower() + QStringLiteral("tips.xml");
}

void TipBook::load(const QString &tipFile, const QString &styleSheet)
{
    m_styleSheet = styleSheet;
    m_tips.clear();
    if (m_doc.load(tipFile))
        m_tips = m_doc.selectElements(QStringLiteral("//item"));
    tipIndex = 0;
}

void TipBook::chooseRandomStart()
{
    // bounded(n) yields 0..n-1, so the index is always a valid tip.
    tipIndex = m_tips.isEmpty() ? 0 : int(QRandomGenerator::global()->bounded(count()));
}

void TipBook::advance()
{
    ++tipIndex;
    // With no tips, count() - 1 is -1, so the index falls back to 0.
    if (tipIndex > count() - 1)
        tipIndex = 0;
}

Status TipBook::currentHtml(QString &html) const
{
    html.clear();
    if (m_tips.isEmpty())
        return Status::success();
    XsltTransform sheet;
    if (const Status loaded = sheet.load(m_styleSheet); !loaded)
        return loaded;
    return sheet.transformToText(m_tips.at(tipIndex), {}, html);
}

} // namespace qfm
