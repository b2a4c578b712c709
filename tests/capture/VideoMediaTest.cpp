/*
 * Exercises the video descriptor helpers against text, shipped files and temporary folders. A
 * descriptor is built from a MediaDescriptor in provider, id, height, width order, and its values
 * are read back by key. CheckMediaDescriptor screens a descriptor against the provider names that
 * LoadVideoProviders reads from videoproviders.xml. VideoPlayerAddress turns a descriptor into the
 * site's player page address, and WriteEmbeddedVideoPage and EmbeddedVideoPage fill the
 * embeddedvideo.xml template for a local file. The shipped-file tests read from the built program
 * folder, so its data files must be present there.
 */
#include "capture/VideoMedia.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QUrlQuery>

using namespace qfm;

namespace {

// Set at build time; the provider list and page template tests read the files found there.
const QString kProgramFolder = QStringLiteral(QFM_BUILT_PROGRAM_DIR);

} // namespace

TEST(VideoMedia, DescriptorIsBuiltInKeyOrderAndReadBack)
{
    // The four fields are provider, id, height and width, and the built text keeps that order with
    // each value in single quotes.
    const QString descriptor = BuildMediaDescriptor({QStringLiteral("youtube"), QStringLiteral("abc"),
                                                     QStringLiteral("323"), QStringLiteral("400")});
    EXPECT_EQ(descriptor, QStringLiteral("{provider:'youtube',vid:'abc',height:'323',width:'400'}"));
    EXPECT_TRUE(IsMediaDescriptor(descriptor));
    EXPECT_EQ(DescriptorProvider(descriptor), QStringLiteral("youtube"));
    EXPECT_EQ(DescriptorVideoId(descriptor), QStringLiteral("abc"));

    struct Case {
        const char *field;
        const char *provider;
        const char *vid;
    };
    // Each value is read up to the next apostrophe, so an id holding one is cut short. A text
    // without the keys comes back whole from both readers.
    const Case cases[] = {
        {"{provider:'file',vid:'clip.mp4',height:'',width:''}", "file", "clip.mp4"},
        {"{provider:'youtube',vid:'it's',height:'1',width:'2'}", "youtube", "it"},  // cut at the apostrophe
        {"{no markers", "{no markers", "{no markers"},                              // passes whole
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(DescriptorProvider(QString::fromUtf8(c.field)), QString::fromUtf8(c.provider));
        EXPECT_EQ(DescriptorVideoId(QString::fromUtf8(c.field)), QString::fromUtf8(c.vid));
    }
    // A page's empty marker and a picture file name are not descriptors.
    EXPECT_FALSE(IsMediaDescriptor(QStringLiteral("[Empty]")));
    EXPECT_FALSE(IsMediaDescriptor(QStringLiteral("pic01.png")));
}

TEST(VideoMedia, HostileIdsProvidersAndSizesAreRefused)
{
    const QStringList providers{QStringLiteral("youtube"), QStringLiteral("vimeo")};
    struct Case {
        MediaDescriptor media;
        bool accepted;
    };
    // Only names on the given list pass, matched with case, plus the file provider, which is not
    // on the list. Ids with quotes, braces, path steps, ampersands or angle brackets are refused,
    // as is an empty id. Sizes may be empty for a file but may not carry a quote or a percent
    // sign.
    const Case cases[] = {
        {{"youtube", "dQw4w9WgXcQ", "323", "400"}, true},
        {{"file", "intro_clip-2.mp4", "", ""}, true},
        {{"youtube", "a'}", "323", "400"}, false},
        {{"youtube", "../qframe.xml", "323", "400"}, false},
        {{"youtube", "..", "323", "400"}, false},
        {{"youtube", "", "323", "400"}, false},
        {{"youtube", "a&mediaId=b", "323", "400"}, false},
        {{"youtube", "<script>", "323", "400"}, false},
        {{"evil.example", "abc", "323", "400"}, false},
        {{"YouTube", "abc", "323", "400"}, false},
        {{"youtube", "abc", "323'", "400"}, false},
        {{"youtube", "abc", "323", "100%"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.media.provider + QLatin1Char('/') + c.media.vid).toStdString());
        const Status status = CheckMediaDescriptor(c.media, providers);
        EXPECT_EQ(status.ok(), c.accepted) << status.message().toStdString();
    }
}

TEST(VideoMedia, ShippedProviderListIsReadInDocumentOrder)
{
    // The list comes from the built program folder; a folder without the file gives an empty list
    // rather than an error.
    const QStringList providers = LoadVideoProviders(kProgramFolder);
    ASSERT_FALSE(providers.isEmpty());
    EXPECT_EQ(providers.first(), QStringLiteral("youtube"));
    EXPECT_TRUE(LoadVideoProviders(QStringLiteral("/nonexistent")).isEmpty());

    QTemporaryDir dir;
    // Provider elements are collected at any depth in document order, so the one nested in a group
    // comes second.
    test::writeFile(dir.filePath(QStringLiteral("videoproviders.xml")),
                    "<x><provider name='b'/><group><provider name='a'/></group><provider name='c'/></x>");
    EXPECT_EQ(LoadVideoProviders(dir.path()), (QStringList{"b", "a", "c"}));
}

