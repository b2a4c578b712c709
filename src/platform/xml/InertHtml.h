#pragma once

#include <QString>

namespace qfm {

/// An HTML fragment (a page's text as the HTML editor hands it back) with
/// everything that could run script taken out: script, style and embedding
/// elements (script, noscript, style, iframe, frame, frameset, object,
/// embed, applet, svg, math, base, meta, link) with their content, comments,
/// event-handler attributes (on...), the editor's own data-mce-* attributes,
/// srcdoc, and addresses (href, src, action, formaction, data, xlink:href
/// and the like) whose scheme is javascript:, vbscript: or data: for
/// anything but a raster picture. The fragment is read as a browser would,
/// with its character references, tabs and line breaks, and is written
/// anew from what was read, so nothing hidden from the reading (a comment a
/// browser ends early, a reference it knows and the reader does not) comes
/// back live.
///
/// The writing follows the editor's own: lower-case names, attributes in
/// double quotes, `<br />` for empty elements, characters as they are but
/// for "&", "<" and ">" (and in attributes '"' and "`"), so the editor's
/// text of ordinary pages comes back byte for byte.
QString inertHtml(const QString &fragment);

} // namespace qfm
