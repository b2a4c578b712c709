/*
 * Collects what a new bookshelf needs and hands it to CreateBookshelf: a name, a folder typed or
 * picked in a directory tree, a template and the full-size-copy option. Clicking a folder writes
 * its path into the folder field. Change asks the injected chooser for a template name. OK packs
 * the fields into a NewBookshelfRequest and closes the dialog only when CreateBookshelf succeeds.
 */
#include "mainwin/frmNewBookshelf.h"

#include "core/windows/FormTranslator.h"
#include "mainwin/NewBookshelf.h"

#include <QCheckBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace qfm {

// m_app and m_tree are held as references, so both must outlive the dialog; every widget is
// parented to the dialog or one of its frames and is deleted with it.
frmNewBookshelf::frmNewBookshelf(AppState &app, ShelfTree &tree, TemplateChooser chooser, QWidget *parent)
    : QDialog(parent), m_app(app), m_tree(tree), m_chooser(std::move(chooser))
{
    setObjectName(QStringLiteral("frmNewBookshelf"));
    setWindowTitle(QStringLiteral("nbks"));
    auto *nameLabel = new QLabel(QStringLiteral("nbkn"), this);
    nameLabel->setObjectName(QStringLiteral("Label1_0"));
    auto *folderLabel = new QLabel(QStringLiteral("nbkl"), this);
    folderLabel->setObjectName(QStringLiteral("Label1_1"));
    text1_1 = new QLineEdit(this);
    text1_1->setObjectName(QStringLiteral("text1_1"));
    text1_0 = new QLineEdit(this);
    text1_0->setObjectName(QStringLiteral("text1_0"));

    // Lists directories only, without the "." and ".." entries; rooting the model at the
    // file-system root lets any folder be reached.
    m_folders = new QFileSystemModel(this);
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_folders->setRootPath(QDir::rootPath());
    FolderTreeview1 = new QTreeView(this);
    FolderTreeview1->setObjectName(QStringLiteral("FolderTreeview1"));
    FolderTreeview1->setModel(m_folders);
    // Only the name column stays visible, so the view reads as a plain folder tree.
    for (int column = 1; column < m_folders->columnCount(); ++column)
        FolderTreeview1->hideColumn(column);
    FolderTreeview1->header()->hide();
    // Starts on the home folder, but the folder field stays empty until a click.
    FolderTreeview1->setCurrentIndex(m_folders->index(QDir::homePath()));

    auto *templateFrame = new QGroupBox(QStringLiteral("tmpo"), this);
    templateFrame->setObjectName(QStringLiteral("UniFrame1"));
    lblBookshelfTemplate = new QLabel(templateFrame);
    lblBookshelfTemplate->setObjectName(QStringLiteral("lblBookshelfTemplate"));
    lblBookshelfTemplate->setTextFormat(Qt::PlainText);
    btnChange = new QPushButton(QStringLiteral("chng"), templateFrame);
    btnChange->setObjectName(QStringLiteral("btnChange"));
    auto *templateRow = new QHBoxLayout(templateFrame);
    templateRow->addWidget(lblBookshelfTemplate, 1);
    templateRow->addWidget(btnChange);

    auto *optionFrame = new QGroupBox(QStringLiteral("opt"), this);
    optionFrame->setObjectName(QStringLiteral("Frame1"));
    chkSaveHighRes = new QCheckBox(QStringLiteral("shrs"), optionFrame);
    chkSaveHighRes->setObjectName(QStringLiteral("chkSaveHighRes"));
    auto *optionRow = new QHBoxLayout(optionFrame);
    optionRow->addWidget(chkSaveHighRes);

    Command1_0 = new QPushButton(QStringLiteral("ok"), this);
    Command1_0->setObjectName(QStringLiteral("Command1_0"));
    Command1_0->setDefault(true);
    Command1_1 = new QPushButton(QStringLiteral("cncl"), this);
    Command1_1->setObjectName(QStringLiteral("Command1_1"));

    auto *fields = new QGridLayout;
    fields->addWidget(nameLabel, 0, 0);
    fields->addWidget(text1_1, 0, 1);
    fields->addWidget(folderLabel, 1, 0);
    fields->addWidget(text1_0, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1_0);
    buttons->addWidget(Command1_1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(FolderTreeview1, 1);
    layout->addWidget(templateFrame);
    layout->addWidget(optionFrame);
    layout->addLayout(buttons);
    resize(520, 560);

    // Runs once every child widget exists.
    TranslateForm(this, m_app.LangTexts);
    // The template name starts empty, which the header treats as the default templates.
    setTemplateName(QString(), QStringLiteral("quillframe default"));

    connect(FolderTreeview1, &QTreeView::clicked, this, &frmNewBookshelf::folderClicked);
    connect(btnChange, &QPushButton::clicked, this, &frmNewBookshelf::changeTemplate);
    connect(Command1_0, &QPushButton::clicked, this, &frmNewBookshelf::okClicked);
    connect(Command1_1, &QPushButton::clicked, this, &QDialog::reject);
}

void frmNewBookshelf::setTemplateName(const QString &name, const QString &caption)
{
    m_templateName = name;
    lblBookshelfTemplate->setText(caption);
}

void frmNewBookshelf::folderClicked()
{
    // Writes the full path of the view's current index into the folder field, replacing any typed
    // text.
    text1_0->setText(m_folders->filePath(FolderTreeview1->currentIndex()));
}

void frmNewBookshelf::changeTemplate()
{
    // With no chooser the Change button does nothing; calling an empty std::function would throw.
    if (!m_chooser)
        return;
    // A cancelled chooser returns no value and keeps the earlier template; a chosen name also
    // becomes the caption.
    if (const std::optional<QString> chosen = m_chooser())
        setTemplateName(*chosen, *chosen);
}

void frmNewBookshelf::okClicked()
{
    // Read at the moment OK is pressed: folder, name, template name and check box, in that order.
    const NewBookshelfRequest request{text1_0->text(), text1_1->text(), m_templateName,
                                      chkSaveHighRes->isChecked()};
    // When CreateBookshelf refuses, the dialog stays open with its fields intact so they can be
    // corrected.
    if (CreateBookshelf(m_app, m_tree, request))
        accept();
}

} // namespace qfm
