// The resize dialog's sizes: ranges, the locked proportion, typed values,
// OK's checks, and pictures or regions without size.
#include "capture/ResizeChoice.h"
#include "capture/frmResize.h"
#include "core/AppState.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QApplication>
#include <QKeyEvent>

using namespace qfm;

namespace {

/// Types into a widget as the keyboard would.
void typeKeys(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace

TEST(ResizeChoice, StartsOnTheRegionWithTheProportionLocked)
{
    ResizeChoice choice;
    // init takes the picture's width and height, then the region's; the choice starts on the
    // region, 300 x 200 here.
    ASSERT_TRUE(choice.init(800, 600, 300, 200).ok());
    EXPECT_EQ(choice.width(), 300);
    // For this 3:2 region the width gets the full 16384, and the height's ceiling is the width's
    // ceiling scaled by the region's proportion.
    EXPECT_EQ(choice.widthMaximum(), 16384);
    EXPECT_EQ(choice.height(), 200);
    EXPECT_EQ(choice.heightMaximum(), 10923); // 200 x 16384 / 300 = 10922.67
    EXPECT_TRUE(choice.keepAspect());
    EXPECT_EQ(choice.method(), ResizeChoice::Method::Plain);

    // A tall, thin region: the height's ceiling holds.
    ASSERT_TRUE(choice.init(800, 600, 1, 3).ok());
    // Scaling here gives 3 x 16384 / 1 = 49152, past the 32767 ceiling, so the ceiling itself
    // comes back.
    EXPECT_EQ(choice.heightMaximum(), 32767);
}

TEST(ResizeChoice, SizesWithoutAreaAreRefused)
{
    // Each row is picture width, picture height, region width, region height. A zero or negative
    // side anywhere, or a region side of 0.4 (below one whole pixel), must make init fail.
    const double sizes[][4] = {{800, 600, 0, 200}, {800, 600, 300, 0}, {0, 600, 300, 200},
                               {800, 0, 300, 200}, {800, 600, 0.4, 200}, {800, 600, -5, 200}};
    for (const auto &s : sizes) {
        ResizeChoice choice;
        // The row's four numbers are streamed so that a failure names its row.
        EXPECT_FALSE(choice.init(s[0], s[1], s[2], s[3]).ok()) << s[0] << " " << s[1] << " " << s[2] << " " << s[3];
    }
}

TEST(ResizeChoice, TypedValues)
{
    using Typed = ResizeChoice::Typed;
    // One row per typed width, with the result code and the size the choice must hold afterwards.
    struct Case {
        const char *width; // typed into the width box
        Typed result;
        int width2;  // width afterwards
        int height2; // height afterwards
    };
    // Traced with the locked 3:2 proportion of 300 x 200: 150 gives 150 x 200 / 300 = 100; ' 450 '
    // loses its spaces and gives 300; 151 gives 100.67, rounded to 101; 2.5 becomes 2, and 2 x 200
    // / 300 = 1.33 gives 1. Every refused entry leaves 300 x 200 untouched. 16385 is one past the
    // width ceiling, while 32768, letters and 1e999 count as Invalid rather than OutOfRange.
    const Case cases[] = {
        {"150", Typed::Applied, 150, 100},
        {" 450 ", Typed::Applied, 450, 300},
        {"151", Typed::Applied, 151, 101}, // a typed width stays as typed
        {"2.5", Typed::Applied, 2, 1},     // halves to even
        {"0", Typed::OutOfRange, 300, 200},
        {"-3", Typed::OutOfRange, 300, 200},
        {"16385", Typed::OutOfRange, 300, 200},
        {"32768", Typed::Invalid, 300, 200},
        {"abc", Typed::Invalid, 300, 200},
        {"1e999", Typed::Invalid, 300, 200},
        {"", Typed::Empty, 300, 200},
    };
    for (const Case &c : cases) {
        // Each row gets a newly initialised choice, so one row's applied value is never the next
        // row's starting size.
        ResizeChoice choice;
        ASSERT_TRUE(choice.init(800, 600, 300, 200).ok());
        EXPECT_EQ(choice.typeWidth(QLatin1String(c.width)), c.result) << c.width;
        EXPECT_EQ(choice.width(), c.width2) << c.width;
        EXPECT_EQ(choice.height(), c.height2) << c.width;
    }

    // Freed proportion: the height is recomputed once, then stays.
    ResizeChoice choice;
    ASSERT_TRUE(choice.init(800, 600, 300, 200).ok());
    // With the proportion free, setting the width alone leaves the height at 200.
    choice.setKeepAspect(false);
    choice.setWidth(600);
    EXPECT_EQ(choice.height(), 200);
    // Relocking recomputes the height from the current width with the region's starting
    // proportion: 600 x 200 / 300 = 400. It does not use the 600:200 pair held while free.
    choice.setKeepAspect(true);
    EXPECT_EQ(choice.height(), 400);
    // Typing a height drives the width the other way: 100 x 300 / 200 = 150.
    EXPECT_EQ(choice.typeHeight(QStringLiteral("100")), ResizeChoice::Typed::Applied);
    EXPECT_EQ(choice.width(), 150);
}

TEST(ResizeChoice, OkAndMethodCodes)
{
    using Typed = ResizeChoice::Typed;
    ResizeChoice choice;
    ASSERT_TRUE(choice.init(800, 600, 300, 200).ok());
    // accept checks both boxes' texts at once, as OK does. An empty box gives Empty; 0 and 10924
    // (one past the 10923 height ceiling) give OutOfRange; text that is no number gives Invalid.
    EXPECT_EQ(choice.accept(QStringLiteral("300"), QStringLiteral("200")), Typed::Applied);
    EXPECT_EQ(choice.accept(QString(), QStringLiteral("200")), Typed::Empty);
    EXPECT_EQ(choice.accept(QStringLiteral("300"), QStringLiteral("0")), Typed::OutOfRange);
    EXPECT_EQ(choice.accept(QStringLiteral("300"), QStringLiteral("10924")), Typed::OutOfRange);
    EXPECT_EQ(choice.accept(QStringLiteral("x"), QStringLiteral("200")), Typed::Invalid);

    // With Plain, arguments 0 and 2 both map to code 1 and argument 1 maps to 0; Resample and
    // Bicubic map 0 to 2 and 4. The dialog test below expects the Bicubic code 4 from GetResults.
    EXPECT_EQ(choice.methodCode(0), 1);
    EXPECT_EQ(choice.methodCode(2), 1);
    EXPECT_EQ(choice.methodCode(1), 0);
    choice.setMethod(ResizeChoice::Method::Resample);
    EXPECT_EQ(choice.methodCode(0), 2);
    choice.setMethod(ResizeChoice::Method::Bicubic);
    EXPECT_EQ(choice.methodCode(0), 4);
}

TEST(frmResize, BoxesAndBarsFollowEachOther)
{
    // The dialog speaks through the app state's reporter, so recording it lets the test count the
    // messages.
    AppState app;
    test::RecordingReporter reporter;
    app.reporter = &reporter;
    frmResize dialog(app);
    // A zero region width is refused here just as init refuses it.
    EXPECT_FALSE(dialog.InitTheForm(1, 800, 600, 0, 200, 0).ok());
    ASSERT_TRUE(dialog.InitTheForm(1, 800, 600, 300, 200, 0).ok());
    // Widgets are found by their object names, so renaming them in the form breaks these lookups.
    auto *widthBox = dialog.findChild<QLineEdit *>(QStringLiteral("Value1Box"));
    auto *heightBox = dialog.findChild<QLineEdit *>(QStringLiteral("Value2Box"));
    auto *widthBar = dialog.findChild<QScrollBar *>(QStringLiteral("Value1Bar"));
    auto *heightBar = dialog.findChild<QScrollBar *>(QStringLiteral("Value2Bar"));
    ASSERT_TRUE(widthBox && heightBox && widthBar && heightBar);
    EXPECT_EQ(widthBox->text(), QStringLiteral("300"));
    // The height bar's maximum is the same scaled ceiling the choice computes, 10923 for 300 x
    // 200.
    EXPECT_EQ(heightBar->maximum(), 10923);
    EXPECT_TRUE(dialog.findChild<QCheckBox *>(QStringLiteral("AspectRatioBox"))->isChecked());
    EXPECT_TRUE(dialog.findChild<QRadioButton *>(QStringLiteral("Resize"))->isChecked());

    // Cleared first, since the typed keys are added to the 300 already in the box.
    widthBox->clear();
    typeKeys(widthBox, QStringLiteral("150"));
    // Typing 150 moves the width bar. With the proportion locked, it also sets both the height bar
    // and the height box to 100.
    EXPECT_EQ(widthBar->value(), 150);
    EXPECT_EQ(heightBar->value(), 100);
    EXPECT_EQ(heightBox->text(), QStringLiteral("100"));

    // Moving a bar updates its own box and the other side: 50 x 300 / 200 = 75.
    heightBar->setValue(50);
    EXPECT_EQ(heightBox->text(), QStringLiteral("50"));
    EXPECT_EQ(widthBox->text(), QStringLiteral("75"));

    // The height box now reads 50x, which is reported once as an input error.
    typeKeys(heightBox, QStringLiteral("x"));
    EXPECT_EQ(reporter.texts(), QStringList{QStringLiteral("Input Error!")});
    // OK with the same bad text reports again, making two messages.
    dialog.findChild<QPushButton *>(QStringLiteral("OK"))->click();
    EXPECT_EQ(reporter.texts().size(), 2) << "OK with a wrong number says so too";

    heightBox->clear();
    dialog.findChild<QPushButton *>(QStringLiteral("OK"))->click();
    // confirmed starts true, so the expected false can only have been written by GetResults.
    bool confirmed = true;
    int width = 0, height = 0, method = -1;
    dialog.GetResults(confirmed, width, height, method);
    EXPECT_FALSE(confirmed) << "OK with an empty box does nothing";

    // Typing into the emptied height box gives 60 and a width of 60 x 300 / 200 = 90. Choosing
    // Bicubic makes the method code 4.
    typeKeys(heightBox, QStringLiteral("60"));
    dialog.findChild<QRadioButton *>(QStringLiteral("Bicubic"))->click();
    dialog.findChild<QPushButton *>(QStringLiteral("OK"))->click();
    dialog.GetResults(confirmed, width, height, method);
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(width, 90);
    EXPECT_EQ(height, 60);
    EXPECT_EQ(method, 4);
}

TEST(frmResize, WholePictureStartsAtThePicturesSize)
{
    AppState app;
    test::RecordingReporter reporter;
    app.reporter = &reporter;
    frmResize dialog(app);
    // A zero picture width is refused, and so is a first argument of 2.
    EXPECT_FALSE(dialog.InitTheForm(0, 0, 600, 0, 0, 0).ok());
    EXPECT_FALSE(dialog.InitTheForm(2, 800, 600, 300, 200, 0).ok());
    // With a first argument of 0 and no region, the boxes start at the picture's 800 x 600.
    ASSERT_TRUE(dialog.InitTheForm(0, 800, 600, 0, 0, 0).ok());
    auto *widthBox = dialog.findChild<QLineEdit *>(QStringLiteral("Value1Box"));
    auto *heightBox = dialog.findChild<QLineEdit *>(QStringLiteral("Value2Box"));
    ASSERT_TRUE(widthBox && heightBox);
    EXPECT_EQ(widthBox->text(), QStringLiteral("800"));
    EXPECT_EQ(heightBox->text(), QStringLiteral("600"));
    widthBox->clear();
    // Typing 400 keeps the picture's 4:3 proportion: 400 x 600 / 800 = 300.
    typeKeys(widthBox, QStringLiteral("400"));
    dialog.findChild<QPushButton *>(QStringLiteral("OK"))->click();
    bool confirmed = false;
    int width = 0, height = 0, method = -1;
    dialog.GetResults(confirmed, width, height, method);
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
}
