#pragma once

#include "platform/base/Status.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace qfm {

struct AppState;
class clsLab;
class TemplateCache;
struct PageStop;

/// Publishes a book on its shelf, in this order: gives the shelf its page
/// templates when it lacks them, writes the book's `qframe.xml` and
/// `qframe.txt` (`clsLab::LabToXMLFile`), copies the shelf's "CP_" support
/// files into the book folder (`CopySupportFiles`; the book folder counts as
/// one level deeper when its last component is "final"), prepares the
/// feedback form when the shelf has `feedback.htm` and its option
/// `feedback` is true, and runs the page generator with the shelf's "qfx_"
/// templates and the credit line. A book whose `Version` is exactly "final"
/// is generated from and into its `final/` folder with the web mode "final",
/// and that folder gets the support files too, with the deeper paths.
/// The book's first page (`BookDatePage`) gets the time of the publish,
/// also when the generator left it as it was because its bytes did not
/// change: the contents show that time as the book's date. The shelf's
/// table of contents is not rebuilt.
///
/// Every failure has been shown when this returns: the steps' own as
/// "WriteLab Error: " and the description (the steps after it are not
/// done, those before stay done); the book file's and the page
/// generator's with their own messages, after which the next step still
/// runs. The status tells the caller whether everything went well.
/// `templates`, when given, holds the compiled templates of a run over many
/// books. `stop`, when given, may stop the book before anything is written
/// or while its pages are made (nothing is then written: the book file and
/// the support files are written with the pages); it tells whether it did.
/// `made`, when given, receives the names of the files the book's pages
/// folder got (kept ones too): its book file, support files and pages.
/// `beforeWriting`, given with `stop`, runs once the book can no longer
/// stop, before its book file, support files and pages are written (what
/// the pages link goes in place there); its failure, which it has shown,
/// writes none of them and is returned.
Status WriteLab2(AppState &app, clsLab &book, TemplateCache *templates = nullptr,
                 PageStop *stop = nullptr, QStringList *made = nullptr,
                 const std::function<Status()> &beforeWriting = {});

/// Copies the files of the book folder (not its subfolders, nor its lock
/// file) into its `final` folder, replacing earlier copies that differ
/// (one that holds the same bytes keeps its time); creates that folder (one
/// level) when missing, and uses an existing one whose name differs only in
/// letter case. The files named in `remade` are not copied: the final
/// copy's own run makes them again (what `WriteLab2` made of the book).
/// A failure is shown as "CopyFinal Error: " with its description and ends
/// the copy; files copied before it stay.
Status CopyFinal(AppState &app, const clsLab &book, const QStringList &remade = {});

/// The credit line the generator puts at the end of a book's pages: a `div`
/// of class "cp" linking to the maker's site when the setting
/// `QFMNoticeFlag` is on, an empty one otherwise.
QString CreditLine(const AppState &app);

} // namespace qfm
