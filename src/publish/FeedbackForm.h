#pragma once

#include <QString>

namespace qfm {

/// The values the feedback form sends along with the reader's message.
struct FeedbackFormValues {
    QString bookshelfName;
    QString category;    // the book's type
    QString subcategory; // the book's category
    QString title;       // the book's name
};

/// The feedback form of a book: the shelf's form text with every "</form>"
/// removed, then four hidden inputs (bookshelfName, category, subcategory,
/// title; each followed by CR LF) and one "</form>". The values are escaped
/// for an HTML attribute, so a name holding a quote or "<" cannot change the
/// form.
QString FeedbackFormText(const QString &formText, const FeedbackFormValues &values);

} // namespace qfm
