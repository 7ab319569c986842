#pragma once

#include <QString>
#include <QStringList>

namespace dialogue {

// Letters changed, added, dropped or two neighbours swapped to turn one name
// into the other, ignoring letter case: what a slip of the fingers does.
int edit_distance(QStringView a, QStringView b);

// The name among CANDIDATES a misspelt NAME most likely meant: the nearest
// within one edit for a name of up to five letters and two for a longer one,
// and of equally near ones the first in sorted order, so the advice does not
// change from run to run. Empty when none is that near, when NAME itself is
// a candidate, or for a name of fewer than three letters, where almost any
// other short name is one edit away.
QString closest_name(const QString& name, const QStringList& candidates);

// " (did you mean NAME?)" for a finding's message, or nothing.
QString did_you_mean(const QString& name, const QStringList& candidates);

}  // namespace dialogue
