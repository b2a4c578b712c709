/*
 * Keeps the table as two parallel lists, keys and values, plus a hash from each key to its
 * position in those lists. Every change keeps all three in step.
 */
#include "core/clsHash.h"

namespace qfm {

bool clsHash::Add(const QString &key, const QString &value)
{
    if (m_index.contains(key))
        return false;
    // The new entry's position is the list size before the append.
    m_index.insert(key, int(m_keys.size()));
    m_keys.append(key);
    m_values.append(value);
    return true;
}

void clsHash::set(const QString &key, const QString &value)
{
    const auto it = m_index.constFind(key);
    if (it == m_index.cend()) {
        Add(key, value);
        return;
    }
    m_values[*it] = value;
}

bool clsHash::remove(const QString &key)
{
    const auto it = m_index.constFind(key);
    if (it == m_index.cend())
        return false;
    const int at = *it;
    m_keys.removeAt(at);
    m_values.removeAt(at);
    m_index.erase(it);
    // Entries after the removed one move down a place. Removing "b" from a, b, c changes c's index
    // from 2 to 1.
    for (auto i = m_index.begin(); i != m_index.end(); ++i)
        if (*i > at)
            --*i;
    return true;
}

void clsHash::clear()
{
    m_keys.clear();
    m_values.clear();
    m_index.clear();
}

QString clsHash::value(const QString &key, const QString &fallback) const
{
    const auto it = m_index.constFind(key);
    return it == m_index.cend() ? fallback : m_values.at(*it);
}

} // namespace qfm
