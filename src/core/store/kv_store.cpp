#include "core/store/kv_store.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

#include "platform/atomic_file.h"
#include "platform/dev_build.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/save_files.h"

namespace {

// QJsonObject sorts its keys; the file must keep them in the order they were
// first written, so the document itself lives in an ordered tree.
using Json = nlohmann::ordered_json;

// Deeper files are refused at load: converting and writing them recurses, and
// a damaged file must not be able to overflow the stack. No save of ours comes
// anywhere near this.
constexpr int MAX_DEPTH = 512;

// Integral doubles beyond this are no longer exact, so they stay reals.
constexpr double MAX_EXACT_INTEGER = 9007199254740992.0;  // 2^53

QHash<QString, int>& registry() {
    static QHash<QString, int> open;
    return open;
}

std::string to_std(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

QString from_std(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

Json to_json(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Bool:
            return value.toBool();
        case QJsonValue::Double: {
            const double number = value.toDouble();
            if (!std::isfinite(number))
                return nullptr;
            // Whole numbers are written as such ("version": 3), not as 3.0.
            if (std::trunc(number) == number && std::fabs(number) <= MAX_EXACT_INTEGER)
                return static_cast<std::int64_t>(number);
            return number;
        }
        case QJsonValue::String:
            return to_std(value.toString());
        case QJsonValue::Array: {
            Json array = Json::array();
            for (const QJsonValue& element : value.toArray())
                array.push_back(to_json(element));
            return array;
        }
        case QJsonValue::Object: {
            Json object = Json::object();
            const QJsonObject source = value.toObject();
            for (auto it = source.constBegin(); it != source.constEnd(); ++it)
                object.emplace(to_std(it.key()), to_json(it.value()));
            return object;
        }
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            break;
    }
    return nullptr;
}

QJsonValue to_qt(const Json& value) {
    switch (value.type()) {
        case Json::value_t::boolean:
            return value.get<bool>();
        // Every number comes back as a real, whatever the file spelled.
        case Json::value_t::number_integer:
            return static_cast<double>(value.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            return static_cast<double>(value.get<std::uint64_t>());
        case Json::value_t::number_float:
            return value.get<double>();
        case Json::value_t::string:
            return from_std(value.get_ref<const std::string&>());
        case Json::value_t::array: {
            QJsonArray array;
            for (const Json& element : value)
                array.append(to_qt(element));
            return array;
        }
        case Json::value_t::object: {
            QJsonObject object;
            for (auto it = value.begin(); it != value.end(); ++it)
                object.insert(from_std(it.key()), to_qt(it.value()));
            return object;
        }
        default:
            break;
    }
    return QJsonValue(QJsonValue::Null);
}

// The offset of the first bracket that opens level MAX_DEPTH + 1, or -1.
qsizetype too_deep_at(const QByteArray& text) {
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            if (++depth > MAX_DEPTH)
                return i;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return -1;
}

// nlohmann's message without its exception id and position prefix, which the
// log line gives in its own words.
QString parser_message(const char* what) {
    std::string message = what;
    if (const size_t id_end = message.find("] "); id_end != std::string::npos)
        message.erase(0, id_end + 2);
    if (message.rfind("parse error at line ", 0) == 0) {
        if (const size_t colon = message.find(": "); colon != std::string::npos)
            message.erase(0, colon + 2);
    }
    return from_std(message);
}

void log_parse_error(const QString& message, const QByteArray& text, qsizetype offset) {
    platform::log::write(platform::log::Stream::Out, platform::json::parse_error_line(message, text, offset));
}

// A relative path that stays below the user data root.
bool stays_below_root(const QString& relative) {
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.startsWith(QLatin1Char('/')) ||
        relative.startsWith(QLatin1Char('\\')))
        return false;
    const QString clean = QDir::cleanPath(relative);
    return clean != QLatin1String(".") && clean != QLatin1String("..") && !clean.startsWith(QLatin1String("../"));
}

// The count keys on the path as given; the disk sees it cleaned, so that
// "a/../b" does not need a directory "a" to exist.
QString full_path_of(const QString& relative) {
    return platform::paths::user_path(QDir::cleanPath(relative));
}

}  // namespace

struct KVStore::Document {
    Json json = Json::object();
};

KVStore::KVStore(const QString& file_path)
    : _file_path(file_path), _data(std::make_unique<Document>()), _path_ok(stays_below_root(file_path)) {
    if (!_path_ok) {
        const QString message = QStringLiteral("key-value file path leaves the user data root: ") + file_path;
        platform::log::error(message);
        platform::dev_assert(false, platform::log::line_text(platform::log::Level::Error, message));
    }
    load();
    ++registry()[_file_path];
    _counted = true;
}

KVStore::~KVStore() {
    release();
}

KVStore::KVStore(KVStore&& other) noexcept
    : _file_path(other._file_path),
      _data(std::move(other._data)),
      _path_ok(other._path_ok),
      _counted(other._counted),
      _load_failed(other._load_failed),
      _damaged(other._damaged) {
    other._data = std::make_unique<Document>();
    other._path_ok = false;
    other._counted = false;
}

KVStore& KVStore::operator=(KVStore&& other) noexcept {
    if (this != &other) {
        release();
        _file_path = other._file_path;
        _data = std::move(other._data);
        _path_ok = other._path_ok;
        _counted = other._counted;
        _load_failed = other._load_failed;
        _damaged = other._damaged;
        other._data = std::make_unique<Document>();
        other._path_ok = false;
        other._counted = false;
    }
    return *this;
}

void KVStore::release() {
    if (!_counted)
        return;
    _counted = false;
    auto it = registry().find(_file_path);
    if (it == registry().end())
        return;
    if (--it.value() <= 0)
        registry().erase(it);
}

const QHash<QString, int>& KVStore::open_stores() {
    return registry();
}

bool KVStore::is_lazy() const {
    return registry().value(_file_path) == 1;
}

void KVStore::reload_unless_lazy() {
    if (!is_lazy())
        load();
}

void KVStore::load() {
    if (!_path_ok)
        return;
    const QString full_path = full_path_of(_file_path);
    QByteArray text;
    QString error;
    switch (platform::save_files::read(full_path, &text, &error)) {
        case platform::save_files::ReadResult::Missing:
            return;
        case platform::save_files::ReadResult::Failed:
            platform::log::error(QStringLiteral("could not read ") + full_path + QStringLiteral(": ") + error);
            _mark_damaged();
            return;
        case platform::save_files::ReadResult::Ok:
            break;
    }
    if (const qsizetype deep = too_deep_at(text); deep >= 0) {
        log_parse_error(QStringLiteral("too deeply nested"), text, deep);
        _mark_damaged();
        return;
    }
    Json parsed;
    try {
        parsed = Json::parse(text.constBegin(), text.constEnd());
    } catch (const Json::parse_error& failure) {
        // `byte` counts the characters read, the offending one included.
        log_parse_error(parser_message(failure.what()), text, static_cast<qsizetype>(failure.byte) - 1);
        _mark_damaged();
        return;
    } catch (const Json::exception& failure) {
        // A number beyond the range of a double, and whatever else the parser
        // gives up on, is damage like a syntax error, never a crash.
        log_parse_error(parser_message(failure.what()), text, 0);
        _mark_damaged();
        return;
    }
    if (!parsed.is_object()) {
        // Valid JSON of the wrong shape is as useless as broken text; the
        // document stays as it was and the next write replaces the file.
        log_parse_error(QStringLiteral("the document is not an object"), text, 0);
        _mark_damaged();
        return;
    }
    _data->json = std::move(parsed);
    _load_failed = false;
}

void KVStore::_mark_damaged() {
    _load_failed = true;
    _damaged.mark();
}

void KVStore::save() {
    if (!_path_ok)
        return;
    const QString full_path = full_path_of(_file_path);
    QString error;
    bool saved = false;
    try {
        const std::string text = _data->json.dump(1, '\t', false, Json::error_handler_t::replace);
        saved = _damaged.before_overwrite(full_path) &&
                platform::save_files::write(full_path, QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                                            &error);
    } catch (const Json::exception& failure) {
        error = from_std(failure.what());
    }
    if (!saved && !error.isEmpty())
        platform::log::error(QStringLiteral("could not save ") + full_path + QStringLiteral(": ") + error);
}

QJsonValue KVStore::read(const QString& key) {
    reload_unless_lazy();
    const auto it = _data->json.find(to_std(key));
    if (it == _data->json.end())
        return QJsonValue(QJsonValue::Null);
    return to_qt(*it);
}

bool KVStore::exists(const QString& key) {
    reload_unless_lazy();
    return _data->json.contains(to_std(key));
}

void KVStore::write(const QString& key, const QJsonValue& value) {
    // An existing key keeps its place in the file; a new one goes last.
    _data->json[to_std(key)] = to_json(value);
    save();
}

void KVStore::init(const QString& key, const QJsonValue& value) {
    // exists() reloads when the file is shared, which is all the freshness
    // this needs; a second reload in front of it would read the same file twice.
    if (!exists(key))
        write(key, value);
}

void KVStore::remove(const QString& key) {
    reload_unless_lazy();
    if (_data->json.erase(to_std(key)) > 0)
        save();
}

QJsonObject KVStore::get_data() {
    reload_unless_lazy();
    return to_qt(_data->json).toObject();
}

void KVStore::delete_data() {
    _data->json = Json::object();
    save();
}
