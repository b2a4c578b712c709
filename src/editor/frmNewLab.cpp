/*
 * Builds the new-book dialog: a shelf, then the type and category folders below it, the book's
 * name and the remaining book fields. The three folder boxes cascade. Picking a shelf refills the
 * types, and editing or picking a type refills the categories, all from `m_choices`. An event
 * filter stops the keyboard from changing the shelf box, and checks each printable character typed
 * into the name, type and category boxes. OK validates the fields, creates the book through
 * `createNewBook`, shows the values it settled on, and then hands the chosen capture resolution to
 * the opener.
 */
#include "editor/frmNewLab.h"

#include "book/clsLab.h"
#include "core/AppState.h"
#include "core/windows/FormTranslator.h"
#include "editor/BookDialogParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace qfm {

namespace {

using Parts = BookDialogParts;

// Makes a named combo box; an editable one keeps typed text out of its list of items.
QComboBox *comboBox(QWidget *parent, const char *name, bool editable)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(editable);
    if (editable)
        box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

} // namespace

frmNewLab::frmNewLab(AppState &app, clsLab &book, NewBookTree tree, Opener opener, QWidget *parent)
    : QDialog(parent), m_app(app), m_book(book), m_choices(std::move(tree)), m_opener(std::move(opener))
{
    setObjectName(QStringLiteral("frmNewLab"));
    setWindowTitle(QStringLiteral("New Book"));

    // Only the shelf box is fixed to its list; type and category may name folders that do not
    // exist yet.
    cboBookshelf = comboBox(this, "cboBookshelf", false);
    cboType = comboBox(this, "cboType", true);
    cboCategory = comboBox(this, "cboCategory", true);
    Text1 = Parts::lineEdit(this, "Text1");
    // The book's name: letters, digits, the blank, "-" and "_".
    Text1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9 _-]*")), Text1));
    Text5 = Parts::lineEdit(this, "Text5");
    Text4 = Parts::descriptionBox(this, "Text4");
    Text2 = Parts::lineEdit(this, "Text2");
    Text3 = Parts::lineEdit(this, "Text3");
    cboCopyright = comboBox(this, "cboCopyright", false);
    txtOwner = Parts::lineEdit(this, "txtOwner");
    txtYear = Parts::lineEdit(this, "txtYear");
    auto *resolution = new QGroupBox(QStringLiteral("capres"), this);
    m_resolutions = Parts::resolutions(resolution);
    chkIndCopy = new QCheckBox(QStringLiteral("indcopy"), this);
    chkIndCopy->setObjectName(QStringLiteral("chkIndCopy"));
    btnOK = new QPushButton(QStringLiteral("ok"), this);
    btnOK->setObjectName(QStringLiteral("Command1_0"));
    // As the default button, OK also answers Enter pressed in the dialog's fields.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("cncl"), this);
    btnCancel->setObjectName(QStringLiteral("Command1_1"));

    auto *form = new QFormLayout;
    const auto row = [this, form](const char *id, QWidget *field) { Parts::addRow(form, this, id, field); };
    row("bks", cboBookshelf);
    row("tpc", cboType);
    row("stpc", cboCategory);
    row("ttl", Text1);
    row("kwd", Text5);
    row("desc", Text4);
    row("anm", Text2);
    row("aem", Text3);
    row("copr", cboCopyright);
    row("bkowner", txtOwner);
    row("bkcopyyear", txtYear);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(resolution);
    layout->addLayout(Parts::buttonRow(chkIndCopy, btnOK, btnCancel));
    resize(478, 492);

    TranslateForm(this, m_app.LangTexts);

    for (int i = 0; i < m_app.CopyrightTexts.count(); ++i)
        cboCopyright->addItem(m_app.CopyrightTexts.valueAt(i));
    cboBookshelf->addItems(m_choices.shelfNames());
    if (cboBookshelf->count() > 0)
        cboBookshelf->setCurrentIndex(0);
    // If the preselected shelf is not in the list, `findText` gives -1, which leaves the shelf box
    // with no current item.
    if (const QString shelf = m_choices.preselectedShelf(m_app.MainShelfName); !shelf.isEmpty())
        cboBookshelf->setCurrentIndex(cboBookshelf->findText(shelf));
    // Called directly because the signals are connected only further down; this fills the type and
    // category lists for the starting shelf.
    shelfChosen();
    typeChanged();

    // The keyboard does not change the shelf box.
    cboBookshelf->installEventFilter(this);
    // A combo box takes the keys typed into its text and hands them to its
    // line edit directly, past any filter there.
    for (QWidget *box : {static_cast<QWidget *>(Text1), static_cast<QWidget *>(cboType),
                         static_cast<QWidget *>(cboCategory)})
        box->installEventFilter(this);
    // `activated` fires only when a user picks an item, so the code's own `setCurrentIndex` calls
    // above do not run `shelfChosen` again.
    connect(cboBookshelf, &QComboBox::activated, this, [this] { shelfChosen(); });
    connect(cboType, &QComboBox::editTextChanged, this, [this] { typeChanged(); });
    connect(cboType, &QComboBox::activated, this, [this] { typePicked(); });
    connect(btnOK, &QPushButton::clicked, this, &frmNewLab::okClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

NewBookFields frmNewLab::fields() const
{
    NewBookFields fields;
    fields.shelf = cboBookshelf->currentText();
    fields.type = cboType->currentText();
    fields.category = cboCategory->currentText();
    fields.name = Text1->text();
    fields.author = Text2->text();
    fields.email = Text3->text();
    fields.description = Text4->toPlainText();
    fields.keywords = Text5->text();
    fields.copyrightText = cboCopyright->currentText();
    fields.owner = txtOwner->text();
    fields.year = txtYear->text();
    return fields;
}

// Refills the type list for the current shelf and empties the categories. With types `{"A","B"}`,
// the type text becomes "A"; with no types, the text typed before is kept over an empty list.
void frmNewLab::shelfChosen()
{
    const QStringList types = m_choices.typeFolders(cboBookshelf->currentText());
    const QString kept = cboType->currentText();
    // Blocks `editTextChanged` during the clearing, so `typeChanged` does not refill the
    // categories from a half-changed type box.
    const QSignalBlocker typeBlocker(cboType);
    cboType->clear();
    cboCategory->clear();
    cboType->setEditText(kept);
    if (!types.isEmpty()) {
        cboType->addItems(types);
        cboType->setEditText(types.first());
    }
}

// Runs on each edit of the type text. It replaces the category list for the new type but keeps the
// category text the author has typed. An empty type leaves the categories as they are.
void frmNewLab::typeChanged()
{
    if (cboType->currentText().isEmpty())
        return;
    const QString kept = cboCategory->currentText();
    cboCategory->clear();
    cboCategory->addItems(m_choices.categoryFolders(cboBookshelf->currentText(), cboType->currentText()));
    cboCategory->setEditText(kept);
}

// Picking a type from its list replaces the categories and selects the first one. If the type has
// no category folders, the category box is left empty.
void frmNewLab::typePicked()
{
    if (cboType->currentText().isEmpty())
        return;
    const QStringList categories = m_choices.categoryFolders(cboBookshelf->currentText(), cboType->currentText());
    cboCategory->clear();
    if (categories.isEmpty())
        return;
    cboCategory->addItems(categories);
    cboCategory->setEditText(categories.first());
}

// On the shelf box, every key press except Tab, Backtab and Escape is swallowed, so focus can
// still move on or the dialog can close.
bool frmNewLab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cboBookshelf && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Escape)
            return true;
    }
    // For a combo box, the check works on its line edit, because that is where the typed text ends
    // up.
    QLineEdit *box = watched == Text1         ? Text1
                     : watched == cboType     ? cboType->lineEdit()
                     : watched == cboCategory ? cboCategory->lineEdit()
                                              : nullptr;
    if (box && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Each press is keyed by its native scan code, so its release finds the character even
        // after other keys have been pressed or released in between.
        m_typedByKey.insert(key->nativeScanCode(), key->text());
    }
    // Tested as the key is let go, when the box holds what it typed; the
    // character is the one the key typed as it went down: a Shift let go
    // first would turn "~" into "`".
    if (box && event->type() == QEvent::KeyRelease) {
        const QString typed = m_typedByKey.take(static_cast<QKeyEvent *>(event)->nativeScanCode());
        // Only a single printable character is checked; keys that type nothing or several
        // characters pass unchecked.
        if (typed.size() == 1 && typed.at(0).isPrint()) {
            // The last argument tells the check whether the character went into the book's name
            // rather than a folder box.
            const TypedCharacterCheck check = checkTypedCharacter(typed.at(0), box == Text1);
            if (check.warn) {
                m_app.reporter->showTitled(QStringLiteral("New Quillframe"),
                                           m_app.GetLangText(QStringLiteral("3142")),
                                           MessageReporter::Kind::Warning);
                // When the check asks for it, the last character of the box's text is dropped
                // after the warning.
                if (check.removeLast && !box->text().isEmpty())
                    box->setText(box->text().chopped(1));
            }
        }
    }
    // Apart from the shelf box's keys, events continue on, so the boxes still receive every key.
    return QDialog::eventFilter(watched, event);
}

