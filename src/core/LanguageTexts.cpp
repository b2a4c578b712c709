/*
 * Holds the chosen language's message table, filled from an XML dictionary file. It turns message
 * ids into display texts, into lower-case parameter forms, and into texts whose "{01}" and "{02}"
 * marks are filled with one or two values.
 */
#include "core/LanguageTexts.h"

#include "core/xmlHash.h"
#include "platform/text/SedEngine.h"

namespace qfm {

bool LanguageTexts::load(const QString &fileName)
{
    return xmlHash().getDict(m_texts, fileName);
}

QString LanguageTexts::GetLangText(const QString &id) const
{
    // The empty id is checked before the lookup, so it never turns into "BLANK ()".
    if (id.isEmpty())
        return {};
    const QString text = m_texts.value(id, id);
    return text.isEmpty() ? QStringLiteral("BLANK (") + id + QLatin1Char(')') : text;
}

QString LanguageTexts::GetLangParam(const QString &id) const
{
    if (id.isEmpty())
        return {};
    QString text = m_texts.value(id, id);
    if (text.isEmpty())
        text = QStringLiteral("BLANK");
    // For example, an entry "&Open File" gives "open file".
    return text.remove(QLatin1Char('&')).toLower();
}

QString LanguageTexts::formatLangText(const QString &id, const QString &value) const
{
    return SedEngine::replaceLiteral(GetLangText(id), QStringLiteral("{01}"), value);
}

QString LanguageTexts::formatLangText(const QString &id, const QString &first,
                                      const QString &second) const
{
    // Split at the second mark first, so that a "{02}" in the first value
    // stays as it is.
    const QStringList parts = GetLangText(id).split(QStringLiteral("{02}"));
    QStringList filled;
    for (const QString &part : parts)
        filled.append(SedEngine::replaceLiteral(part, QStringLiteral("{01}"), first));
    // The second value goes in only when the parts are joined, after every part has had "{01}"
    // replaced, so marks inside either value stay as they are.
    return filled.join(second);
}

} // namespace qfm
