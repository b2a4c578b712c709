/*
 * Tests FeedbackFormText, which puts four hidden inputs into a form's HTML: shelf name, category,
 * subcategory and title. The cases show that every existing </form> is removed and the inputs, CR
 * LF separated, are added at the end with a single </form>. Values are escaped so they stay inside
 * their value attributes.
 */
#include "publish/FeedbackForm.h"

#include <gtest/gtest.h>

namespace qfm {
namespace {

const FeedbackFormValues kValues{QStringLiteral("Shelf"), QStringLiteral("Crafts"),
                                 QStringLiteral("Pottery"), QStringLiteral("Glazes")};
const QString kInputs =
    QStringLiteral("<input type=\"hidden\" name=\"bookshelfName\" value=\"Shelf\">\r\n"
                   "<input type=\"hidden\" name=\"category\" value=\"Crafts\">\r\n"
                   "<input type=\"hidden\" name=\"subcategory\" value=\"Pottery\">\r\n"
                   "<input type=\"hidden\" name=\"title\" value=\"Glazes\">\r\n</form>");

TEST(FeedbackForm, HiddenInputsCloseTheForm)
{
    struct Case {
        QString form;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("<form><textarea></textarea></form>"),
         QStringLiteral("<form><textarea></textarea>") + kInputs},
        {QStringLiteral("<form>a</form><p>after</p>"),
         QStringLiteral("<form>a<p>after</p>") + kInputs},
        {QStringLiteral("<form>1</form><form>2</form>"),
         QStringLiteral("<form>1<form>2") + kInputs},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FeedbackFormText(c.form, kValues), c.expected) << c.form.toStdString();
}

TEST(FeedbackForm, NamesCannotBreakOutOfTheirInputs)
{
    // Double quotes, ampersands and angle brackets are turned into entities. The apostrophe in
    // "it's" is left as is, since each value sits inside double quotes.
    const FeedbackFormValues values{QStringLiteral("A \"quoted\" & <odd> shelf"),
                                    QStringLiteral("\"><script>alert(1)</script>"),
                                    QStringLiteral("it's"), QStringLiteral("R&D")};
    const QString form = FeedbackFormText(QStringLiteral("<form></form>"), values);
    EXPECT_TRUE(
        form.contains(QStringLiteral("value=\"A &quot;quoted&quot; &amp; &lt;odd&gt; shelf\">")));
    EXPECT_TRUE(form.contains(
        QStringLiteral("value=\"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\">")));
    EXPECT_TRUE(form.contains(QStringLiteral("value=\"it's\">")));
    EXPECT_TRUE(form.contains(QStringLiteral("value=\"R&amp;D\">")));
    EXPECT_FALSE(form.contains(QStringLiteral("<script>")));
}

} // namespace
} // namespace qfm
