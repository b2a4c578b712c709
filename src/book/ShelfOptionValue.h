#pragma once

#include <QString>

#include <optional>

namespace qfm {

/// What a shelf's options file holds for a key: the truth values True and
/// False, or a text. Only the exact texts "True" and "False" of the file
/// become truth values (an empty or missing key reads False), so "true" in
/// lower case or a number stays a text; callers that want a truth value from
/// such a text ask `toBool`.
class ShelfOptionValue {
  public:
    ShelfOptionValue() = default;

    static ShelfOptionValue truth(bool value);
    static ShelfOptionValue text(const QString &value);
    /// The value of an element's text as the options file stores it: "True",
    /// "False" or empty (also a missing element) give truth values, any other
    /// text stays a text.
    static ShelfOptionValue fromFileText(const QString &value);

    bool isText() const { return m_isText; }
    /// Exactly the truth value True (not a text that reads as true).
    bool isTrue() const { return !m_isText && m_truth; }
    /// Exactly the truth value False.
    bool isFalse() const { return !m_isText && !m_truth; }

    /// "True", "False" or the text.
    QString toText() const;

    /// The value read as a truth value: True and False as they are; a text
    /// "true" or "false" in any letter case; a number, true unless it is 0.
    /// Any other text converts to nothing.
    std::optional<bool> toBool() const;

    bool operator==(const ShelfOptionValue &other) const = default;

  private:
    bool m_isText = false;
    bool m_truth = false;
    QString m_text;
};

} // namespace qfm
