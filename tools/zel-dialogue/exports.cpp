// What writers and voice directors take out of the scripts: counts of what
// a chapter says, and the scripts of each voice as spreadsheets.

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSaveFile>

#include <memory>

#include "core/chat_app/chat_app_dm_rules.h"
#include "dialogue/parser.h"
#include "dialogue/records.h"
#include "platform/paths.h"
#include "platform/po_catalogue.h"
#include "zel-dialogue/dialogue_tool.h"
#include "zel-dialogue/lint.h"

namespace dialogue_tool {

namespace {

// The brackets mark it as a label in the speaker table, where lines without a speaker still need a
// row.
const QString NO_SPEAKER = QStringLiteral("(no speaker)");

// A speaker as the game shows it, so "rachel" and "Rachel" count as one.
QString speaker_name(const QString& speaker) {
    return speaker.isEmpty() ? NO_SPEAKER : core::chat_app_dm_rules::capitalize_words(speaker);
}

QString chapter_of(const QString& file) {
    // Drops the folder and the last suffix only: act1/rachel.v2.dialogue becomes rachel.v2.
    return QFileInfo(file).completeBaseName();
}

// Starts at zero, which the speaker map relies on: looking up a new speaker creates an entry that
// can be added to at once.
struct Counts {
    int lines = 0, responses = 0, words = 0;

