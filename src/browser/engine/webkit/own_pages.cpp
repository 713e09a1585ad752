// Our own pages in place of one that could not be shown: a crashed page and an untrusted
// certificate, loaded with the failed address kept, and the one-time address of their button.
#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <utility>
#include <vector>

#include "browser/engine/webkit/page_requests.h"
#include "platform/failure.h"

namespace nimbrel {
namespace {

// GLib's markup escaping turns &, <, > and quotes into entities, so "a<b" goes into the page as
// "a&lt;b"; the GLib string is copied, then freed.
std::string Escaped(const std::string& text) {
  gchar* escaped = g_markup_escape_text(text.c_str(), -1);
  std::string result = escaped;
  g_free(escaped);
  return result;
}

// Copies the part's bytes into a string so that the GBytes can be released at once; a part that is
// absent throws Failure instead of giving an empty page.
std::string PageResource(const std::string& name) {
  GBytes* bytes = g_resources_lookup_data(("/org/nimbrel/pages/" + name).c_str(),
                                          G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (bytes == nullptr) throw Failure("the page part " + name + " is missing");
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data, size);
  g_bytes_unref(bytes);
  return text;
}

// One of our pages from the resource bundle with the pages' style, each @NAME@ replaced by its
// (already safe) value.
std::string FilledPage(const char* name, std::vector<std::pair<std::string, std::string>> values) {
  std::string page = PageResource(name);
  // `values` is a copy, so STYLE can be added without touching the caller's list.
  values.emplace_back("STYLE", PageResource("style.css"));
  // The search resumes after the inserted value, so a value that contains its own mark is not
  // replaced again. Example: "@WHAT@" found at 10 and replaced by a 31-character value makes the
  // next search start at 41.
  for (const auto& [key, value] : values) {
    const std::string mark = "@" + key + "@";
    for (auto at = page.find(mark); at != std::string::npos;
         at = page.find(mark, at + value.size()))
      page.replace(at, mark.size(), value);
  }
  return page;
}

// "" when the address does not parse or has no host part.
std::string HostOf(const std::string& address) {
  GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return "";
  std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  g_uri_unref(uri);
  return host;
}

// A null date, or a failed format, reads "unknown".
std::string DateText(GDateTime* date) {
  if (date == nullptr) return "unknown";
  gchar* text = g_date_time_format(date, "%Y-%m-%d %H:%M UTC");
  std::string result = text ? text : "unknown";
  g_free(text);
  return result;
}

// One list item for each flag set in `errors`, in the table's order: UNKNOWN_CA with EXPIRED gives
// two items, the authority item first. When none of the listed flags is set, errors == 0 included,
// the page lists the check as failed.
std::string ProblemsText(unsigned errors, const std::string& host) {
  const struct {
    GTlsCertificateFlags flag;
    std::string words;
  } problems[] = {
      {G_TLS_CERTIFICATE_UNKNOWN_CA,
       "It was issued by an authority this computer does not know (it may have signed itself)."},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, "It belongs to another site, not to " + host + "."},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, "It is not valid yet."},
      {G_TLS_CERTIFICATE_EXPIRED, "It has expired."},
      {G_TLS_CERTIFICATE_REVOKED, "It has been revoked by its issuer."},
      {G_TLS_CERTIFICATE_INSECURE, "It uses an insecure algorithm."},
      {G_TLS_CERTIFICATE_GENERIC_ERROR, "It could not be checked."},
  };
  std::string items;
  for (const auto& problem : problems)
    if ((errors & problem.flag) != 0) items += "<li>" + Escaped(problem.words) + "</li>";
  return items.empty() ? "<li>It could not be checked.</li>" : items;
}

// `get` returns a newly allocated string or null; null reads "unknown", and the string is freed
// once copied.
std::string CertificateField(GTlsCertificate* certificate, gchar* (*get)(GTlsCertificate*)) {
  gchar* value = get(certificate);
  std::string result = value != nullptr ? value : "unknown";
  g_free(value);
  return result;
}

}  // namespace

struct PageRequests::OwnPages {
  static PageRequests& Of(gpointer self) { return *static_cast<PageRequests*>(self); }

