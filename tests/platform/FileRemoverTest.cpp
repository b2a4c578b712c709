#include "platform/fs/FileRemover.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

using qfm::FileRemover;
using qfm::test::filesBelow;
using qfm::test::Links;
using qfm::test::readFile;
using qfm::test::waitUntil;
using qfm::test::writeFile;

namespace {

QStringList entries(const QString &folder)
{
    return filesBelow(folder, Links::AsLinks).keys();
}

} // namespace

// What is handed over goes in the remover's own time: files, a link as the
// link; one gone already does not keep the others.
TEST(FileRemover, RemovesWhatItIsHandedAndNothingElse)
{
    const QTemporaryDir dir;
    const QString folder = dir.path();
    writeFile(folder + "/a", "a");
    writeFile(folder + "/b", "b");
    writeFile(folder + "/target", "target");
    writeFile(folder + "/stays", "stays");
    ASSERT_TRUE(QFile::link(folder + "/target", folder + "/link"));

    FileRemover::remove({folder + "/a", folder + "/gone", folder + "/link", folder + "/b"});
    EXPECT_TRUE(waitUntil([&] {
        return entries(folder) == QStringList({"stays", "target"});
    })) << entries(folder).join(", ").toStdString();
    EXPECT_EQ(readFile(folder + "/target"), "target");
}

// A program that ends just after handing files over has removed them all
// by the time it is gone.
TEST(FileRemover, TheProgramsEndWaitsForItsQueue)
{
    const QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 2000; ++i) {
        files << dir.path() + QStringLiteral("/page%1.htm").arg(i);
        writeFile(files.last(), QByteArray(4096, 'x'));
    }
    QProcess child;
    child.start(QStringLiteral(QFM_FILE_REMOVER_CHILD), files);
    ASSERT_TRUE(child.waitForFinished(60000)) << child.errorString().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    const QStringList left = entries(dir.path());
    EXPECT_TRUE(left.isEmpty()) << left.size() << " left, " << left.value(0).toStdString()
                                << " first";
}
