#pragma once

#include <QString>

#include <optional>

namespace qfm {

class SedEngine;

/// The page editor's window title: the text of "edts", two blanks, "2 of 7",
/// two blanks and the book's name.
QString editorCaption(const QString &edtsText, int slideIndex, int maxCount, const QString &labName);

/// The text of a page that holds nothing yet.
QString blankPageText(const QString &labName);

/// The title a page gets from its text when it has none: the text without
/// markup and line breaks, cut after its first full stop when it is longer
/// than 100 characters. Nothing when the page keeps its title: it has one
/// (neither empty nor "[Empty]"), or its text is the blank page text.
std::optional<QString> derivedPageTitle(const SedEngine &sed, const QString &text, const QString &title,
                                        const QString &blankPage);

} // namespace qfm