    QJsonObject json() const { return {{"lines", lines}, {"responses", responses}, {"words", words}}; }
    Counts& operator+=(const Counts& o) {
        lines += o.lines;
        responses += o.responses;
        words += o.words;
        return *this;
    }
};

// A media line says no words.
int words_of(const QString& text) {
    // Splits at the space character and skips empty parts, so two spaces in a row add no word. A
    // dash standing between spaces counts as one.
    return dialogue::is_media_text(text) ? 0 : static_cast<int>(text.split(u' ', Qt::SkipEmptyParts).size());
}

}  // namespace

// Walks every script once and adds each line and response to its chapter and its speaker, with the
// chapters summed into the total. A script with errors is still counted as far as it was parsed
// and turns the exit code to 1; an unreadable one ends the run before anything is printed.
int stats(const QStringList& args, QTextStream& out, QTextStream& err) {
    QStringList files;
    QString asset_root;
    bool json = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--asset-root") {
            if (i + 1 >= args.size()) {
                err << "zel-dialogue stats: --asset-root needs a directory\n";
                return EXIT_USAGE;
            }
            asset_root = args[++i];
        } else if (a == u"--format=json" || a == u"--format=plain") {
            // The last --format given decides.
            json = a == u"--format=json";
        } else if (a.startsWith(u"-")) {
            err << "zel-dialogue stats: unknown option " << a << '\n';
            return EXIT_USAGE;
        } else {
            files << a;
        }
    }
    // Scripts named on the command line win; the folder is searched only when there are none.
    if (files.isEmpty() && !asset_root.isEmpty())
        files = scripts_under(asset_root);
    if (files.isEmpty()) {
        err << "zel-dialogue stats: give the scripts, or --asset-root DIR for every script under it\n";
        return EXIT_USAGE;
    }
    // Lines and responses are counted as coverage counts them: every line
    // (media lines too) and every response, whether or not a play reaches it.
    QList<QPair<QString, Counts>> chapters;
    QMap<QString, Counts> speakers;
    Counts total;
    bool errors = false;
    for (const QString& file : files) {
        dialogue::ScriptPtr script;
        const ScriptLoad load = load_script(file, err, nullptr, &script);
        if (load == ScriptLoad::Unreadable)
            return EXIT_USAGE;
        // Remembered rather than returned, so the remaining scripts are still counted.
        errors = errors || load == ScriptLoad::HasErrors;
        Counts chapter;
        for (const dialogue::Node& n : script->nodes()) {
            if (n.kind == dialogue::Node::Kind::Line) {
                const Counts c{1, 0, words_of(n.text)};
                chapter += c;
                speakers[speaker_name(n.speaker)] += c;
            }
            // Runs for every node, not just lines, because responses can hang on nodes of another
            // kind.
            for (const dialogue::Response& r : n.responses) {
                const Counts c{0, 1, words_of(r.text)};
                chapter += c;
                speakers[speaker_name(r.speaker)] += c;
            }
        }
        // Adds one entry per file in the order of `files`; the JSON output below depends on the
        // two lists having the same indexes.
        chapters.append({chapter_of(file), chapter});
        total += chapter;
    }
    if (json) {
        QJsonArray chapter_list, speaker_list;
        for (qsizetype i = 0; i < chapters.size(); ++i) {
            QJsonObject o = chapters[i].second.json();
            o.insert("chapter", chapters[i].first);
            o.insert("file", files[i]);
            chapter_list.append(o);
        }
        // QMap goes through its keys in sorted order, so the speakers come out by name while the
        // chapters keep the order of the files.
        for (auto it = speakers.cbegin(); it != speakers.cend(); ++it) {
            QJsonObject o = it.value().json();
            o.insert("speaker", it.key());
            speaker_list.append(o);
        }
        out << QJsonDocument(
                   QJsonObject{{"chapters", chapter_list}, {"speakers", speaker_list}, {"total", total.json()}})
                   .toJson(QJsonDocument::Indented);
        return errors ? EXIT_SCRIPT_ERRORS : 0;
    }
    // Wide enough for the headings "chapter" and "speaker", seven letters each; longer names widen
    // the column for both tables.
    int width = 7;
    for (const auto& c : chapters)
        width = std::max(width, static_cast<int>(c.first.size()));
    for (auto it = speakers.cbegin(); it != speakers.cend(); ++it)
        width = std::max(width, static_cast<int>(it.key().size()));
    // Takes text instead of numbers so that the headings and the counts go through the same
    // padding and line up.
    auto row = [&](const QString& name, const QString& lines, const QString& responses, const QString& words) {
        out << name.leftJustified(width) << "  " << lines.rightJustified(7) << "  " << responses.rightJustified(9)
            << "  " << words.rightJustified(7) << '\n';
    };
    auto counts = [&](const QString& name, const Counts& c) {
        row(name, QString::number(c.lines), QString::number(c.responses), QString::number(c.words));
    };
    row(QStringLiteral("chapter"), QStringLiteral("lines"), QStringLiteral("responses"), QStringLiteral("words"));
    for (const auto& c : chapters)
        counts(c.first, c.second);
    out << '\n';
    row(QStringLiteral("speaker"), QStringLiteral("lines"), QStringLiteral("responses"), QStringLiteral("words"));
    for (auto it = speakers.cbegin(); it != speakers.cend(); ++it)
        counts(it.key(), it.value());
    out << '\n';
    counts(QStringLiteral("total"), total);
    return errors ? EXIT_SCRIPT_ERRORS : 0;
}

