#include "platform/json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>

namespace platform::json {

QByteArray stringify(const QJsonValue& value) {
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // QJsonDocument holds only containers: write the scalar inside an array and
    // take the brackets off again.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

int line_of_offset(const QByteArray& text, qsizetype offset) {
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    return 1 + static_cast<int>(std::count(text.constBegin(), text.constBegin() + offset, '\n'));
}

std::optional<QJsonValue> parse(const QByteArray& text, log::Stream stream) {
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error == QJsonParseError::NoError) {
        if (doc.isObject())
            return QJsonValue(doc.object());
        return QJsonValue(doc.array());
    }
    // A bare scalar is valid JSON too; try it inside brackets before failing.
    const QByteArray trimmed = text.trimmed();
    if (!trimmed.isEmpty() && trimmed.front() != '{' && trimmed.front() != '[') {
        QJsonParseError scalar_error;
        QJsonDocument wrapped = QJsonDocument::fromJson("[" + trimmed + "]", &scalar_error);
        if (scalar_error.error == QJsonParseError::NoError && wrapped.array().size() == 1)
            return wrapped.array().at(0);
    }
    log::write(stream, parse_error_line(error.errorString(), text, error.offset));
    return std::nullopt;
}

QString parse_error_line(const QString& message, const QByteArray& text, qsizetype offset) {
    QString quoted;
    if (text.size() <= QUOTED_BYTES) {
        quoted = QString::fromUtf8(text);
    } else {
        // Cut on a character boundary: a UTF-8 continuation byte never starts one.
        qsizetype cut = QUOTED_BYTES;
        while (cut > 0 && (static_cast<unsigned char>(text.at(cut)) & 0xC0) == 0x80)
            --cut;
        quoted =
            QString::fromUtf8(text.constData(), cut) + QStringLiteral("... (%1 more bytes)").arg(text.size() - cut);
    }
    return QStringLiteral("JSON Parse Error: ") + message + QStringLiteral(" in ") + quoted +
           QStringLiteral(" at line ") + QString::number(line_of_offset(text, offset));
}

}  // namespace platform::json