void frmNewLab::okClicked()
{
    // A second click, or Enter, while the editor loads does nothing.
    if (!BookDialogParts::takeOk(btnOK))
        return;
    const auto again = [this] { btnOK->setEnabled(true); };
    // The fields are read once into `values`; `createNewBook` receives them without `const`, and
    // its result is what the boxes show afterwards.
    NewBookFields values = fields();
    if (const QString refused = validateNewBook(m_app, values); !refused.isEmpty()) {
        m_app.reporter->show(refused, MessageReporter::Kind::Warning);
        again();
        return;
    }
    setCursor(Qt::WaitCursor);
    const Status created = createNewBook(m_app, m_book, values);
    // The type, category and name boxes take the values as `createNewBook` left them, and they do
    // so even when the creation failed.
    cboType->setEditText(values.type);
    cboCategory->setEditText(values.category);
    Text1->setText(values.name);
    unsetCursor();
    if (!created) {
        m_app.reporter->show(QStringLiteral("frmNewLab Command1.click: ") + created.message(),
                             MessageReporter::Kind::Error);
        again();
        return;
    }
    // If the opener refuses, the book made by `createNewBook` stays, and OK is enabled again.
    if (m_opener && !m_opener(m_resolutions.chosen())) {
        again();
        return;
    }
    accept();
}

} // namespace qfm
