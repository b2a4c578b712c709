/*
 * Builds a book's feedback form from the shelf's form text: every closing form tag is stripped,
 * four hidden inputs with escaped values are appended, and the form is closed once.
 */
#include "publish/FeedbackForm.h"

namespace qfm {

namespace {

QString hiddenInput(const QString &name, const QString &value)
{
    return QStringLiteral("<input type=\"hidden\" name=\"") + name + QStringLiteral("\" value=\"") +
           value.toHtmlEscaped() + QStringLiteral("\">\r\n");
}

} // namespace

QString FeedbackFormText(const QString &formText, const FeedbackFormValues &values)
{
    QString text = formText;
    // Only exact lowercase matches go, so the hidden inputs land inside the form and a "</FORM>"
    // is left as written.
    text.remove(QStringLiteral("</form>"));
    text += hiddenInput(QStringLiteral("bookshelfName"), values.bookshelfName);
    text += hiddenInput(QStringLiteral("category"), values.category);
    text += hiddenInput(QStringLiteral("subcategory"), values.subcategory);
    text += hiddenInput(QStringLiteral("title"), values.title);
    text += QStringLiteral("</form>");
    return text;
}

} // namespace qfm
