// The registrable domain after the ICANN rules of the Public Suffix List, read
// from the table generated from Debian's copy of the list.
#include "search/public_suffix.h"

#include <gtest/gtest.h>

#include <string>

#include "public_suffix_reference.h"

namespace {

struct DomainCase {
    const char* host;
    const char* suffix;      // publicSuffix
    const char* registrable;  // registrableDomain
};

void expectDomains(const DomainCase& c) {
    EXPECT_EQ(publicSuffix(c.host), c.suffix) << c.host;
    EXPECT_EQ(registrableDomain(c.host), c.registrable) << c.host;
}

TEST(PublicSuffix, NormalRulesAndTheImplicitTopLevelRule) {
    const DomainCase cases[] = {
        {"www.google.com", "com", "google.com"},
        {"google.co.uk", "co.uk", "google.co.uk"},
        {"news.google.de", "de", "google.de"},
        {"www.google.com.au", "com.au", "google.com.au"},
        {"uk.search.yahoo.com", "com", "yahoo.com"},
        {"yahoo.co.jp", "co.jp", "yahoo.co.jp"},
        {"cn.bing.com", "com", "bing.com"},
        {"export.arxiv.org", "org", "arxiv.org"},
        {"a.b.c.d.arxiv.org", "org", "arxiv.org"},
        // A suffix itself has no registrable domain.
        {"co.uk", "co.uk", ""},
        {"com", "com", ""},
        {"com.au", "com.au", ""},
        // A top-level domain missing from the list is a suffix of its own.
        {"example", "example", ""},
        {"localhost", "localhost", ""},
        {"evil.example", "example", "evil.example"},
        {"google.com-account.example", "example", "com-account.example"},
        {"www.google.com.evil.example", "example", "evil.example"},
        {"arxiv.org.evil.example", "example", "evil.example"},
        {"arxiv.organic.example", "example", "organic.example"},
        {"google.12a", "12a", "google.12a"},  // not a number, so a name
    };
    for (const DomainCase& c : cases) expectDomains(c);
}

// "*.ck" makes every label under ck a suffix, "!www.ck" takes www.ck back out;
// the same pair of shapes under a city of Japan, and a wildcard two labels down.
TEST(PublicSuffix, WildcardAndExceptionRules) {
    const DomainCase cases[] = {
        {"ck", "ck", ""},
        {"other.ck", "other.ck", ""},
        {"shop.other.ck", "other.ck", "shop.other.ck"},
        {"a.shop.other.ck", "other.ck", "shop.other.ck"},
        {"www.ck", "ck", "www.ck"},
        {"a.www.ck", "ck", "www.ck"},
        {"kawasaki.jp", "jp", "kawasaki.jp"},  // the wildcard needs a label to stand for
        {"ward.kawasaki.jp", "ward.kawasaki.jp", ""},
        {"shop.ward.kawasaki.jp", "ward.kawasaki.jp", "shop.ward.kawasaki.jp"},
        {"city.kawasaki.jp", "kawasaki.jp", "city.kawasaki.jp"},
        {"www.city.kawasaki.jp", "kawasaki.jp", "city.kawasaki.jp"},
        {"school.sch.uk", "school.sch.uk", ""},
        {"www.school.sch.uk", "school.sch.uk", "www.school.sch.uk"},
        {"sch.uk", "uk", "sch.uk"},
        {"a.b.bd", "b.bd", "a.b.bd"},
    };
    for (const DomainCase& c : cases) expectDomains(c);
}

// The list writes these rules in their own scripts ("公司.cn", "個人.香港");
// browsers report the hosts in punycode.
TEST(PublicSuffix, RulesOutsideAsciiMatchTheirPunycode) {
    const DomainCase cases[] = {
        {"xn--55qx5d.cn", "xn--55qx5d.cn", ""},
        {"shop.xn--55qx5d.cn", "xn--55qx5d.cn", "shop.xn--55qx5d.cn"},
        {"www.shop.xn--gmqw5a.xn--j6w193g", "xn--gmqw5a.xn--j6w193g", "shop.xn--gmqw5a.xn--j6w193g"},
        {"xn--j6w193g", "xn--j6w193g", ""},
        {"www.xn--80aswg.xn--p1ai", "xn--p1ai", "xn--80aswg.xn--p1ai"},
    };
    for (const DomainCase& c : cases) expectDomains(c);
}

// Suffixes that companies hand out are not public here: a customer's site is
// on the company's registrable domain.
TEST(PublicSuffix, PrivateRulesAreNotRead) {
    const DomainCase cases[] = {
        {"google.github.io", "io", "github.io"},
        {"google.netlify.app", "app", "netlify.app"},
        {"someone.blogspot.com", "com", "blogspot.com"},
        {"google.appspot.com", "com", "appspot.com"},
    };
    for (const DomainCase& c : cases) expectDomains(c);
}

// Hosts that are no domain name have no suffix and no registrable domain; one
// trailing dot is the same name in DNS and is left out of the result.
TEST(PublicSuffix, AddressesAndMalformedNamesHaveNoDomain) {
    const DomainCase cases[] = {
        {"", "", ""},
        {".", "", ""},
        {"..", "", ""},
        {"google..com", "", ""},
        {".google.com", "", ""},
        {"www.google.com..", "", ""},
        {"www.google.com.", "com", "google.com"},
        {"google.co.uk.", "co.uk", "google.co.uk"},
        {"co.uk.", "co.uk", ""},
        {"1.2.3.4", "", ""},
        {"192.168.0.1", "", ""},
        {"127.1", "", ""},
        {"4294967295", "", ""},
        {"google.0x1f", "", ""},
        {"google.0X1F", "", ""},
        {"google.0x", "", ""},
        {"1.2.3.4.", "", ""},
        {"::1", "", ""},
        {"2001:db8::1", "", ""},
        {"::ffff:192.168.0.1", "", ""},
        {"fe80::1%25eth0", "", ""},
    };
    for (const DomainCase& c : cases) expectDomains(c);
}

// The result is a view into the host, so it can be compared in place.
TEST(PublicSuffix, ResultsAreViewsOfTheHostsEnd) {
    const std::string host = "www.google.co.uk";
    const std::string_view domain = registrableDomain(host);
    EXPECT_EQ(domain.data(), host.data() + 4);
    EXPECT_EQ(domain.size(), host.size() - 4);
    const std::string dotted = "www.google.co.uk.";
    EXPECT_EQ(registrableDomain(dotted).data(), dotted.data() + 4);
    EXPECT_EQ(registrableDomain(dotted).size(), dotted.size() - 5);
}

}  // namespace

namespace {

// Every rule of the list, read back through the table: the rule's name and a
// host one label under it, checked against the rules in plain text.
// A "*" stands for a label of its own, an exception rule for its host.
TEST(PublicSuffix, EveryRuleReadsBackAsThePlainListSays) {
    const referenceSuffixes reference(QUORVAN_PUBLIC_SUFFIX_RULES);
    ASSERT_GT(reference.rules().size(), 5000u) << QUORVAN_PUBLIC_SUFFIX_RULES;
    for (std::string rule : reference.rules()) {
        if (rule.starts_with('!')) rule.erase(0, 1);
        if (rule.starts_with('*')) rule.replace(0, 1, "any");
        for (const std::string& host : {rule, "shop." + rule}) {
            const size_t labels = reference.suffixLabels(host);
            EXPECT_EQ(publicSuffix(host), referenceSuffixes::lastLabels(host, labels)) << host;
            EXPECT_EQ(registrableDomain(host), referenceSuffixes::lastLabels(host, labels + 1)) << host;
        }
    }
}

}  // namespace
