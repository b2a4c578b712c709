/*
 * Answers shelf options through qfm::GetShelfOption, giving an empty text where the value is
 * false.
 */
#include "publish/ShelfOptionsReader.h"

#include "publish/ShelfOptions.h"

namespace qfm {

QString ShelfOptionsReader::GetShelfOption(const QString &folder, const QString &key) const
{
    const ShelfOptionValue value = qfm::GetShelfOption(folder, key);
    return value.isFalse() ? QString() : value.toText();
}

} // namespace qfm
