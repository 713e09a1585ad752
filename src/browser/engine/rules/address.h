// What the engine loads for the text typed into the address box, the way a browser's address
// bar reads it. Pure: no GTK, no WebKit.
#pragma once

#include <string>

namespace nimbrel {

// Interprets typed text as an address. Blanks around the text are ignored; the result never
// has them. In order:
//   - text with a scheme ("http:", "about:", "file:", "data:", "javascript:", ...) stays as it
//     is; "name:8080" or "name:8080/x" is a host and port, not a scheme;
//   - "localhost", an IPv4 address or a bracketed IPv6 address ("[::1]"), each with an optional
//     port and path, gets "http://";
//   - a path starting with "/" or "~/" (or "~" alone) becomes a file:// address, with "~" as the
//     home folder ($HOME) and what a path may not hold inside an address (blanks, '%', '#',
//     '?', bytes outside ASCII) percent-encoded;
//   - other text with no blanks whose host part has an inner dot ("example.com",
//     "www.debian.org/doc") gets "https://";
//   - anything else (empty text, text with blanks, a single word) comes back as it is, for
//     ResolveNavigation to decide.
std::string InterpretAddress(const std::string& text);

// What Navigate does with typed text.
struct Navigation {
  enum class Kind {
    kNothing,       // empty text: no navigation
    kLoad,          // load `address`
    kNotAnAddress,  // text with blanks, or a javascript: address: tell the user, load nothing
  };
  Kind kind = Kind::kNothing;
  std::string address;
};

// InterpretAddress, then: a javascript: address (any case) is not an address, as it would run in
// the page on show; a single word is an intranet host name ("http://" + word); text with blanks
// is not an address.
Navigation ResolveNavigation(const std::string& text);

}  // namespace nimbrel
