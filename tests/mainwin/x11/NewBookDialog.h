#pragma once

// The new-book dialog (Ctrl+N) filled in while it runs modally, then its OK
// pressed: the tests that make a book in the real program share it.

#include "TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace qfm::test {

/// Fills in the new-book dialog as soon as it is the active modal window,
/// for as long as it lives.
class NewBookDialogFiller {
  public:
    struct Book {
        QString shelf, type, category, name, author;
    };
    /// Enters `text` into `field`; the empty text, or what went wrong.
    using Enter = std::function<QString(QLineEdit *field, const QString &text)>;

    /// `enter`: how each field gets its text (by default it is set).
    explicit NewBookDialogFiller(Book book, Enter enter = {})
        : m_book(std::move(book)), m_enter(std::move(enter))
    {
        if (!m_enter)
            m_enter = [](QLineEdit *field, const QString &text) {
                field->setText(text);
                return QString();
            };
        QObject::connect(&m_poll, &QTimer::timeout, [this] { fillIfOpen(); });
        m_poll.start(50);
    }

    /// True once the dialog was filled in and its OK pressed.
    bool filled = false;
    /// Why it was not, if it was not.
    QString problem = QStringLiteral("the new-book dialog did not open");

  private:
    void fillIfOpen()
    {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || dialog->objectName() != QLatin1String("frmNewLab"))
            return;
        m_poll.stop();
        auto *type = dialog->findChild<QComboBox *>(QStringLiteral("cboType"));
        auto *category = dialog->findChild<QComboBox *>(QStringLiteral("cboCategory"));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("Text1"));
        auto *author = dialog->findChild<QLineEdit *>(QStringLiteral("Text2"));
        auto *shelves = dialog->findChild<QComboBox *>(QStringLiteral("cboBookshelf"));
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("Command1_0"));
        if (!type || !category || !name || !author || !shelves || !ok) {
            problem = QStringLiteral("a field of the dialog is missing");
            static_cast<QDialog *>(dialog)->reject();
            return;
        }
        shelves->setCurrentIndex(shelves->findText(m_book.shelf));
        type->setEditText(QString());
        category->setEditText(QString());
        QStringList problems;
        problems << m_enter(type->lineEdit(), m_book.type);
        problems << m_enter(category->lineEdit(), m_book.category);
        problems << m_enter(name, m_book.name);
        problems << m_enter(author, m_book.author);
        const bool entered = waitUntil(
            [&] {
                return type->currentText() == m_book.type &&
                       category->currentText() == m_book.category &&
                       name->text() == m_book.name && author->text() == m_book.author;
            },
            10000);
        if (!entered) {
            problems.removeAll(QString());
            problem = QStringLiteral("entered: %1 / %2 / %3 / %4; %5")
                          .arg(type->currentText(), category->currentText(), name->text(),
                               author->text(), problems.join(QStringLiteral(", ")));
            static_cast<QDialog *>(dialog)->reject();
            return;
        }
        filled = true;
        problem.clear();
        ok->click();
    }

    Book m_book;
    Enter m_enter;
    QTimer m_poll;
};

} // namespace qfm::test
