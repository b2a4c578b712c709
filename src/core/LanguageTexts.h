#pragma once

#include "core/clsHash.h"

#include <QString>

namespace qfm {

/// The message texts of the chosen language: every caption and message of
/// the program is a message id looked up here.
class LanguageTexts {
public:
    /// Reads `<programFolder>/lang/<code>/<file>`; a missing or unreadable
    /// file leaves the texts empty (every id then stands for itself).
    bool load(const QString &fileName);

    /// The text of an id: empty for an empty id, the id itself when it has no
    /// entry, "BLANK (id)" when its entry is empty.
    QString GetLangText(const QString &id) const;
    /// The text of an id as a page-generator parameter: without "&" and in
    /// lower case; "blank" for an empty entry.
    QString GetLangParam(const QString &id) const;

    /// `GetLangText` with "{01}" replaced by a value.
    QString formatLangText(const QString &id, const QString &value) const;
    /// `GetLangText` with "{01}" and "{02}" replaced by two values; a value
    /// is never read for a mark.
    QString formatLangText(const QString &id, const QString &first, const QString &second) const;

    clsHash &table() { return m_texts; }
    const clsHash &table() const { return m_texts; }

private:
    clsHash m_texts;
};

} // namespace qfm