TEST(VideoMedia, PlayerAddressCarriesItsKeysInOrderEncoded)
{
    const MediaDescriptor media{QStringLiteral("youtube"), QStringLiteral("abc"), QStringLiteral("323"),
                                QStringLiteral("400")};
    // With the flag set, the address ends in util/tmp.htm and carries provider, mediaId, width and
    // height in that order. Without it, only provider and mediaId remain, the query the dialog's
    // preview is expected to open. An empty site gives an empty address.
    const QUrl page = VideoPlayerAddress(QStringLiteral("https://site.example/"), media, true);
    EXPECT_EQ(page.toString(), QStringLiteral("https://site.example/util/tmp.htm?provider=youtube&mediaId=abc&width=400&height=323"));
    const QUrl preview = VideoPlayerAddress(QStringLiteral("https://site.example/"), media, false);
    EXPECT_EQ(preview.query(), QStringLiteral("provider=youtube&mediaId=abc"));
    EXPECT_TRUE(VideoPlayerAddress(QString(), media, true).isEmpty());

    // A value can never add a key of its own.
    const MediaDescriptor odd{QStringLiteral("a&b=c"), QStringLiteral("x#y"), QString(), QString()};
    const QUrlQuery query(VideoPlayerAddress(QStringLiteral("https://site.example"), odd, true));
    EXPECT_EQ(query.queryItems().size(), 4);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("provider"), QUrl::FullyDecoded), QStringLiteral("a&b=c"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("mediaId"), QUrl::FullyDecoded), QStringLiteral("x#y"));
}

TEST(VideoMedia, VideoFilePageFillsTheShippedTemplate)
{
    QTemporaryDir book;
    const MediaDescriptor media{kFileProvider, QStringLiteral("intro.mp4"), QStringLiteral("323"),
                                QStringLiteral("400")};
    // The page is written as tmp.htm in the book folder, wrapped in a head with a UTF-8 charset
    // and CRLF line ends, with every %% placeholder replaced.
    ASSERT_TRUE(WriteEmbeddedVideoPage(book.path(), kProgramFolder, media));
    const QString page = QString::fromUtf8(test::readFile(book.filePath(QStringLiteral("tmp.htm"))));
    EXPECT_TRUE(page.startsWith(QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>\r\n")));
    EXPECT_TRUE(page.endsWith(QStringLiteral("\r\n</body></html>\r\n")));
    EXPECT_TRUE(page.contains(QStringLiteral("src=\"intro.mp4\""))) << page.toStdString();
    // The style is expected exactly as the template builds it, with px after the height only.
    EXPECT_TRUE(page.contains(QStringLiteral("style=\"height:323px;width:400\""))) << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("%%")));

    // A four-letter extension keeps the whole name.
    ASSERT_TRUE(WriteEmbeddedVideoPage(book.path(), kProgramFolder,
                                       {kFileProvider, QStringLiteral("intro.webm"), QString(), QString()}));
    const QString webm = QString::fromUtf8(test::readFile(book.filePath(QStringLiteral("tmp.htm"))));
    EXPECT_TRUE(webm.contains(QStringLiteral("src=\"intro.webm\""))) << webm.toStdString();
    // Empty sizes leave the units with nothing between them: height:px;width:.
    EXPECT_TRUE(webm.contains(QStringLiteral("style=\"height:px;width:\"")));
}

TEST(VideoMedia, VideoFilePageRefusesUnknownTypesAndEscapesValues)
{
    QTemporaryDir book;
    // No extension, an swf file and a name reaching out of the folder are each refused, and no
    // tmp.htm is left behind.
    for (const char *name : {"noextension", "clip.swf", "../clip.mp4"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(WriteEmbeddedVideoPage(book.path(), kProgramFolder,
                                            {kFileProvider, QString::fromUtf8(name), QString(), QString()}));
        EXPECT_FALSE(QFile::exists(book.filePath(QStringLiteral("tmp.htm"))));
    }

    // Values reach the page escaped, never as mark-up.
    QTemporaryDir program;
    // A template of the test's own in a temporary program folder: mp4 maps to a paragraph whose
    // title takes the style and whose text takes the file name.
    test::writeFile(program.filePath(QStringLiteral("embeddedvideo.xml")),
                    "<mediatypes><media type='mp4'><p><b title='%%style%%'>%%filename%%</b></p></media></mediatypes>");
    QByteArray page;
    // EmbeddedVideoPage builds the page into a byte array without writing a file. The height's
    // quote and angle brackets come out as entities inside the attribute, and the name fills in as
    // a, without its extension.
    ASSERT_TRUE(EmbeddedVideoPage(program.path(),
                                  {kFileProvider, QStringLiteral("a.mp4"), QStringLiteral("1\"><script>"), QString()},
                                  &page));
    EXPECT_FALSE(page.contains("<script>")) << page.constData();
    EXPECT_TRUE(page.contains("<b title=\"height:1&quot;&gt;&lt;script&gt;px;width:\">a</b>")) << page.constData();
}
