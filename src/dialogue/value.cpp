/*
 * Gives JSON values the script language's rules for truth, equality and text. display and
 * to_source call each other: display hands over lists and objects, to_source hands back whatever
 * is not a string, list or object. Neither returns a type it was given, so the recursion ends; a
 * type added to one switch must keep that true.
 */
#include "dialogue/value.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace dialogue::value {

// Emptiness and zero are false, as are null and undefined. Text is not interpreted, so "0" and
// "false" are both true.
bool truthy(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::Bool:
            return v.toBool();
        case QJsonValue::Double:
            return v.toDouble() != 0.0;
        case QJsonValue::String:
            return !v.toString().isEmpty();
        case QJsonValue::Array:
            return !v.toArray().isEmpty();
        case QJsonValue::Object:
            return !v.toObject().isEmpty();
        default:
            return false;
    }
}

bool equal(const QJsonValue& a, const QJsonValue& b) {
    if (a.isDouble() && b.isDouble())
        return a.toDouble() == b.toDouble();
    if (a.isArray() && b.isArray()) {
        const QJsonArray x = a.toArray(), y = b.toArray();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!equal(x.at(i), y.at(i)))
                return false;
        return true;
    }
    // Strings, booleans, null, objects and mixed types use Qt's comparison, so lists inside an
    // object do not come back through this function.
    return a == b;
}

namespace {
QString number_text(double d) {
    // The bound keeps the cast within qint64. Thus 3.0 gives "3", while 1e15 falls through and
    // gives "1e+15".
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', 15);
}

QString quoted(const QString& s) {
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        // The backslash goes in first and the character itself follows from the last branch below.
        if (c == u'"' || c == u'\\')
            out += u'\\';
        if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    return out + u'"';
}
}  // namespace

QString display(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::Bool:
            return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Double:
            return number_text(v.toDouble());
        case QJsonValue::String:
            return v.toString();
        case QJsonValue::Array:
        case QJsonValue::Object:
            return to_source(v);
        default:
            return QStringLiteral("null");
    }
}

QString to_source(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::String:
            return quoted(v.toString());
        case QJsonValue::Array: {
            QStringList parts;
            for (const QJsonValue& e : v.toArray())
                parts << to_source(e);
            return u'[' + parts.join(QStringLiteral(", ")) + u']';
        }
        case QJsonValue::Object:
            // Qt writes everything inside an object, so a list there has no space after its
            // commas, unlike one written by the branch above.
            return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
        default:
            return display(v);
    }
}

}  // namespace dialogue::value
