#pragma once

// Readable failure messages for Qt values. GoogleTest finds these through the
// types' namespace; without them a QString prints as a dump of its bytes and a
// QJsonValue as "16-byte object <...>". Every test file gets this header
// through the test support library's compile options, so no translation unit
// prints a type one way and another the other.

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <QVariant>

#include <gtest/gtest-printers.h>

#include <concepts>
#include <ostream>

namespace test::print {

// What qDebug() would write for `value`, without its quoting of strings.
template <typename T>
std::string debug_text(const T& value) {
    QString text;
    QDebug(&text).nospace().noquote() << value;
    return text.toStdString();
}

template <typename Map>
void print_map(const Map& map, std::ostream* os) {
    *os << '{';
    const char* separator = " ";
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        *os << separator << ::testing::PrintToString(it.key()) << ": " << ::testing::PrintToString(it.value());
        separator = ", ";
    }
    *os << " }";
}

}  // namespace test::print

inline void PrintTo(QStringView s, std::ostream* os) {
    *os << '"' << s.toString().toStdString() << '"';
}
inline void PrintTo(const QString& s, std::ostream* os) {
    PrintTo(QStringView(s), os);
}
inline void PrintTo(QChar c, std::ostream* os) {
    *os << '\'' << QString(c).toStdString() << "' (U+" << QString::number(c.unicode(), 16).toUpper().toStdString()
        << ')';
}
// Bytes are most often text here (saves, scripts, catalogues); anything else
// shows escaped.
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    ::testing::internal::UniversalPrint(bytes.toStdString(), os);
}

inline void PrintTo(const QJsonValue& value, std::ostream* os) {
    switch (value.type()) {
        case QJsonValue::Object:
            *os << QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString();
            return;
        case QJsonValue::Array:
            *os << QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).toStdString();
            return;
        case QJsonValue::String:
            PrintTo(value.toString(), os);
            return;
        case QJsonValue::Undefined:
            *os << "undefined";
            return;
        default:
            // null, booleans and numbers: their JSON text
            *os << QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).chopped(1).mid(1).toStdString();
    }
}
inline void PrintTo(const QJsonObject& object, std::ostream* os) {
    PrintTo(QJsonValue(object), os);
}
inline void PrintTo(const QJsonArray& array, std::ostream* os) {
    PrintTo(QJsonValue(array), os);
}
inline void PrintTo(const QJsonDocument& document, std::ostream* os) {
    if (document.isNull())
        *os << "null document";
    else
        *os << document.toJson(QJsonDocument::Compact).toStdString();
}

inline void PrintTo(const QVariant& value, std::ostream* os) {
    *os << test::print::debug_text(value);
}

// Iterating a map gives its values only; the keys matter as much.
template <typename K, typename V>
void PrintTo(const QMap<K, V>& map, std::ostream* os) {
    test::print::print_map(map, os);
}
template <typename K, typename V>
void PrintTo(const QHash<K, V>& hash, std::ostream* os) {
    test::print::print_map(hash, os);
}

// Geometry, dates, URLs: what qDebug() writes for them.
inline void PrintTo(const QSize& v, std::ostream* os) {
    *os << test::print::debug_text(v);
}
inline void PrintTo(const QSizeF& v, std::ostream* os) {
    *os << test::print::debug_text(v);
}
inline void PrintTo(const QPoint& v, std::ostream* os) {
    *os << test::print::debug_text(v);
}
inline void PrintTo(const QPointF& v, std::ostream* os) {
    *os << test::print::debug_text(v);
}
inline void PrintTo(const QRect& v, std::ostream* os) {
    *os << test::print::debug_text(v);
}
inline void PrintTo(const QRectF& v, std::ostream* os) {
    *os << test::print::debug_text(v);
}
inline void PrintTo(const QUrl& v, std::ostream* os) {
    *os << test::print::debug_text(v);
}
inline void PrintTo(const QDateTime& v, std::ostream* os) {
    *os << test::print::debug_text(v);
}
inline void PrintTo(const QDate& v, std::ostream* os) {
    *os << test::print::debug_text(v);
}
inline void PrintTo(const QTime& v, std::ostream* os) {
    *os << test::print::debug_text(v);
}

// A string literal compared with a Qt string prints as text, the way it does
// next to a std::string, rather than as the literal's address.
namespace testing::internal {
template <typename QtString>
requires std::same_as<QtString, QString> || std::same_as<QtString, QByteArray> || std::same_as<QtString, QJsonValue>
class FormatForComparison<const char*, QtString> {
public:
    static std::string Format(const char* value) { return ::testing::PrintToString(value); }
};
}  // namespace testing::internal
