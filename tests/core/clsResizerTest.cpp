// Keeping a window's controls in proportion as the window changes size.
#include "core/windows/clsResizer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using namespace qfm;

namespace {

// A window of 400 x 300 with a field, a button, a label and a frame that
// holds a field of its own, every one placed on even numbers of pixels.
struct Form {
    Form()
    {
        window->resize(400, 300);
        field->setGeometry(40, 30, 200, 30);
        button->setGeometry(300, 240, 80, 40);
        label->setGeometry(10, 10, 100, 20);
        frame->setGeometry(200, 100, 200, 100);
        inner->setGeometry(20, 50, 100, 20);
    }

    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLineEdit *field = new QLineEdit(window.get());
    QPushButton *button = new QPushButton(window.get());
    QLabel *label = new QLabel(window.get());
    QGroupBox *frame = new QGroupBox(window.get());
    QLineEdit *inner = new QLineEdit(frame);
};

} // namespace

TEST(clsResizer, KeepsEveryControlInProportionToItsContainer)
{
    Form form;
    clsResizer resizer;
    resizer.PrepareClass(form.window.get());

    form.window->resize(800, 150);
    resizer.ResizeControls();
    EXPECT_EQ(form.field->geometry(), QRect(80, 15, 400, 15));
    EXPECT_EQ(form.button->geometry(), QRect(600, 120, 160, 20));
    EXPECT_EQ(form.label->geometry(), QRect(20, 5, 200, 10));
    EXPECT_EQ(form.frame->geometry(), QRect(400, 50, 400, 50));
    // Placed in the frame as the frame now is.
    EXPECT_EQ(form.inner->geometry(), QRect(40, 25, 200, 10));

    // Back to the first size: back to the first places.
    form.window->resize(400, 300);
    resizer.ResizeControls();
    EXPECT_EQ(form.field->geometry(), QRect(40, 30, 200, 30));
    EXPECT_EQ(form.inner->geometry(), QRect(20, 50, 100, 20));
}

TEST(clsResizer, LeavesIgnoredHiddenAndLaterControlsWhereTheyAre)
{
    Form form;
    clsResizer resizer;
    resizer.PrepareClass(form.window.get());
    resizer.AddControlToIgnore(form.button);
    form.label->hide();
    auto *later = new QLabel(form.window.get());
    later->setGeometry(5, 5, 50, 50);

    form.window->resize(800, 600);
    resizer.ResizeControls();
    EXPECT_EQ(form.button->geometry(), QRect(300, 240, 80, 40));
    EXPECT_EQ(form.label->geometry(), QRect(10, 10, 100, 20));
    EXPECT_EQ(later->geometry(), QRect(5, 5, 50, 50));
    EXPECT_EQ(form.field->geometry(), QRect(80, 60, 400, 60));

    // Shown again, the label follows the window once more.
    form.label->show();
    resizer.ResizeControls();
    EXPECT_EQ(form.label->geometry(), QRect(20, 20, 200, 40));
}

TEST(clsResizer, DoesNothingWithoutAWindow)
{
    clsResizer resizer;
    resizer.PrepareClass(nullptr);
    resizer.ResizeControls();

    // A window that has gone since it was recorded.
    auto form = std::make_unique<Form>();
    resizer.PrepareClass(form->window.get());
    form.reset();
    resizer.ResizeControls();

    // A window of no size records nothing to divide by it.
    Form empty;
    empty.window->resize(0, 0);
    resizer.PrepareClass(empty.window.get());
    empty.window->resize(400, 300);
    resizer.ResizeControls();
    EXPECT_EQ(empty.field->geometry(), QRect(40, 30, 200, 30));
    EXPECT_EQ(empty.inner->geometry(), QRect(20, 50, 100, 20));
}
