/*
 * Replaces the captions of a window and of its descendant widgets with language texts and applies
 * a common font. translate sets the window title and font, then visits every child widget found
 * recursively, gives it the font without bold and lets translateControl pick, by widget type,
 * which captions to look up. Tab and toolbar tooltips and list headers are translated only when
 * they hold a numeric id; other captions are always passed to GetLangText.
 */
#include "core/windows/FormTranslator.h"

#include "core/CoreStartup.h"
#include "core/Procedures.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QWidget>

namespace qfm {

namespace {

bool isNumber(const QString &text)
{
    bool ok = false;
    // Whitespace around the number is allowed: " 12 " counts, while "" and "12a" do not.
    text.trimmed().toLongLong(&ok);
    return ok;
}

void translateTabs(QTabBar *tabs, const LanguageTexts &texts)
{
    for (int i = 0; i < tabs->count(); ++i) {
        // Tab texts are always looked up; tooltips only when numeric, trimmed before the lookup.
        tabs->setTabText(i, texts.GetLangText(tabs->tabText(i)));
        if (isNumber(tabs->tabToolTip(i)))
            tabs->setTabToolTip(i, texts.GetLangText(tabs->tabToolTip(i).trimmed()));
    }
}

void translateHeaderItems(QTreeWidgetItem *header, const LanguageTexts &texts)
{
    for (int c = 0; c < header->columnCount(); ++c) {
        // The id comes from the column's UserRole data, not from its visible text, so a header
        // already translated keeps the same id for a later pass.
        const QString tag = header->data(c, Qt::UserRole).toString();
        if (isNumber(tag))
            header->setText(c, texts.GetLangText(tag.trimmed()));
    }
}

void translateTableHeader(QTableWidget *table, const LanguageTexts &texts)
{
    for (int c = 0; c < table->columnCount(); ++c) {
        QTableWidgetItem *item = table->horizontalHeaderItem(c);
        if (!item)
            continue;
        const QString tag = item->data(Qt::UserRole).toString();
        if (isNumber(tag))
            item->setText(texts.GetLangText(tag.trimmed()));
    }
}

void translateMenu(QMenu *menu, const LanguageTexts &texts)
{
    // Menus marked qfmTranslated keep the texts their owner put in.
    if (menu->property("qfmTranslated").toBool())
        return;
    menu->setTitle(texts.GetLangText(menu->title()));
    for (QAction *action : menu->actions())
        if (!action->isSeparator() && !action->menu())
            action->setText(texts.GetLangText(action->text()));
}

void translateControl(QWidget *control, const LanguageTexts &texts)
{
    // Order matters: a QTabWidget is matched before its QTabBar, and a tab bar owned by a tab
    // widget is skipped below, so those tabs are looked up once per pass.
    if (auto *menu = qobject_cast<QMenu *>(control)) {
        translateMenu(menu, texts);
    } else if (auto *label = qobject_cast<QLabel *>(control)) {
        label->setText(texts.GetLangText(label->text()));
    } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        button->setText(texts.GetLangText(button->text()));
    } else if (auto *frame = qobject_cast<QGroupBox *>(control)) {
        frame->setTitle(texts.GetLangText(frame->title()));
    } else if (auto *tabWidget = qobject_cast<QTabWidget *>(control)) {
        translateTabs(tabWidget->tabBar(), texts);
    } else if (auto *tabs = qobject_cast<QTabBar *>(control)) {
        if (!qobject_cast<QTabWidget *>(tabs->parentWidget()))
            translateTabs(tabs, texts);
    } else if (auto *toolbar = qobject_cast<QToolBar *>(control)) {
        for (QAction *action : toolbar->actions())
            if (isNumber(action->toolTip()))
                action->setToolTip(texts.GetLangText(action->toolTip().trimmed()));
    } else if (auto *tree = qobject_cast<QTreeWidget *>(control)) {
        translateHeaderItems(tree->headerItem(), texts);
    } else if (auto *table = qobject_cast<QTableWidget *>(control)) {
        translateTableHeader(table, texts);
    }
}

void translate(QWidget *form, const LanguageTexts &texts, bool languageFont)
{
    if (!form)
        return;
    form->setWindowTitle(CaptionAsTitle(texts.GetLangText(form->windowTitle())));
    QFont font = form->font();
    if (languageFont) {
        font.setFamily(texts.GetLangText(QStringLiteral("FONT")));
        // Without a size from languageFontSize, the form's point size stays as it is.
        if (const auto size = languageFontSize(texts))
            font.setPointSize(*size);
        font.setBold(false);
        form->setFont(font);
    }
    // Buttons inside a tool button's menu or the tool bar's own buttons are
    // children too; only widgets that carry a caption of their own change.
    for (QWidget *control : form->findChildren<QWidget *>()) {
        // Every control gets the form's font with bold off, also in the editor variant, where that
        // font is the form's own unchanged font.
        QFont controlFont = font;
        controlFont.setBold(false);
        control->setFont(controlFont);
        translateControl(control, texts);
    }
}

} // namespace

void TranslateForm(QWidget *form, const LanguageTexts &texts)
{
    translate(form, texts, true);
}

void TranslateEditorForm(QWidget *form, const LanguageTexts &texts)
{
    translate(form, texts, false);
}

} // namespace qfm