  // The dialog on show and the open questions are answered No, as the page that asked is gone. No
  // crash page follows when the end was ours (quiet_end_, cleared here) or when the crash page
  // itself crashed. The address is the one our page stood for, else the view's; with neither,
  // nothing is shown.
  static void ProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                gpointer self) {
    Guarded([&] {
      PageRequests& requests = Of(self);
      requests.AnswerDialog(false);
      requests.WithdrawQuestions();
      // A page of ours that was loading is gone with the process.
      requests.own_page_loading_ = false;
      if (std::exchange(requests.quiet_end_, false) || requests.crash_shown_) return;
      const gchar* uri = webkit_web_view_get_uri(view);
      std::string address = !requests.failed_address_.empty() ? requests.failed_address_
                            : uri != nullptr                  ? uri
                                                              : "";
      if (address.empty()) return;
      const bool memory = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT;
      // Run from the main loop, and dropped if these requests are destroyed first; the address and
      // the reason are copied in, as the handler's locals are gone by then.
      Later(requests.alive_,
            [&requests, address, memory] { requests.ShowCrashPage(address, memory); });
    });
  }

  // Returning TRUE stops other handlers of this signal; our certificate page takes the place of
  // the failed load.
  static gboolean TlsFailed(WebKitWebView*, gchar* uri, GTlsCertificate* certificate,
                            GTlsCertificateFlags errors, gpointer self) {
    Guarded([&] { Of(self).ShowCertificatePage(uri ? uri : "", certificate, errors); });
    return TRUE;
  }
};

void PageRequests::ConnectOwnPages() {
  Connect("web-process-terminated", G_CALLBACK(OwnPages::ProcessTerminated));
  Connect("load-failed-with-tls-errors", G_CALLBACK(OwnPages::TlsFailed));
}

bool PageRequests::ReloadFailedPage() {
  if (failed_address_.empty()) return false;
  const std::string address = failed_address_;
  webkit_web_view_load_uri(view_, address.c_str());
  return true;
}

void PageRequests::RunAction() {
  if (failed_address_.empty()) return;
  // Only the certificate page sets a certificate. The allowance is for the failed address's host,
  // so the reload below can be accepted; the crash page only reloads.
  if (certificate_ != nullptr) {
    const std::string host = HostOf(failed_address_);
    webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view_),
                                                      certificate_, host.c_str());
  }
  ReloadFailedPage();
}

std::string PageRequests::ActionAddress() {
  char token[33];
  // Four random 32-bit numbers, eight hex digits each, make 32 characters; each g_snprintf puts
  // its NUL where the next one starts, and the last NUL lands in token[32]. A new address for each
  // page stops an older page's button from matching.
  for (int i = 0; i < 4; ++i) g_snprintf(token + 8 * i, 9, "%08x", g_random_int());
  return std::string("about:nimbrel-") + token;
}

void PageRequests::ShowOwnPage(const std::string& html, const std::string& address,
                               std::string status) {
  // own_page_loading_ makes LoadChanged skip NewPage when our page commits, so failed_address_,
  // action_ and certificate_ stay set; own_status_ goes to the status bar after LOAD_FINISHED.
  failed_address_ = address;
  own_status_ = std::move(status);
  own_page_loading_ = true;
  // The failed address serves as the page's address, so the view still shows it while our HTML is
  // on screen.
  webkit_web_view_load_alternate_html(view_, html.c_str(), address.c_str(), nullptr);
}

void PageRequests::ShowCrashPage(const std::string& address, bool out_of_memory) {
  // NewPage drops the previous action and certificate before a new action address is made.
  NewPage();
  action_ = ActionAddress();
  const std::string what =
      out_of_memory ? "This page used too much memory." : "This page stopped working.";
  ShowOwnPage(FilledPage("crashed.html",
                         {{"ADDRESS", Escaped(address)}, {"WHAT", what}, {"RELOAD", action_}}),
              address, what);
  crash_shown_ = true;
}

void PageRequests::ShowCertificatePage(const std::string& address, GTlsCertificate* certificate,
                                       unsigned errors) {
  NewPage();
  action_ = ActionAddress();
  // Our own reference, used by RunAction and released by NewPage or the destructor.
  certificate_ = G_TLS_CERTIFICATE(g_object_ref(certificate));
  // Each date comes with its own reference, or is null when the certificate has none; both are
  // released below, after formatting.
  GDateTime* from = g_tls_certificate_get_not_valid_before(certificate);
  GDateTime* until = g_tls_certificate_get_not_valid_after(certificate);
  const std::string page = FilledPage(
      "certificate.html",
      {{"ADDRESS", Escaped(address)},
       {"PROBLEMS", ProblemsText(errors, HostOf(address))},
       {"SUBJECT", Escaped(CertificateField(certificate, g_tls_certificate_get_subject_name))},
       {"ISSUER", Escaped(CertificateField(certificate, g_tls_certificate_get_issuer_name))},
       {"FROM", Escaped(DateText(from))},
       {"UNTIL", Escaped(DateText(until))},
       {"CONTINUE", action_}});
  if (from != nullptr) g_date_time_unref(from);
  if (until != nullptr) g_date_time_unref(until);
  ShowOwnPage(page, address, "The certificate of " + address + " is not trusted");
}

}  // namespace nimbrel
