// A long chat's history is read in runs, but whether a chat file can be used
// is the one reader's call on the whole text: for any bytes, reading in runs
// must accept and refuse exactly what reading whole does, log the same line,
// give the same elements and the same rest of the root, and leave the bytes as
// they were. The first input byte picks how long a run is, so that short
// inputs are cut into many runs.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/json.h"
#include "platform/log.h"

namespace {

using platform::json::Document;
using platform::json::Value;

constexpr std::string_view KEY = "history";

struct Outcome {
    bool accepted = false;
    QStringList log;
    QJsonArray elements;
    QJsonObject rest;
};

// What an accepted document holds: the list's elements after those the runs
// gave, and the root's other members.
void take_document(const std::optional<Document>& document, Outcome& out) {
    out.accepted = document.has_value();
    if (!document)
        return;
    const Value root = document->root();
    if (!root.is_object()) {
        out.rest.insert(QStringLiteral("root"), root.to_qt());
        return;
    }
    for (auto member = root.members(); member.next();) {
        if (member.key() != KEY) {
            out.rest.insert(QString::fromUtf8(member.key().data(), static_cast<qsizetype>(member.key().size())),
                            member.value().to_qt());
            continue;
        }
        if (!member.value().is_array()) {
            out.rest.insert(QStringLiteral("history"), member.value().to_qt());
            continue;
        }
        for (auto element = member.value().elements(); element.next();)
            out.elements.append(element.value().to_qt());
    }
}

void same_or_abort(bool same) {
    if (!same)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "json_runs";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size < 1)
        return 0;
    const qsizetype run_bytes = 1 + data[0] % 128;
    // The high bit picks the text read as a save file's buffer, with room
    // past its end, over bare bytes such as a mapped file's.
    const bool in_buffer = data[0] & 0x80;
    const QByteArray text(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));

    Outcome whole;
    {
        platform::log::Capture capture;
        take_document(Document::parse(text, platform::log::Stream::Err), whole);
        whole.log = capture.texts();
    }

    Outcome in_runs;
    int runs_given = 0;
    const Document::Runs runs{.key = KEY,
                              .take =
                                  [&](const Value& run) {
                                      same_or_abort(run.is_array());
                                      ++runs_given;
                                      for (auto element = run.elements(); element.next();)
                                          in_runs.elements.append(element.value().to_qt());
                                  },
                              .restart =
                                  [&] {
                                      runs_given = 0;
                                      in_runs.elements = {};
                                  },
                              .run_bytes = run_bytes};
    {
        platform::log::Capture capture;
        if (in_buffer) {
            QByteArray buffer = text;
            buffer.reserve(buffer.size() + 64);
            take_document(Document::parse(buffer, runs, platform::log::Stream::Err), in_runs);
            same_or_abort(buffer == text);
        } else {
            // Exactly as long as the text, so that a look past its end is caught.
            const std::unique_ptr<char[]> bytes(new char[std::max<size_t>(text.size(), 1)]);
            char* const start = bytes.get();
            std::memcpy(start, text.constData(), static_cast<size_t>(text.size()));
            take_document(Document::parse(start, text.size(), runs, platform::log::Stream::Err), in_runs);
            same_or_abort(std::memcmp(start, text.constData(), static_cast<size_t>(text.size())) == 0);
        }
        in_runs.log = capture.texts();
    }

    same_or_abort(in_runs.accepted == whole.accepted);
    same_or_abort(in_runs.log == whole.log);
    same_or_abort(in_runs.elements == whole.elements);
    same_or_abort(in_runs.rest == whole.rest);
    same_or_abort(whole.accepted || runs_given == 0);
    return 0;
}
