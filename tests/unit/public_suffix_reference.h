// A plain reading of the public suffix rules, apart from the program's table:
// the rules as the generator wrote them in text (one a line, in the build
// tree), held in a set, and the list's algorithm spelled out over them. The
// tests check the table and its lookup against it.
#pragma once

#include <algorithm>
#include <fstream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class referenceSuffixes {
public:
    explicit referenceSuffixes(const char* rulesPath) {
        std::ifstream in(rulesPath);
        for (std::string line; std::getline(in, line);) {
            if (line.empty()) continue;
            rules_.push_back(line);
            mostLabels_ = std::max<size_t>(mostLabels_, std::count(line.begin(), line.end(), '.') + 1);
        }
        set_.insert(rules_.begin(), rules_.end());
    }

    const std::vector<std::string>& rules() const { return rules_; }

    // The public suffix of a name of non-empty labels, as a count of labels
    // from the right: an exception rule names a host under a suffix; else the
    // longest matching rule, a "*" standing for any one label; else one label.
    size_t suffixLabels(std::string_view name) const {
        const std::vector<std::string_view> tails = labelTails(name, mostLabels_);
        for (size_t k = 1; k <= tails.size(); ++k) {
            if (set_.count("!" + std::string(tails[k - 1]))) return k - 1;
        }
        size_t best = 1;
        for (size_t k = 1; k <= tails.size(); ++k) {
            const bool wildcard = k >= 2 && set_.count("*." + std::string(tails[k - 2]));
            if (set_.count(std::string(tails[k - 1])) || wildcard) best = std::max(best, k);
        }
        return best;
    }

    // The last `count` labels of a name, or "" when it has fewer.
    static std::string_view lastLabels(std::string_view name, size_t count) {
        const std::vector<std::string_view> tails = labelTails(name, count);
        return count >= 1 && count <= tails.size() ? tails[count - 1] : std::string_view{};
    }

private:
    // tails[k - 1] is the name's last k labels, for k up to `most`.
    static std::vector<std::string_view> labelTails(std::string_view name, size_t most) {
        std::vector<std::string_view> tails;
        for (size_t from = std::string_view::npos; tails.size() < most;) {
            const size_t dot = name.rfind('.', from);
            tails.push_back(name.substr(dot == std::string_view::npos ? 0 : dot + 1));
            if (dot == std::string_view::npos || dot == 0) break;
            from = dot - 1;
        }
        return tails;
    }

    std::vector<std::string> rules_;
    std::unordered_set<std::string> set_;
    size_t mostLabels_ = 0;  // of any rule; no longer part of a name can match
};
