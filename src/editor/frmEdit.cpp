/*
 * Builds the book-properties dialog and fills it from `m_properties.load()` in the constructor;
 * `fields()` reads the widgets back into a `BookPropertiesFields`. `okClicked` saves those fields
 * through `m_properties` first, and only then asks the opener to open the page editor with the
 * chosen capture resolution. The dialog is accepted only when both steps succeed. Otherwise OK is
 * enabled again, and the author can retry without reopening the dialog.
 */
#include "editor/frmEdit.h"

#include "book/clsLab.h"
#include "core/AppState.h"
#include "core/windows/FormTranslator.h"
#include "editor/BookDialogParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qfm {

namespace {

using Parts = BookDialogParts;

// Makes a named push button. Its caption is a short text id, which `TranslateForm` later receives
// along with the rest of the form.
QPushButton *button(QWidget *parent, const char *name, const char *caption)
{
    auto *result = new QPushButton(QLatin1String(caption), parent);
    result->setObjectName(QLatin1String(name));
    // Enter acts as OK only in the keywords box.
    result->setAutoDefault(false);
    return result;
}

} // namespace

frmEdit::frmEdit(AppState &app, clsLab &book, const QString &bookFolder, Opener opener, QWidget *parent)
    : QDialog(parent), m_app(app), m_properties(app, book, bookFolder), m_opener(std::move(opener))
{
    setObjectName(QStringLiteral("frmEdit"));
    setWindowTitle(QStringLiteral("edts"));
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setTextFormat(Qt::PlainText);
    txtDescription = Parts::descriptionBox(this, "txtDescription");
    txtKeywords = Parts::lineEdit(this, "txtKeywords");
    txtAuthor = Parts::lineEdit(this, "txtAuthor");
    txtAuthorEmail = Parts::lineEdit(this, "txtAuthorEmail");
    cboCopyright = new QComboBox(this);
    cboCopyright->setObjectName(QStringLiteral("cboCopyright"));
    cboCopyright->setEditable(true);
    cboCopyright->setInsertPolicy(QComboBox::NoInsert);
    txtOwner = Parts::lineEdit(this, "txtOwner");
    txtYear = Parts::lineEdit(this, "txtYear");
    chkIndCopy = new QCheckBox(QStringLiteral("indcopy"), this);
    chkIndCopy->setObjectName(QStringLiteral("chkIndCopy"));
    // The box has three states and starts partially checked, which `fields()` reports as
    // `Undecided`.
    chkIndCopy->setTristate(true);
    chkIndCopy->setCheckState(Qt::PartiallyChecked);
    auto *Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    m_resolutions = Parts::resolutions(Frame1);
    Command1 = button(this, "Command1", "ok");
    Command2 = button(this, "Command2", "cncl");

    auto *form = new QFormLayout;
    const auto row = [this, form](const char *id, QWidget *field) { Parts::addRow(form, this, id, field); };
    row("ttl", lblTitle);
    row("desc", txtDescription);
    row("kwd", txtKeywords);
    row("anm", txtAuthor);
    row("aem", txtAuthorEmail);
    row("copr", cboCopyright);
    row("bkowner", txtOwner);
    row("bkcopyyear", txtYear);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Frame1);
    layout->addLayout(Parts::buttonRow(chkIndCopy, Command1, Command2));

    // Translation runs after every widget and row label exists, so that it reaches all of them.
    TranslateForm(this, m_app.LangTexts);

    const BookPropertiesFields loaded = m_properties.load();
    cboCopyright->addItems(m_properties.copyrightChoices());
    cboCopyright->setCurrentIndex(-1);
    cboCopyright->setEditText(loaded.copyrightText);
    txtOwner->setText(loaded.owner);
    txtYear->setText(loaded.year);
    txtAuthor->setText(loaded.author);
    txtAuthorEmail->setText(loaded.email);
    // Only a `Cleared` value moves the box from its partially checked start.
    if (loaded.indCopy == BookPropertiesFields::IndCopy::Cleared)
        chkIndCopy->setCheckState(Qt::Unchecked);
    lblTitle->setText(book.LabName);
    txtKeywords->setText(loaded.keywords);
    txtDescription->setPlainText(loaded.description);

    connect(txtKeywords, &QLineEdit::returnPressed, this, &frmEdit::okClicked);
    connect(Command1, &QPushButton::clicked, this, &frmEdit::okClicked);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

BookPropertiesFields frmEdit::fields() const
{
    BookPropertiesFields fields;
    fields.description = txtDescription->toPlainText();
    fields.keywords = txtKeywords->text();
    fields.author = txtAuthor->text();
    fields.email = txtAuthorEmail->text();
    fields.copyrightText = cboCopyright->currentText();
    fields.owner = txtOwner->text();
    fields.year = txtYear->text();
    // Each of the three check states maps to its own `IndCopy` value; for example, `Qt::Unchecked`
    // becomes `Cleared`.
    switch (chkIndCopy->checkState()) {
    case Qt::Unchecked:
        fields.indCopy = BookPropertiesFields::IndCopy::Cleared;
        break;
    case Qt::Checked:
        fields.indCopy = BookPropertiesFields::IndCopy::Ticked;
        break;
    case Qt::PartiallyChecked:
        fields.indCopy = BookPropertiesFields::IndCopy::Undecided;
        break;
    }
    return fields;
}

void frmEdit::okClicked()
{
    // A second click, or Enter, while the editor loads does nothing.
    if (!BookDialogParts::takeOk(Command1))
        return;
    // Every way out short of `accept()` re-enables `Command1`, so that OK can be pressed again.
    const auto refused = [this] { Command1->setEnabled(true); };
    setCursor(Qt::WaitCursor);
    // The save runs before the opener; if the opener then refuses, the properties are already
    // written.
    const Status saved = m_properties.save(fields());
    unsetCursor();
    if (!saved) {
        m_app.reporter->show(saved.message(), MessageReporter::Kind::Error);
        refused();
        return;
    }
    // With no opener set, a successful save accepts the dialog at once.
    if (m_opener && !m_opener(m_resolutions.chosen())) {
        refused();
        return;
    }
    accept();
}

} // namespace qfm
