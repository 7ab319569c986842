/*
 * Turns a misspelt name into a hint for a message. did_you_mean wraps the name that closest_name
 * picks, and closest_name picks it by measuring candidates with edit_distance. An empty string
 * handed up this chain means there is nothing to suggest.
 */
#include "dialogue/suggest.h"

#include <algorithm>
#include <vector>

namespace dialogue {

int edit_distance(QStringView a, QStringView b) {
    // Three rows of the optimal string alignment table: the row before the
    // last is what a swap of two neighbours looks back to.
    const qsizetype n = b.size();
    std::vector<int> before(static_cast<size_t>(n + 1)), last(static_cast<size_t>(n + 1)),
        row(static_cast<size_t>(n + 1));
    for (qsizetype j = 0; j <= n; ++j)
        last[static_cast<size_t>(j)] = static_cast<int>(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        row[0] = static_cast<int>(i);
        const QChar ca = a[i - 1].toCaseFolded();
        for (qsizetype j = 1; j <= n; ++j) {
            const auto J = static_cast<size_t>(j);
            const QChar cb = b[j - 1].toCaseFolded();
            // The three costs are dropping a letter of a, adding one of b, and changing one into
            // the other, which is free when they match.
            int best = std::min({last[J] + 1, row[J - 1] + 1, last[J - 1] + (ca == cb ? 0 : 1)});
            if (i > 1 && j > 1 && ca == b[j - 2].toCaseFolded() && a[i - 2].toCaseFolded() == cb)
                best = std::min(best, before[J - 2] + 1);
            row[J] = best;
        }
        // After both swaps before holds the old last, last holds the finished row, and row holds
        // the oldest buffer, whose cells the next pass overwrites. With an empty a nothing rotates
        // and the result is n.
        std::swap(before, last);
        std::swap(last, row);
    }
    return last[static_cast<size_t>(n)];
}

QString closest_name(const QString& name, const QStringList& candidates) {
    // This lookup heeds letter case while the distance does not, so "Anna" with only "anna" listed
    // gets past it and is suggested at distance 0.
    if (name.size() < 3 || candidates.contains(name))
        return {};
    const int allowed = name.size() <= 5 ? 1 : 2;
    QString best;
    int best_distance = allowed + 1;
    for (const QString& candidate : candidates) {
        // A length apart by more than the allowance cannot come nearer.
        if (std::abs(candidate.size() - name.size()) > allowed)
            continue;
        const int d = edit_distance(name, candidate);
        if (d < best_distance || (d == best_distance && candidate < best)) {
            best = candidate;
            best_distance = d;
        }
    }
    return best_distance <= allowed ? best : QString();
}

QString did_you_mean(const QString& name, const QStringList& candidates) {
    const QString best = closest_name(name, candidates);
    return best.isEmpty() ? QString() : QStringLiteral(" (did you mean %1?)").arg(best);
}

}  // namespace dialogue
