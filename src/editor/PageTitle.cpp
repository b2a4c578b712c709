/*
 * Builds the page editor's caption, a new page's default HTML and a title derived from a page's
 * text, with the title text stripped through sed commands run by SedEngine.
 */
#include "editor/PageTitle.h"

#include "platform/text/SedEngine.h"

namespace qfm {

QString editorCaption(const QString &edtsText, int slideIndex, int maxCount, const QString &labName)
{
    return edtsText + QStringLiteral("  ") + QString::number(slideIndex) + QStringLiteral(" of ") +
           QString::number(maxCount) + QStringLiteral("  ") + labName;
}

QString blankPageText(const QString &labName)
{
    return QStringLiteral("<html>\r\n<head><title>Tutorial: ") + labName +
           QStringLiteral("</title></head>\r\n<body>\r\n<p></p></body>\r\n</html>");
}

std::optional<QString> derivedPageTitle(const SedEngine &sed, const QString &text, const QString &title,
                                        const QString &blankPage)
{
    // The comparison is exact: an untouched page with this book's blank text gets no derived
    // title.
    if (text == blankPage)
        return std::nullopt;
    if (!title.isEmpty() && title != QLatin1String("[Empty]"))
        return std::nullopt;
    // Example: "<html><body><p>Hi.\r\nYou</p></body></html>" loses everything up to <body>, then
    // from </body>, then the tags and line breaks, leaving "Hi.You".
    QString derived = text;
    for (const char *command : {"s|.*<body>||igs", "s|</body>.*||igs", "s|<.*?>||igs", "s|[\\n\\r]||igs"})
        derived = sed.apply(derived, QLatin1String(command));
    if (derived.size() > 100)
        derived = sed.apply(derived, QStringLiteral("s|(.*?\\.).*|$1|"));
    return derived;
}

} // namespace qfm
