#pragma once

#include "platform/base/Status.h"
#include "platform/xml/XmlDocument.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

struct _xsltStylesheet;

namespace qfm {

/// A compiled XSL style sheet over libxslt. Transformations may not write
/// files, create folders or reach the network.
class XsltTransform {
public:
    /// Named text parameters. Values are passed as quoted strings, never as
    /// XPath expressions.
    using Parameters = QList<QPair<QString, QString>>;

    XsltTransform();
    ~XsltTransform();
    XsltTransform(const XsltTransform &) = delete;
    XsltTransform &operator=(const XsltTransform &) = delete;

    /// Loads and compiles a style sheet file (parsed with the safe flags).
    Status load(const QString &path);
    bool isLoaded() const { return m_sheet != nullptr; }

    /// Transforms a whole document; `result` receives the output document.
    Status transform(const XmlDocument &input, const Parameters &parameters,
                     XmlDocument &result) const;

    /// Transforms one node: the node is copied into a document of its own
    /// and that document transformed; the output is serialised as the style
    /// sheet's output method says (html, xml or text), without an XML
    /// declaration.
    Status transformToText(XmlNode node, const Parameters &parameters, QString &output) const;
    /// The same for a whole document.
    Status transformToText(const XmlDocument &input, const Parameters &parameters,
                           QString &output) const;

    /// The output method of the style sheet ("xml", "html", "text"; empty
    /// when the sheet does not say).
    QString outputMethod() const;

private:
    _xsltStylesheet *m_sheet = nullptr;
};

} // namespace qfm
