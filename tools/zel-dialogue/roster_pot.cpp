#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "core/chat_app/roster.h"
#include "platform/atomic_file.h"
#include "zel-dialogue/dialogue_tool.h"

namespace dialogue_tool {

namespace {

QString po_string(const QString& s) {
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        if (c == u'\n')
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out + u'"';
}

// The line of the first place `text` stands in `bytes` as a JSON string.
int line_of(const QByteArray& bytes, const QString& text) {
    QByteArray quoted = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    quoted = quoted.mid(1, quoted.size() - 2);  // the string without the array's brackets
    const qsizetype at = bytes.indexOf(quoted);
    return at < 0 ? 1 : static_cast<int>(bytes.left(at).count('\n')) + 1;
}

}  // namespace

// The roster's player-visible texts (the creators' descriptions; the names
// come from characters.pot) as a template that update-pot.sh adds to the
// game's. The developers' rows stay out, as their scripts do.
int roster_pot(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString file, output;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"-o" && i + 1 < args.size())
            output = args[++i];
        else if (!args[i].startsWith(u'-') && file.isEmpty())
            file = args[i];
        else {
            err << "zel-dialogue roster-pot: unexpected argument " << args[i] << '\n';
            return EXIT_USAGE;
        }
    }
    if (file.isEmpty()) {
        err << "zel-dialogue roster-pot: name the roster file (" << core::roster::RELATIVE_PATH << ")\n";
        return EXIT_USAGE;
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        err << "zel-dialogue roster-pot: cannot read " << file << '\n';
        return EXIT_USAGE;
    }
    const QByteArray bytes = in.readAll();
    // Only the texts matter here; the files the rows name are lint's business.
    const core::roster::Roster roster = core::roster::parse(bytes, file, {});
    if (!roster.readable) {
        for (const core::roster::Problem& p : roster.problems)
            err << p.log_line() << '\n';
        return EXIT_SCRIPT_ERRORS;
    }
    QString text = QStringLiteral(
        "# Roster texts of ZEL Phone.\n"
        "msgid \"\"\n"
        "msgstr \"\"\n"
        "\"MIME-Version: 1.0\\n\"\n"
        "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
        "\"Content-Transfer-Encoding: 8bit\\n\"\n");
    QStringList seen;
    for (const Character& c : roster.characters) {
        if (!c.creator || c.name.startsWith(QLatin1String("dev_")))
            continue;
        for (const QString& s : {c.creator->discovery_description, c.creator->creator_description}) {
            if (s.isEmpty() || seen.contains(s))
                continue;
            seen << s;
            text += QStringLiteral("\n#: %1:%2\nmsgid %3\nmsgstr \"\"\n")
                        .arg(file)
                        .arg(line_of(bytes, s))
                        .arg(po_string(s));
        }
    }
    if (output.isEmpty()) {
        out << text;
        return 0;
    }
    QString problem;
    if (!platform::write_file_atomic(output, text.toUtf8(), &problem)) {
        err << "zel-dialogue roster-pot: cannot write " << output << ": " << problem << '\n';
        return EXIT_USAGE;
    }
    return 0;
}

}  // namespace dialogue_tool
