#pragma once

#include "platform/base/Status.h"
#include "platform/xml/XmlDocument.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct _xsltStylesheet;

namespace qfm {

class XsltSandbox;

/// A compiled XSL style sheet over libxslt. Transformations may not write
/// files, create folders or reach the network; they may read local files
/// (document(), xsl:import and xsl:include), which are parsed with the same
/// safe options as the sheet, within the caller's `Bounds`.
///
/// A loaded sheet is not changed by transforming: once `initialise` has run
/// on the main thread, one sheet may transform documents on several threads
/// at once, each with its own input and result.
class XsltTransform {
public:
    /// Sets the libraries up for the whole process; call it on the main
    /// thread before any other thread uses a sheet. Later calls do nothing.
    static void initialise();

    /// Named text parameters. Values are passed as quoted strings, never as
    /// XPath expressions.
    using Parameters = QList<QPair<QString, QString>>;

    /// What a sheet may read, and what ends a transformation early. Sheets
    /// may come from anyone, and what they read ends up in the pages.
    struct Bounds {
        /// The folders whose files a sheet may read: the sheet itself, what
        /// it includes or imports and what document() reads. A path counts
        /// where it really leads, so a link inside one of them that leads
        /// elsewhere is elsewhere. A refused read names the file and fails
        /// the load or the whole transformation. Empty allows every local
        /// file.
        QStringList readableFolders;
        /// Files of those folders that are never read.
        QStringList unreadableFiles;
        /// Asked every few instructions while a transformation runs. Once
        /// it answers true the transformation may still run
        /// `kInstructionsAfterStop` instructions, and ends as it would have
        /// within them; one that would run on is stopped, and fails.
        std::function<bool()> stopRequested;
        /// Asked as often, for a caller that throws away all a stopped
        /// transformation would have made: once it answers true the
        /// transformation is stopped at once, and fails.
        std::function<bool()> stopAtOnce;
        /// The most memory a transformation may take however large its
        /// input; `kMostMemoryBudget` when not given.
        std::optional<qint64> mostMemory;
    };

    /// Whether `bounds` let the file at `path` be read; when not, `reason`
    /// names it. For the documents a caller reads for a sheet.
    static bool mayRead(const QString &path, const Bounds &bounds, QString &reason);

    /// The memory one transformation may take besides its input, what is
    /// made of its result included. Past it the transformation stops and
    /// fails: a sheet that doubles a string thirty times would otherwise
    /// take the machine's memory and minutes of its time. The whole budget
    /// is reserved from `MemoryBudget::process()` before the transformation
    /// begins (waiting while others hold it), and is never more than that
    /// budget's total.
    static constexpr qint64 kMemoryBudget = qint64(256) << 20;
    /// What the budget grows by for each node of the input (element,
    /// attribute, text): the shipped templates make some 3 KB of each on a
    /// large book or shelf (the slides of a book of 5,000 pages, the
    /// contents page of 120 books of 999 pages, which reads every book), so
    /// the budget serves against sheets that blow up, not against the size
    /// of the shelf.
    static constexpr qint64 kBudgetPerInputNode = 4096;
    /// The most the budget grows to, however large the input: it holds
    /// what each of the threads that publish books at once may take
    /// (without it a file of a million small nodes would let a sheet that
    /// blows up take 4 GB on each), and is some three times what the
    /// largest input of the shipped templates takes (about 600 MB, the
    /// contents page of a shelf of 120 books of 999 pages).
    static constexpr qint64 kMostMemoryBudget = qint64(2) << 30;

    /// How far a transformation runs on after `stopRequested`: some thirty
    /// times what the largest book's pages take (a slide show of 999 pages,
    /// about 330,000 instructions), so that pages under way still end
    /// whole, and a few seconds for a sheet that would run for hours.
    static constexpr qint64 kInstructionsAfterStop = 10'000'000;

    XsltTransform();
    ~XsltTransform();
    XsltTransform(const XsltTransform &) = delete;
    XsltTransform &operator=(const XsltTransform &) = delete;

