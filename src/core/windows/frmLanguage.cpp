/*
 * Edits a language file in a three-column table. The id and English columns are read-only, and the
 * target-text column becomes editable once a target language is chosen. The combo box lists the
 * existing target languages plus a last entry for adding a new one; choosing either loads the
 * target through LanguageFile and refills the table. Edits in the third column go straight to
 * m_file through itemChanged, and m_filling keeps the table's own refills out. OK saves the file
 * and is enabled only after a target has loaded.
 */
#include "core/windows/frmLanguage.h"

#include "core/windows/FormTranslator.h"
#include "core/windows/GridTyping.h"
#include "core/windows/frmPrompt1.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace qfm {

frmLanguage::frmLanguage(AppState &app, QWidget *parent)
    : QDialog(parent), m_app(app), m_file(app.ProgramFolder)
{
    setObjectName(QStringLiteral("frmLanguage"));
    setWindowTitle(QStringLiteral("1044"));
    Label1 = new QLabel(QStringLiteral("Target Language:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setToolTip(QStringLiteral("Choose a language"));
    fg2 = new QTableWidget(this);
    fg2->setObjectName(QStringLiteral("fg2"));
    fg2->setColumnCount(3);
    fg2->setWordWrap(true);
    fg2->horizontalHeader()->setStretchLastSection(true);
    // Editing waits for a target language: a key or a double-click on any
    // cell before one is chosen says so.
    new GridTyping(fg2, [this](const QModelIndex &) {
        if (m_file.hasTarget())
            return true;
        // The refusal shows its message and returns false, which GridTyping treats as handled.
        m_app.reporter->show(m_app.GetLangText(QStringLiteral("3157")));
        return false;
    });
    btnOK = new QPushButton(QStringLiteral("ok"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // With auto-default off on both buttons, Enter pressed in the table or the combo presses
    // neither OK nor Cancel.
    btnOK->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("cncl"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(Combo1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(fg2, 1);
    layout->addLayout(buttons);
    resize(760, 520);

    TranslateEditorForm(this, m_app.LangTexts);
    QFont bigger = Label1->font();
    bigger.setPointSize(10);
    Label1->setFont(bigger);
    Combo1->setFont(bigger);

    Combo1->addItems(m_file.targetLanguages());
    Combo1->addItem(m_app.GetLangText(QStringLiteral("adnw")));
    // The combo starts blank, so no target is loaded until the user picks one.
    Combo1->setCurrentIndex(-1);

    // The English texts fill the table first. With no target yet, the third column is read-only.
    m_file.loadEnglish();
    fillTargetColumn();
    fg2->resizeColumnToContents(0);
    fg2->setColumnWidth(1, 300);
    // OK stays disabled until chooseTarget succeeds.
    btnOK->setEnabled(false);

    connect(Combo1, &QComboBox::activated, this, &frmLanguage::Combo1_Activated);
    connect(fg2, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // Only column 2 holds target text. m_filling keeps changes made while the table is
        // refilled from reaching m_file.
        if (!m_filling && item->column() == 2)
            m_file.setTargetText(item->row(), item->text());
    });
    connect(btnOK, &QPushButton::clicked, this, &frmLanguage::btnOK_Click);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString frmLanguage::askCode()
{
    // A set CodePrompt answers in place of the dialog, and its answer is returned without
    // trimming.
    if (m_prompt)
        return m_prompt();
    frmPrompt1 prompt(m_app.LangTexts, this);
    prompt.promptKind = QStringLiteral("newLanguage");
    return prompt.ask(m_app.GetLangText(QStringLiteral("nwlg"))).trimmed();
}

void frmLanguage::Combo1_Activated(int index)
{
    if (index < 0)
        return;
    // The last item is the add-new entry appended after the languages; with two languages it is
    // index 2.
    if (index == Combo1->count() - 1) {
        const QString code = askCode();
        // An empty code, as from a cancelled prompt, blanks the combo so the add-new entry is not
        // left showing.
        if (code.isEmpty()) {
            Combo1->setCurrentIndex(-1);
            return;
        }
        // An invalid code blanks the combo even when a target was loaded before; that loaded
        // target stays in m_file.
        if (!LanguageFile::isValidCode(code)) {
            m_app.reporter->show(m_app.GetLangText(QStringLiteral("lcode")), MessageReporter::Kind::Warning);
            Combo1->setCurrentIndex(-1);
            return;
        }
        // A note is shown only when the new code loaded and its folder does not exist yet.
        if (chooseTarget(code) && !m_file.targetFolderExists())
            m_app.reporter->show(m_app.GetLangText(QStringLiteral("3158")));
        return;
    }
    // Any other item is an existing language code, passed as its text.
    chooseTarget(Combo1->itemText(index));
}

bool frmLanguage::chooseTarget(const QString &code)
{
    if (const Status chosen = m_file.chooseTarget(code); !chosen) {
        // The error gives the path of the code's file, then the Status message on the next line.
        m_app.reporter->show(m_app.LangTexts.formatLangText(QStringLiteral("langread"), m_file.pathFor(code)) +
                                 QLatin1Char('\n') + chosen.message(),
                             MessageReporter::Kind::Error);
        // The combo goes back to the target still loaded, or blank when there is none, so it never
        // shows a language that failed to load.
        Combo1->setCurrentIndex(m_file.hasTarget() ? Combo1->findText(m_file.targetCode()) : -1);
        return false;
    }
    fillTargetColumn();
    btnOK->setEnabled(true);
    return true;
}

void frmLanguage::fillTargetColumn()
{
    m_filling = true;
    const QList<LanguageFile::Entry> &rows = m_file.entries();
    // Setting the row count to the number of entries also drops rows left over from an earlier
    // fill.
    fg2->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const LanguageFile::Entry &row = rows[i];
        for (int c = 0; c < 2; ++c) {
            auto *cell = new QTableWidgetItem(c == 0 ? row.id : row.english);
            // Id and English cells can be selected but are never editable.
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            fg2->setItem(i, c, cell);
        }
        auto *target = new QTableWidgetItem(row.target);
        // Editing waits for a target language.
        target->setFlags(m_file.hasTarget()
                             ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                             : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        fg2->setItem(i, 2, target);
    }
    fg2->setHorizontalHeaderLabels({QStringLiteral("id"), QStringLiteral("EN"), m_file.targetCode()});
    m_filling = false;
}

void frmLanguage::btnOK_Click()
{
    // With no target loaded, OK neither saves nor closes.
    if (!m_file.hasTarget())
        return;
    // A failed save keeps the dialog open with its edits, showing the target path and the reason.
    if (const Status saved = m_file.save(); !saved) {
        m_app.reporter->show(m_app.LangTexts.formatLangText(QStringLiteral("langsave"), m_file.targetPath()) +
                                 QLatin1Char('\n') + saved.message(),
                             MessageReporter::Kind::Error);
        return;
    }
    accept();
}

} // namespace qfm
