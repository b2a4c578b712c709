// The temporary folder the tests of the file system layer work in.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace qfm::test {

class FileSysTest : public ::testing::Test {
  protected:
    QString path(const QString &relative) const { return m_dir.path() + "/" + relative; }

    void makeFolder(const QString &relative) const
    {
        ASSERT_TRUE(QDir().mkpath(path(relative))) << relative.toStdString();
    }

    void makeLink(const QString &target, const QString &relative) const
    {
        ASSERT_TRUE(QFile::link(target, path(relative))) << relative.toStdString();
    }

    /// Names of the entries of a folder, temporary files of a write
    /// included.
    QStringList entries(const QString &relative) const
    {
        return QDir(path(relative))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    QTemporaryDir m_dir;
};

/// Every byte value, then line ends and a byte-order mark that a text
/// routine would change.
inline QByteArray allByteValues()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes + "\r\n\n\r" + QByteArray::fromHex("efbbbf");
}

} // namespace qfm::test
