// A host's registrable domain after the Public Suffix List: the label just
// before its public suffix, with that suffix ("google.co.uk" for
// "www.google.co.uk", "arxiv.org" for "export.arxiv.org").
#pragma once

#include <string_view>

// The registrable domain of a lower-case host name, as the URL parser gives it,
// or an empty view when it has none: for a host that is itself a public suffix
// ("co.uk", "com"), an IP address (v4, or v6 without its brackets), and a name
// with an empty label. A single trailing dot names the same host in DNS and is
// left out of the result ("google.com" for "www.google.com."). The result is a
// view into `host`.
//
// Only the list's ICANN rules count, so a host under a suffix that a company
// hands out (a PRIVATE rule, "github.io") is on that company's registrable
// domain. A top-level domain that the list does not name is a public suffix of
// its own.
std::string_view registrableDomain(std::string_view host);

// The public suffix of a lower-case host name, on the same terms: the view of
// `host` that the rules make public, or an empty view where registrableDomain
// has no answer for a reason other than the host being a suffix itself.
std::string_view publicSuffix(std::string_view host);
