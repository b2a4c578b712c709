/*
 * Builds a two-tab dialog for one bookshelf's settings and carries them between the stored options
 * and the save step. The constructor lays out the controls and wires the buttons. showOptions then
 * loads a BookshelfOptionsView into them and records the shelf name, folder and current template.
 * The Change button asks the injected chooser for a template and stores it in newTemplateName,
 * leaving templateName as loaded. OK gathers everything through edit() and passes it with the
 * regenerate function to SaveBookshelfOptions, marking the main window busy meanwhile.
 */
#include "mainwin/frmBookshelfOptions.h"

#include "core/windows/FormTranslator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qfm {

namespace {

// Each edit gets an object name equal to its member name, so findChild can find it by that name.
QLineEdit *lineEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// The label shows the id exactly as passed; nothing here looks it up.
QLabel *caption(const char *id, QWidget *parent)
{
    return new QLabel(QLatin1String(id), parent);
}

// An absent value leaves the edit's current text instead of clearing it, so a later showOptions
// keeps earlier values for fields its view lacks.
void setIf(QLineEdit *edit, const std::optional<QString> &text)
{
    if (text)
        edit->setText(*text);
}

} // namespace

frmBookshelfOptions::frmBookshelfOptions(AppState &app, TemplateChooser chooser,
                                         RegenerateShelfFunction regenerate, QWidget *parent)
    : QDialog(parent), m_app(app), m_chooser(std::move(chooser)), m_regenerate(std::move(regenerate))
{
    setObjectName(QStringLiteral("frmBookshelfOptions"));
    setWindowTitle(QStringLiteral("bkso"));
    UniTab1 = new QTabWidget(this);
    UniTab1->setObjectName(QStringLiteral("UniTab1"));

    auto *Picture1 = new QWidget;
    Picture1->setObjectName(QStringLiteral("Picture1"));
    auto *pictures = new QGroupBox(QStringLiteral("pico"), Picture1);
    txtMaxImgWdth = lineEdit("txtMaxImgWdth", pictures);
    txtMaxImgHght = lineEdit("txtMaxImgHght", pictures);
    // The height limit is shown but cannot be edited; showOptions still fills it and edit() still
    // reads it back.
    txtMaxImgHght->setEnabled(false);
    txtThumbHeight = lineEdit("txtThumbHeight", pictures);
    txtMaxHRWidth = lineEdit("txtMaxHRWidth", pictures);
    comp = new QSlider(Qt::Horizontal, pictures);
    comp->setObjectName(QStringLiteral("comp"));
    // QSlider clamps setValue to this range, so a stored compression of 1 or 300 reads back as 2
    // or 255.
    comp->setRange(2, 255);
    auto *pictureForm = new QFormLayout(pictures);
    pictureForm->addRow(caption("maxImgWdth", pictures), txtMaxImgWdth);
    pictureForm->addRow(caption("maxImgHght", pictures), txtMaxImgHght);
    pictureForm->addRow(caption("thmbWidth", pictures), txtThumbHeight);
    pictureForm->addRow(caption("maxHRWidth", pictures), txtMaxHRWidth);
    pictureForm->addRow(caption("comp", pictures), comp);
    optSaveHighRes = new QCheckBox(QStringLiteral("shrs"), Picture1);
    optSaveHighRes->setObjectName(QStringLiteral("optSaveHighRes"));
    optFeedBack = new QCheckBox(QStringLiteral("afdb"), Picture1);
    optFeedBack->setObjectName(QStringLiteral("optFeedBack"));
    auto *templates = new QGroupBox(QStringLiteral("tmpo"), Picture1);
    lblTemplate = new QLabel(QStringLiteral("dflt"), templates);
    lblTemplate->setObjectName(QStringLiteral("lblTemplate"));
    btnChange = new QPushButton(QStringLiteral("chng"), templates);
    btnChange->setObjectName(QStringLiteral("btnChange"));
    auto *templateRow = new QHBoxLayout(templates);
    // Stretch factor 1 gives the template name the spare width and keeps the button at its natural
    // size.
    templateRow->addWidget(lblTemplate, 1);
    templateRow->addWidget(btnChange);
    auto *optionsPage = new QVBoxLayout(Picture1);
    optionsPage->addWidget(pictures);
    optionsPage->addWidget(optSaveHighRes);
    optionsPage->addWidget(optFeedBack);
    optionsPage->addWidget(templates);
    // The stretch keeps the groups at the top when the tab is taller than its contents.
    optionsPage->addStretch(1);

    auto *Picture2 = new QWidget;
    Picture2->setObjectName(QStringLiteral("Picture2"));
    txtDescription = lineEdit("txtDescription", Picture2);
    txtAuthor = lineEdit("txtAuthor", Picture2);
    cboCopyright = new QComboBox(Picture2);
    cboCopyright->setObjectName(QStringLiteral("cboCopyright"));
    txtCopyrightYear = lineEdit("txtCopyrightYear", Picture2);
    txtCopyrightOwner = lineEdit("txtCopyrightOwner", Picture2);
    txtBookshelfURL = lineEdit("txtBookshelfURL", Picture2);
    txtHomeURL = lineEdit("txtHomeURL", Picture2);
    txtAdsense = lineEdit("txtAdsense", Picture2);
    auto *infoForm = new QFormLayout(Picture2);
    infoForm->addRow(caption("desc", Picture2), txtDescription);
    infoForm->addRow(caption("anm", Picture2), txtAuthor);
    infoForm->addRow(caption("copr", Picture2), cboCopyright);
    infoForm->addRow(caption("bkcopyyear", Picture2), txtCopyrightYear);
    infoForm->addRow(caption("bkowner", Picture2), txtCopyrightOwner);
    infoForm->addRow(caption("bksurl", Picture2), txtBookshelfURL);
    infoForm->addRow(caption("homeurl", Picture2), txtHomeURL);
    infoForm->addRow(caption("adspubnum", Picture2), txtAdsense);

    UniTab1->addTab(Picture1, QStringLiteral("opt"));
    UniTab1->addTab(Picture2, QStringLiteral("info"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    btnOK = new QPushButton(QStringLiteral("ok"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // As the default button, OK is triggered by Enter pressed in any edit.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("cncl"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Label1, 1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(UniTab1, 1);
    layout->addLayout(buttons);
    resize(520, 480);

    TranslateForm(this, m_app.LangTexts);
    Label1->setText(m_app.GetLangText(QStringLiteral("2001p")));
    for (const QString &text : m_app.CopyrightTexts.Values())
        cboCopyright->addItem(text);
    cboCopyright->setCurrentIndex(-1);

    connect(btnChange, &QPushButton::clicked, this, &frmBookshelfOptions::changeTemplate);
    connect(btnOK, &QPushButton::clicked, this, &frmBookshelfOptions::okClicked);
    // Cancel closes without saving; only OK reaches SaveBookshelfOptions.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmBookshelfOptions::showOptions(const QString &name, const QString &folder,
                                      const BookshelfOptionsView &view)
{
    if (view.saveHighRes)
        optSaveHighRes->setChecked(*view.saveHighRes);
    if (view.feedback)
        optFeedBack->setChecked(*view.feedback);
    setIf(txtDescription, view.description);
    setIf(txtAuthor, view.author);
    if (view.copyright)
        cboCopyright->setCurrentIndex(cboCopyright->findText(*view.copyright));
    setIf(txtCopyrightYear, view.copyrightYear);
    setIf(txtCopyrightOwner, view.copyrightOwner);
    setIf(txtBookshelfURL, view.bookshelfURL);
    setIf(txtHomeURL, view.homeURL);
    if (view.templateLabel)
        lblTemplate->setText(*view.templateLabel);
    setIf(txtAdsense, view.adsense);
    // Copied even when empty, so it always replaces the name from an earlier call.
    templateName = view.templateName;
    // Without a loaded options file the title stays as the constructor set it.
    if (view.loaded)
        setWindowTitle(QStringLiteral("Bookshelf Options: ") + name);
    setIf(txtMaxImgHght, view.maxImageHeight);
    setIf(txtMaxImgWdth, view.maxImageWidth);
    setIf(txtThumbHeight, view.thumbnailHeight);
    setIf(txtMaxHRWidth, view.maxHRWidth);
    if (view.imgCompression)
        comp->setValue(*view.imgCompression);
    shelfFolder = folder;
    shelfName = name;
    // Starting equal to templateName, it differs only after Change picks a template, which is how
    // the save can tell that the template changed.
    newTemplateName = templateName;
}

// Reads every control's current state, whether or not showOptions set it, including the disabled
// height edit.
BookshelfOptionsEdit frmBookshelfOptions::edit() const
{
    BookshelfOptionsEdit e;
    e.shelfName = shelfName;
    e.shelfFolder = shelfFolder;
    e.templateName = templateName;
    e.newTemplateName = newTemplateName;
    e.saveHighRes = optSaveHighRes->isChecked();
    e.feedback = optFeedBack->isChecked();
    e.description = txtDescription->text();
    e.author = txtAuthor->text();
    e.copyright = cboCopyright->currentText();
    e.bookshelfURL = txtBookshelfURL->text();
    e.homeURL = txtHomeURL->text();
    e.adsense = txtAdsense->text();
    e.copyrightOwner = txtCopyrightOwner->text();
    e.copyrightYear = txtCopyrightYear->text();
    e.maxImageWidth = txtMaxImgWdth->text();
    e.maxImageHeight = txtMaxImgHght->text();
    e.thumbnailHeight = txtThumbHeight->text();
    e.maxHRWidth = txtMaxHRWidth->text();
    e.imgCompression = comp->value();
    return e;
}

void frmBookshelfOptions::changeTemplate()
{
    // Without a chooser the Change button does nothing.
    if (!m_chooser)
        return;
    // An empty result, as when the chooser is cancelled, leaves both the name and the label
    // unchanged.
    if (const std::optional<QString> chosen = m_chooser()) {
        newTemplateName = *chosen;
        lblTemplate->setText(*chosen);
    }
}

void frmBookshelfOptions::okClicked()
{
    // shelfFolder is set only by showOptions; without it there is no shelf to save, so OK acts as
    // Cancel.
    if (shelfFolder.isEmpty()) {
        reject();
        return;
    }
    // Busy is raised and lowered as a pair around the save; the main window counts these levels
    // and defers a close until the count returns to zero.
    if (m_app.MainForm)
        m_app.MainForm->setBusy(true);
    bool hidden = false;
    // SaveBookshelfOptions may call this callback; hidden then records that the dialog already
    // went away, which decides below whether a failed save still closes it.
    const Status saved = SaveBookshelfOptions(m_app, edit(), m_regenerate, [this, &hidden] {
        hidden = true;
        hide();
    });
    // Lowered before any error message, so the hourglass does not stay up while the message shows.
    if (m_app.MainForm)
        m_app.MainForm->setBusy(false);
    if (!saved) {
        m_app.reporter->show(QStringLiteral("Error Bookshelf Options Save: ") + saved.message(),
                             MessageReporter::Kind::Error);
        // Nothing was changed yet: the user may correct the entries.
        if (!hidden)
            return;
    }
    // Reached on success, and on failure once the dialog was hidden.
    accept();
}

} // namespace qfm