    /// Loads and compiles a style sheet file (parsed with the safe flags;
    /// internal entities are substituted, as libxslt needs, external ones
    /// never read). On failure the previous sheet stays loaded.
    Status load(const QString &path, const Bounds &bounds = {});
    bool isLoaded() const { return m_sheet != nullptr; }

    /// The budget of a transformation as what the caller makes of its
    /// result uses it: every block libxml2 takes on the thread counts, and
    /// what the caller holds besides is counted here.
    class ResultMemory {
      public:
        explicit ResultMemory(XsltSandbox &sandbox) : m_sandbox(sandbox) {}
        ResultMemory(const ResultMemory &) = delete;
        ResultMemory &operator=(const ResultMemory &) = delete;
        /// Counts `bytes` the caller is about to hold outside libxml2 (a
        /// page's bytes); false, counting nothing, when they do not fit
        /// into what is left: the transformation then fails, saying so.
        bool take(qint64 bytes);
        void giveBack(qint64 bytes);
        /// Whether the transformation's context is still watched (for
        /// tests: it is freed before the result is used).
        bool watchesContext() const;

        /// `take` until it ends.
        class Held {
          public:
            Held(ResultMemory &memory, qint64 bytes)
                : m_memory(memory), m_bytes(memory.take(bytes) ? bytes : -1)
            {
            }
            ~Held()
            {
                if (m_bytes > 0)
                    m_memory.giveBack(m_bytes);
            }
            Held(const Held &) = delete;
            Held &operator=(const Held &) = delete;
            explicit operator bool() const { return m_bytes >= 0; }

          private:
            ResultMemory &m_memory;
            qint64 m_bytes;
        };

      private:
        XsltSandbox &m_sandbox;
    };
    /// What a caller makes of a result (a page, written): it runs on the
    /// transforming thread within the transformation's memory budget, so
    /// that a result that grows when it is written (every "&" of an HTML
    /// page five bytes) cannot pass the budget there.
    using ResultUse = std::function<Status(XmlDocument &result, ResultMemory &memory)>;

    /// Transforms a whole document and hands the output document to `use`.
    /// Fails as the transformation fails, as `use` fails, or when `use` took
    /// more memory than the budget left (the budget's message then).
    Status transform(const XmlDocument &input, const Parameters &parameters, const ResultUse &use,
                     const Bounds &bounds = {}) const;

    /// Transforms a whole document; `result` receives the output document,
    /// which the budget no longer counts once this returns.
    /// The input is left as it was (a sheet that strips white space works on
    /// a copy). A runtime error, a refused write (xsl:document,
    /// exsl:document) or network read, or xsl:message terminate="yes" fail
    /// the whole transformation; the status carries libxslt's messages. A
    /// local file that document() cannot read gives an empty node set; one
    /// the bounds refuse, a stop and memory past the budget fail it.
    Status transform(const XmlDocument &input, const Parameters &parameters, XmlDocument &result,
                     const Bounds &bounds = {}) const;

    /// Transforms one node: the node is copied into a document of its own
    /// and that document transformed; the output is serialised as the style
    /// sheet's output method says (html, xml or text), without an XML
    /// declaration. The text is characters: whatever encoding the sheet
    /// names is only mentioned in the output (an HTML meta element), and the
    /// caller chooses how to write it.
    Status transformToText(XmlNode node, const Parameters &parameters, QString &output,
                           const Bounds &bounds = {}) const;
    /// The same for a whole document.
    Status transformToText(const XmlDocument &input, const Parameters &parameters, QString &output,
                           const Bounds &bounds = {}) const;

    /// What a caller makes of a text result: it runs on the transforming
    /// thread within the transformation's memory budget, the text counted
    /// there while it is used.
    using TextUse = std::function<Status(QString &text, ResultMemory &memory)>;
    /// `transformToText` over a whole document, handing the text to `use`.
    Status transformToText(const XmlDocument &input, const Parameters &parameters,
                           const TextUse &use, const Bounds &bounds = {}) const;

    /// The output method of the style sheet ("xml", "html", "text"; empty
    /// when the sheet does not say).
    QString outputMethod() const;

private:
    _xsltStylesheet *m_sheet = nullptr;
    QString m_path;  // for messages
};

} // namespace qfm
