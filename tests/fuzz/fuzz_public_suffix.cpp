// The registrable domain and the engines' own sites, given any host name a
// page's address could carry: checked against the rules read in plain text,
// and for the properties that make it safe to trust.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "public_suffix_reference.h"
#include "search/engines.h"
#include "search/public_suffix.h"

namespace {

// The rules are loaded once, on first use, and kept for later inputs. The count guards against a
// list that came out empty or cut short, which would make the comparisons below meaningless.
const referenceSuffixes& reference() {
    static const referenceSuffixes rules(QUORVAN_PUBLIC_SUFFIX_RULES);
    require(rules.rules().size() > 5000, "the rules in plain text are there");
    return rules;
}

// Compares addresses, not characters: an equal text stored elsewhere fails. An empty view passes
// wherever it points.
bool within(std::string_view part, std::string_view whole) {
    return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

// Whether `part` is the whole of `name` or its last labels.
bool endsOnALabel(std::string_view name, std::string_view part) {
    return name.ends_with(part) && (name.size() == part.size() || name[name.size() - part.size() - 1] == '.');
}

// A bare "0x" counts as a number, while an empty label does not.
bool isNumber(std::string_view label) {
    if (label.starts_with("0x") || label.starts_with("0X")) {
        return label.substr(2).find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
    }
    return !label.empty() && label.find_first_not_of("0123456789") == std::string_view::npos;
}

// A name of non-empty labels that no URL parser reads as an IP address.
bool isDomainName(std::string_view name) {
    // Only the last label decides whether the name reads as an IPv4 address. Without a dot, rfind
    // gives npos and adding 1 wraps to 0, so the whole name is tested. A colon rules out IPv6.
    return !name.empty() && name.front() != '.' && name.back() != '.' && name.find("..") == std::string_view::npos &&
           name.find(':') == std::string_view::npos && !isNumber(name.substr(name.rfind('.') + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const engine& e = engines[input.ConsumeIntegralInRange<int>(0, engineCount() - 1)];  // from the input's end
    const std::string host = input.ConsumeRemainingBytesAsString();
    // Drops one trailing dot at most: "a.com." becomes "a.com", but "a.com.." keeps a dot, is no
    // domain name and must get no suffix.
    const std::string_view name = std::string_view(host).substr(0, host.size() - (host.ends_with('.') ? 1 : 0));
    const std::string_view suffix = publicSuffix(host);
    const std::string_view domain = registrableDomain(host);

    require(within(suffix, name) && within(domain, name), "the results are views of the host, without its dot");
    require(suffix.empty() == !isDomainName(name), "only a host that is no domain name has no public suffix");
    if (!suffix.empty()) {
        // With the suffix "co.uk" the count is 2, so for "a.b.co.uk" the domain must be the last 3
        // labels, "b.co.uk".
        const size_t labels = reference().suffixLabels(name);
        require(suffix == referenceSuffixes::lastLabels(name, labels), "the suffix is the plain rules' suffix");
        require(domain == referenceSuffixes::lastLabels(name, labels + 1), "the domain is one label more");
        require(endsOnALabel(name, suffix), "the suffix is the host's last labels");
    }
    if (!domain.empty()) {
        require(endsOnALabel(name, domain), "the registrable domain is the host's last labels");
        // The size test comes first because the subtraction after it would wrap for a shorter
        // domain. For "b.co.uk", 7 is more than 5 + 1, and the one byte before the dot, "b", holds
        // no dot itself.
        require(domain.ends_with(suffix) && domain.size() > suffix.size() + 1 &&
                    domain.substr(0, domain.size() - suffix.size() - 1).find('.') == std::string_view::npos,
                "the registrable domain is one label before the suffix");
        require(registrableDomain(domain) == domain, "the registrable domain is never itself a public suffix");
    }

    const bool own = onEngineSite(e, host);
    // Subdomains cannot change the answer, and a host without a registrable domain belongs to no
    // engine.
    require(own == (!domain.empty() && onEngineSite(e, domain)), "an engine's site is decided on the domain alone");
    if (!host.ends_with('.')) require(own == onEngineSite(e, host + "."), "a trailing dot names the same site");
    if (own) {
        // A hostMatch ending in a dot is a first label that may stand before any suffix:
        // "example." fits "example.co.uk" and "example.org". Without that dot it must equal the
        // whole domain.
        require(e.hostMatch.ends_with('.') ? domain.starts_with(e.hostMatch) : domain == e.hostMatch,
                "an engine's own site carries its domain or its brand as the domain's label");
    }
    return 0;
}
