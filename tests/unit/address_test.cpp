#include "browser/engine/rules/address.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace nimbrel {
namespace {

// Sets HOME for one test and puts the old value back.
class HomeIs {
 public:
  explicit HomeIs(const char* home) {
    if (const char* old = std::getenv("HOME")) old_ = old;
    setenv("HOME", home, 1);
  }
  ~HomeIs() {
    if (old_)
      setenv("HOME", old_->c_str(), 1);
    else
      unsetenv("HOME");
  }

 private:
  std::optional<std::string> old_;
};

struct Case {
  const char* typed;
  const char* loaded;
};

TEST(InterpretAddressTest, ReadsTypedTextAsAnAddressBarDoes) {
  const HomeIs home("/home/ann");
  const Case cases[] = {
      // A scheme keeps the text as it is.
      {"http://example.com/a?b#c", "http://example.com/a?b#c"},
      {"HTTPS://Example.com", "HTTPS://Example.com"},
      {"about:blank", "about:blank"},
      {"file:///etc/hosts", "file:///etc/hosts"},
      {"data:text/html,<p>hi there</p>", "data:text/html,<p>hi there</p>"},
      {"javascript:alert(1)", "javascript:alert(1)"},
      {"mailto:ann@example.com", "mailto:ann@example.com"},
      // Local and numeric hosts are plain http.
      {"localhost", "http://localhost"},
      {"LocalHost:8080/x", "http://LocalHost:8080/x"},
      {"localhost/path?q=1", "http://localhost/path?q=1"},
      {"127.0.0.1", "http://127.0.0.1"},
      {"192.168.1.20:3000/app", "http://192.168.1.20:3000/app"},
      {"[::1]", "http://[::1]"},
      {"[::1]:8080/x", "http://[::1]:8080/x"},
      // Paths are local files.
      {"/tmp/page.html", "file:///tmp/page.html"},
      {"/tmp/my page#2?.html", "file:///tmp/my%20page%232%3F.html"},
      {"/tmp/100%.html", "file:///tmp/100%25.html"},
      {"~/notes.html", "file:///home/ann/notes.html"},
      {"~", "file:///home/ann"},
      // A host name with a dot is a secure web address.
      {"example.com", "https://example.com"},
      {"www.debian.org/doc", "https://www.debian.org/doc"},
      {"example.com:8443/x", "https://example.com:8443/x"},
      // Blanks around the text do not count.
      {"  example.com\t", "https://example.com"},
      {" http://example.com ", "http://example.com"},
      // The rest is left for the caller.
      {"", ""},
      {"   ", ""},
      {"intranet", "intranet"},
      {"intranet:8080", "intranet:8080"},
      {"what is this", "what is this"},
      {".com", ".com"},
      {"name.", "name."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InterpretAddress(c.typed), c.loaded) << "typed: " << c.typed;
}

TEST(InterpretAddressTest, TrailingSlashOfTheHomeFolderIsNotDoubled) {
  const HomeIs home("/home/bob/");
  EXPECT_EQ(InterpretAddress("~/a.html"), "file:///home/bob/a.html");
}

TEST(ResolveNavigationTest, DecidesWhatNavigateDoes) {
  using Kind = Navigation::Kind;
  const struct {
    const char* typed;
    Kind kind;
    const char* address;
  } cases[] = {
      {"", Kind::kNothing, ""},
      {" \t ", Kind::kNothing, ""},
      {"example.com", Kind::kLoad, "https://example.com"},
      {"about:blank", Kind::kLoad, "about:blank"},
      {"/tmp/a b.html", Kind::kLoad, "file:///tmp/a%20b.html"},
      {"intranet", Kind::kLoad, "http://intranet"},
      {"intranet:8080/wiki", Kind::kLoad, "http://intranet:8080/wiki"},
      {"what is this", Kind::kNotAnAddress, "what is this"},
      {" two words ", Kind::kNotAnAddress, "two words"},
      // Script typed or saved would run in the page on show, with its cookies.
      {"javascript:void(document.cookie)", Kind::kNotAnAddress, "javascript:void(document.cookie)"},
      {" JavaScript:alert(1) ", Kind::kNotAnAddress, "JavaScript:alert(1)"},
      {"javascript:x y", Kind::kNotAnAddress, "javascript:x y"},
      {"javascript:80", Kind::kLoad, "http://javascript:80"},
  };
  for (const auto& c : cases) {
    const Navigation n = ResolveNavigation(c.typed);
    EXPECT_EQ(n.kind, c.kind) << "typed: " << c.typed;
    EXPECT_EQ(n.address, c.address) << "typed: " << c.typed;
  }
}

}  // namespace
}  // namespace nimbrel