namespace {

// One field of a CSV record (RFC 4180): quoted when it holds a comma, a
// double quote or a line break, its double quotes doubled.
QString csv_field(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    // Works on a copy, as replace changes the string it is called on. The text a, "b" comes out as
    // "a, ""b""".
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString csv_record(const QStringList& fields) {
    QStringList quoted;
    for (const QString& f : fields)
        quoted << csv_field(f);
    // Ends the record with CR LF, the line break the CSV standard names, on every platform.
    return quoted.join(u',') + QStringLiteral("\r\n");
}

// A speaker's CSV file name: lower case, anything but letters, digits, '-'
// and '_' as '_' ("Rachel's Bull" -> rachel_s_bull).
QString file_stem(const QString& speaker) {
    QString stem;
    // Letters outside ASCII are kept, since the test goes by Unicode. Different speakers can end
    // up with the same stem, which voice_script sorts out when it names the files.
    for (QChar c : speaker.toLower())
        stem += c.isLetterOrNumber() || c == u'-' || c == u'_' ? c : u'_';
    return stem;
}

// The fields are filled by position where a line is added, so their order here must match that
// place. They hold their own strings, because the lines wait until all scripts have been read and
// each script is let go before the next.
struct VoiceLine {
    QString id, chapter, context, text, translation, file;
};

}  // namespace

// Collects the spoken lines of all scripts by speaker first and writes the CSV files afterwards,
// so bad arguments, a missing catalogue or an unreadable script stop it before any file is made.
// The first bare argument is the output directory and the later ones are scripts.
int voice_script(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString lang, asset_root, output;
    QStringList files;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--lang" || a == u"--asset-root") {
            if (i + 1 >= args.size()) {
                err << "zel-dialogue voice-script: " << a << " needs a value\n";
                return EXIT_USAGE;
            }
            (a == u"--lang" ? lang : asset_root) = args[++i];
        } else if (a.startsWith(u"-")) {
            err << "zel-dialogue voice-script: unknown option " << a << '\n';
            return EXIT_USAGE;
        } else if (output.isEmpty()) {
            output = a;
        } else {
            files << a;
        }
    }
    if (output.isEmpty()) {
        err << "zel-dialogue voice-script: name the directory to write the CSV files into\n";
        return EXIT_USAGE;
    }
    // Also decides where translations are looked up, even when the scripts are named one by one.
    const QString root = asset_root.isEmpty() ? platform::paths::asset_root() : asset_root;
    if (files.isEmpty())
        files = scripts_under(root);
    if (files.isEmpty()) {
        err << "zel-dialogue voice-script: no scripts under " << root << "/assets/dialogue\n";
        return EXIT_USAGE;
    }
    // Stays null without --lang, and the translation column is then left empty.
    std::shared_ptr<const platform::PoCatalogue> catalogue;
    if (!lang.isEmpty()) {
        const QDir po_dir(root + QStringLiteral("/assets/localization_export"));
        const QString po = po_dir.filePath(QStringLiteral("zel-phone_%1.po").arg(lang));
        QString error;
        if (!QFileInfo(po).isFile()) {
            QStringList packaged;
            // Cuts the 10 characters of "zel-phone_" and the 3 of ".po", so zel-phone_de.po is
            // listed as de.
            for (const QString& name : po_dir.entryList({QStringLiteral("zel-phone_*.po")}, QDir::Files, QDir::Name))
                packaged << name.mid(10).chopped(3);
            err << "zel-dialogue voice-script: no packaged catalogue for " << lang << " (there are "
                << (packaged.isEmpty() ? QStringLiteral("none") : packaged.join(QStringLiteral(", "))) << ")\n";
            return EXIT_USAGE;
        }
        catalogue = platform::PoCatalogue::load(po, &error);
        if (!catalogue) {
            err << "zel-dialogue voice-script: cannot read " << po << ": " << error << '\n';
            return EXIT_USAGE;
        }
    }
    // Spoken lines only: a line or response with a speaker that is not the
    // system, and no media. The context is the line above it in the script
    // (for a response, the line that asks), as the actor needs it.
    QMap<QString, QList<VoiceLine>> by_speaker;
    bool errors = false;
    for (const QString& file : files) {
        dialogue::ScriptPtr script;
        const ScriptLoad load = load_script(file, err, nullptr, &script);
        if (load == ScriptLoad::Unreadable)
            return EXIT_USAGE;
        // Unlike in stats, a script with errors gives no lines at all. The others are still
        // exported, and the exit code tells of the gap.
        if (load == ScriptLoad::HasErrors) {
            errors = true;
            continue;
        }
        const QString chapter = chapter_of(file);
        auto said = [](const QString& speaker, const QString& text) {
            return speaker.isEmpty() ? text : speaker + QStringLiteral(": ") + text;
        };
        // The one place that decides what is spoken, so lines and responses follow the same
        // filter. What it turns away can still serve as context for the next line.
        auto add = [&](const QString& speaker, const QString& text, const QString& key, const QString& id,
                       const QString& context) {
            if (speaker.isEmpty() || speaker.compare(u"system", Qt::CaseInsensitive) == 0 ||
                speaker == dialogue::TIME_SKIP_SPEAKER || dialogue::is_media_text(text))
                return;
            const QString translation = catalogue ? catalogue->lookup(key) : QString();
            // Keeps recordings in different languages apart: chapter rachel, id x1 and language de
            // give rachel.x1.de.ogg, and without --lang rachel.x1.ogg.
            const QString suffix = lang.isEmpty() ? QString() : u'.' + lang;
            by_speaker[speaker_name(speaker)].append(
                {id, chapter, context, text, translation, chapter + u'.' + id + suffix + QStringLiteral(".ogg")});
        };
        // By the line of the source, lines and responses alike.
        struct Item {
            // The pointers lead into the parsed script, which `script` holds until this turn of
            // the loop ends. A null response marks the item as a plain line.
            int line;
            const dialogue::Node* node;
            const dialogue::Response* response;
        };
        QList<Item> items;
        for (const dialogue::Node& n : script->nodes()) {
            if (n.kind == dialogue::Node::Kind::Line)
                items.append({n.line, &n, nullptr});
            for (const dialogue::Response& r : n.responses)
                items.append({r.line, &n, &r});
        }
        // The context of a line is the item before it, so the items must be in source order first.
        // The stable sort keeps items on the same source line in the order they were gathered.
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.line < b.line; });
        // Empty again for each script, so a chapter's first line does not take its context from
        // the chapter before.
        QString above;
        for (const Item& item : items) {
            if (item.response) {
                const dialogue::Node& choice = *item.node;
                // The owner is the index of the node that asks; a negative one means there is
                // none, and the context stays empty.
                const QString asks = choice.owner >= 0
                                         ? said(script->nodes()[static_cast<size_t>(choice.owner)].speaker,
                                                script->nodes()[static_cast<size_t>(choice.owner)].text)
                                         : QString();
                const QString text = item.response->text;
                // Gets the question rather than `above`, so the second and third answers to a
                // choice are not shown as replies to the answer before them.
                add(item.response->speaker, text, item.response->translation_key(text), item.response->id, asks);
                // A line written after the responses therefore has the last of them as its
                // context.
                above = said(item.response->speaker, text);
            } else {
                const QString text = item.node->text;
                add(item.node->speaker, text, item.node->translation_key(text), item.node->id, above);
                above = said(item.node->speaker, text);
            }
        }
    }
    if (!QDir().mkpath(output)) {
        err << "zel-dialogue voice-script: cannot make the directory " << output << '\n';
        return EXIT_USAGE;
    }
    // The map is sorted by speaker, so when stems clash the same speaker gets the plain name on
    // every run with the same speakers.
    QSet<QString> taken;
    for (auto it = by_speaker.cbegin(); it != by_speaker.cend(); ++it) {
        QString stem = file_stem(it.key());
        // Tries numbers from 2 until the name is free: speakers "Mary Ann" and "Mary_Ann" get
        // mary_ann and mary_ann_2.
        for (int n = 2; taken.contains(stem); ++n)
            stem = file_stem(it.key()) + QStringLiteral("_%1").arg(n);
        taken.insert(stem);
        // The heading's order must match that of the record built for each line below.
        QString text = csv_record({QStringLiteral("id"), QStringLiteral("chapter"), QStringLiteral("context"),
                                   QStringLiteral("text"), QStringLiteral("translation"), QStringLiteral("file")});
        for (const VoiceLine& v : it.value())
            text += csv_record({v.id, v.chapter, v.context, v.text, v.translation, v.file});
        const QString path = QDir(output).filePath(stem + QStringLiteral(".csv"));
        // Writes to a temporary file that takes the real name on commit, so a failed write leaves
        // an earlier CSV whole.
        QSaveFile file(path);
        const QByteArray bytes = text.toUtf8();
        // The order matters: commit comes last and is reached only when every byte was accepted.
        // On a failure the files of earlier speakers stay in place.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            err << "zel-dialogue voice-script: cannot write " << path << ": " << file.errorString() << '\n';
            return EXIT_USAGE;
        }
        out << path << ": " << it.value().size() << (it.value().size() == 1 ? " line" : " lines") << " of " << it.key()
            << '\n';
    }
    // Reached with errors too, after the CSV files of the sound scripts have been written.
    return errors ? EXIT_SCRIPT_ERRORS : 0;
}

}  // namespace dialogue_tool
