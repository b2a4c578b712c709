#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace qfm {

/// An ordered key/value table of texts: the bookshelves list, the language
/// and copyright texts, the settings read from the configuration file.
/// Entries keep the order in which they were added; keys are case-sensitive
/// and unique. Reading a missing key inserts nothing.
class clsHash {
public:
    /// Appends an entry. A key that is already present is refused: the
    /// table stays as it was and the call returns false.
    bool Add(const QString &key, const QString &value);
    /// Sets the value of a key: an existing entry keeps its place, a new one
    /// is appended.
    void set(const QString &key, const QString &value);
    /// Removes an entry; false when there was none.
    bool remove(const QString &key);
    void clear();

    bool contains(const QString &key) const { return m_index.contains(key); }
    /// The value of a key, or `fallback` when the key is absent.
    QString value(const QString &key, const QString &fallback = {}) const;

    int count() const { return int(m_keys.size()); }
    bool isEmpty() const { return m_keys.isEmpty(); }
    const QStringList &Keys() const { return m_keys; }
    const QStringList &Values() const { return m_values; }
    const QString &keyAt(int i) const { return m_keys.at(i); }
    const QString &valueAt(int i) const { return m_values.at(i); }

    bool operator==(const clsHash &other) const
    {
        return m_keys == other.m_keys && m_values == other.m_values;
    }

private:
    QStringList m_keys;
    QStringList m_values;
    QHash<QString, int> m_index;
};

} // namespace qfm
