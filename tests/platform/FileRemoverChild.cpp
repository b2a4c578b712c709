// Hands the files named on its command line to the remover and ends at
// once: the remover's test looks whether they are all gone once it has.
#include "platform/fs/FileRemover.h"

int main(int argc, char **argv)
{
    QStringList paths;
    for (int i = 1; i < argc; ++i)
        paths << QString::fromLocal8Bit(argv[i]);
    qfm::FileRemover::remove(paths);
    return 0;
}
