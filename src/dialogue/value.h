#pragma once

#include <QJsonValue>
#include <QString>

// Values of the script language are JSON values: the commands they reach
// keep their state as JSON, so nothing is lost in between.
namespace dialogue::value {

bool truthy(const QJsonValue& v);
// Numbers compare by value, lists and objects element by element.
bool equal(const QJsonValue& a, const QJsonValue& b);
// Text as string concatenation shows it: strings bare, 3 rather than 3.0.
QString display(const QJsonValue& v);
// The value written back as a literal of the language: "a", 3, [1, "b"].
QString to_source(const QJsonValue& v);

}  // namespace dialogue::value
