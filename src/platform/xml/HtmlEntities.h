#pragma once

#include <QString>

namespace qfm {

/// Plain one-line text for the text that remains of an HTML fragment once
/// its tags are gone: every character reference ("&amp;", "&eacute;",
/// "&#233;", "&#xE9;") becomes its character, from HTML's table of named
/// references. A reference to a line break, another control character or a
/// no-break space becomes a blank, so the text stays on its line. An
/// unknown name, a number that names no character, or an "&" without its
/// ";" stays as written. One pass: "&amp;lt;" gives "&lt;".
QString HtmlEntitiesToText(const QString &text);

} // namespace qfm
