// Text from outside (a page's title, a server's file name) made fit to show or to use as a name.
#pragma once

#include <string>
#include <string_view>

namespace nimbrel {

// `text` as valid UTF-8 (each byte that is not becomes U+FFFD) without what would hide or
// disguise part of it: control characters (C0, DEL, C1), the bidirectional marks, embeddings,
// overrides and isolates (they can reorder what follows, "invoice\u202Efdp.exe" shows as
// "invoiceexe.pdf"), the line and paragraph separators, the zero-width space and the byte order
// mark. Blanks, the zero-width joiner and non-joiner (which Persian, Indic scripts and emoji
// sequences need) and everything else stay.
std::string VisibleText(std::string_view text);

}  // namespace nimbrel
