#include "zel_po.h"

#include "core/locale/po_file.h"
#include "core/locale/util_gettext.h"
#include "platform/atomic_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/po_catalogue.h"

#include <QFileInfo>
#include <QMap>

#include <optional>

namespace zel_po {
namespace {

constexpr int FAILED = 1;
constexpr int USAGE = 2;

int usage_error(const QString& message) {
    platform::log::err(QStringLiteral("zel-po: ") + message + QStringLiteral(" (see zel-po --help)"));
    return USAGE;
}

int failure(const QString& message) {
    platform::log::err(QStringLiteral("zel-po: ") + message);
    return FAILED;
}

// The options of one command after the command word: flags, valued options
// and the remaining positional arguments.
struct Arguments {
    QStringList positional;
    QMap<QString, QString> values;
    QStringList flags;
};

std::optional<Arguments> split_arguments(const QStringList& arguments, const QStringList& valued,
                                         const QStringList& flags, QString& error) {
    Arguments result;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) {
            result.positional += arguments.mid(i + 1);
            break;
        }
        if (!argument.startsWith(QLatin1String("--")) || argument.size() == 2) {
            result.positional.append(argument);
            continue;
        }
        QString name = argument.mid(2);
        QString value;
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        const bool inline_value = equals >= 0;
        if (inline_value) {
            value = name.mid(equals + 1);
            name = name.left(equals);
        }
        if (valued.contains(name)) {
            if (!inline_value) {
                if (i + 1 >= arguments.size()) {
                    error = QStringLiteral("--%1 needs a value").arg(name);
                    return std::nullopt;
                }
                value = arguments[++i];
            }
            result.values.insert(name, value);
        } else if (flags.contains(name) && !inline_value) {
            result.flags.append(name);
        } else {
            error = QStringLiteral("unknown option --%1").arg(name);
            return std::nullopt;
        }
    }
    return result;
}

// Loads a catalogue for a command, or says in one line why it cannot.
std::optional<POFile> load_catalogue(const QString& path, QString& error) {
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        error = QStringLiteral("cannot read %1").arg(path);
        return std::nullopt;
    }
    // The game's reader decides whether the file is a catalogue at all, so the
    // tools never pass a file that the game would refuse.
    QString why;
    if (!platform::PoCatalogue::load(path, &why)) {
        error = why;
        return std::nullopt;
    }
    POFile po;
    po.load_file(path);
    if (po.entries.isEmpty() && po.header.contains(QLatin1String("\r\n"))) {
        error = QStringLiteral("%1 has CRLF line ends; convert it to LF line ends first").arg(path);
        return std::nullopt;
    }
    return po;
}

// Saves and reads back, because POFile only logs a failed write.
bool save_checked(const POFile& po) {
    po.save_file();
    QString expected = QStringList(QStringList{po.header} + po.entries).join(QStringLiteral("\n\n"));
    if (!expected.endsWith(QLatin1Char('\n')))
        expected += QLatin1Char('\n');
    QByteArray written;
    return platform::read_file(po.file_path, &written) && written == expected.toUtf8();
}

// An id or context as the catalogue writes it, for comparing with the raw
// text the entry helpers give.
QString po_escaped(const QString& text) {
    QString result;
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '\\':
                result += QStringLiteral("\\\\");
                break;
            case '"':
                result += QStringLiteral("\\\"");
                break;
            case '\n':
                result += QStringLiteral("\\n");
                break;
            case '\t':
                result += QStringLiteral("\\t");
                break;
            default:
                result += c;
        }
    }
    return result;
}

int command_fuzzy(const QStringList& arguments) {
    QString error;
    const auto args = split_arguments(arguments, {}, {}, error);
    if (!args)
        return usage_error(error);
    if (args->positional.isEmpty())
        return usage_error(QStringLiteral("fuzzy needs at least one FILE"));
    for (const QString& path : args->positional) {
        const auto po = load_catalogue(path, error);
        if (!po)
            return failure(error);
        platform::log::out(
            QStringLiteral("%1: %2 fuzzy of %3 entries").arg(path).arg(po->get_fuzzy_count()).arg(po->entries.size()));
    }
    return 0;
}

int command_set_translation(const QStringList& arguments) {
    QString error;
    const auto args = split_arguments(arguments, {QStringLiteral("context")}, {QStringLiteral("keep-fuzzy")}, error);
    if (!args)
        return usage_error(error);
    if (args->positional.size() != 3)
        return usage_error(QStringLiteral("set-translation needs FILE MSGID TRANSLATION"));
    const QString& path = args->positional[0];
    const QString msgid = po_escaped(args->positional[1]);
    const bool by_context = args->values.contains(QStringLiteral("context"));
    const QString context = po_escaped(args->values.value(QStringLiteral("context")));
    auto po = load_catalogue(path, error);
    if (!po)
        return failure(error);

    QList<qsizetype> matches;
    for (qsizetype i = 0; i < po->entries.size(); ++i) {
        const QVariantMap data = util_gettext::extract_data_from_entry(po->entries[i]);
        if (data.value(QStringLiteral("msgid")).toString() != msgid)
            continue;
        if (by_context && data.value(QStringLiteral("msgctxt")).toString() != context)
            continue;
        matches.append(i);
    }
    if (matches.isEmpty())
        return failure(
            QStringLiteral("no entry with msgid \"%1\"%2 in %3")
                .arg(msgid, by_context ? QStringLiteral(" and msgctxt \"%1\"").arg(context) : QString(), path));
    if (matches.size() > 1)
        return failure(QStringLiteral("%1 entries with msgid \"%2\" in %3; choose one with --context")
                           .arg(matches.size())
                           .arg(msgid, path));

    QString& entry = po->entries[matches.first()];
    if (!entry.contains(QLatin1String("msgstr \"")))
        return failure(QStringLiteral("the entry \"%1\" in %2 has plural forms; edit it by hand").arg(msgid, path));
    entry = util_gettext::entry_set_translation(entry, args->positional[2]);
    if (!args->flags.contains(QStringLiteral("keep-fuzzy")))
        entry = util_gettext::entry_set_fuzzy(entry, false);
    if (!save_checked(*po))
        return FAILED;
    platform::log::out(QStringLiteral("%1: translation of \"%2\" set").arg(path, msgid));
    return 0;
}

int command_clean_header(const QStringList& arguments) {
    QString error;
    const auto args = split_arguments(arguments, {}, {}, error);
    if (!args)
        return usage_error(error);
    if (args->positional.isEmpty())
        return usage_error(QStringLiteral("clean-header needs at least one FILE"));
    for (const QString& path : args->positional) {
        auto po = load_catalogue(path, error);
        if (!po)
            return failure(error);
        QStringList blocks = QStringList{po->header} + po->entries;
        const QString cleaned = util_gettext::clean_header_paths(blocks);
        const qsizetype removed = po->header.count(QLatin1Char('\n')) - cleaned.count(QLatin1Char('\n'));
        po->header = cleaned;
        if (removed > 0 && !save_checked(*po))
            return FAILED;
        platform::log::out(QStringLiteral("%1: %2 unused source-file lines removed").arg(path).arg(removed));
    }
    return 0;
}

int command_locale(const QStringList& arguments) {
    QString error;
    const auto args = split_arguments(arguments, {}, {QStringLiteral("from-name")}, error);
    if (!args)
        return usage_error(error);
    if (args->positional.size() != 1)
        return usage_error(QStringLiteral("locale needs one FILE"));
    const QString& file = args->positional.first();
    if (args->flags.contains(QStringLiteral("from-name"))) {
        const QString code = util_gettext::get_locale_from_filename(QFileInfo(file).fileName());
        if (code.isEmpty())
            return failure(QStringLiteral("no locale code at the end of the file name %1").arg(file));
        platform::log::out(code);
        return 0;
    }
    // Packaged catalogues are named by asset path or by their name under the
    // packaged folder; anything else that exists is a file on disk.
    const bool on_disk = !platform::paths::is_asset_path(file) && QFileInfo(file).isFile();
    const QString code = on_disk ? util_gettext::get_locale_from_po_file(file) : util_gettext::get_locale_from_po(file);
    if (code.isEmpty())
        return FAILED;  // the reason is already on the error stream
    platform::log::out(code);
    return 0;
}

int command_check_gettext(const QStringList& arguments) {
    if (!arguments.isEmpty())
        return usage_error(QStringLiteral("check-gettext takes no arguments"));
    return util_gettext::is_gettext_installed() ? 0 : FAILED;
}

}  // namespace

QString help_text() {
    return QStringLiteral(
        "Usage: zel-po [--asset-root DIR] COMMAND ...\n"
        "The translators' tool for the game's PO catalogues.\n"
        "\n"
        "Commands:\n"
        "  fuzzy FILE...            print how many entries of each catalogue are fuzzy\n"
        "  set-translation FILE MSGID TRANSLATION [--context CTX] [--keep-fuzzy]\n"
        "                           put TRANSLATION into the entry whose message id is MSGID\n"
        "                           (and whose context is CTX) and clear its fuzzy flag\n"
        "  clean-header FILE...     drop the header's \"# asset://...\" source-file lines\n"
        "                           that no entry refers to any more\n"
        "  locale FILE [--from-name]\n"
        "                           print the catalogue's locale from its Language header;\n"
        "                           FILE is a file, a full asset path or a name under\n"
        "                           assets/localization/; --from-name reads the code at the\n"
        "                           end of the file name instead (game_pt_BR.po -> pt_BR)\n"
        "  check-gettext            tell whether the gettext tools are installed\n"
        "\n"
        "Options:\n"
        "  --asset-root DIR         packaged content (default: ZEL_ASSET_ROOT or the installed content)\n"
        "  -h, --help               show this text\n"
        "\n"
        "Commands that write a catalogue leave out its obsolete (#~) entries. Catalogues\n"
        "must use LF line ends. Exit codes: 0 done, 1 failed, 2 wrong command line.\n");
}

int run(const QStringList& arguments) {
    QStringList rest = arguments;
    QString asset_root;
    while (!rest.isEmpty() && rest.first().startsWith(QLatin1String("-"))) {
        const QString option = rest.takeFirst();
        if (option == QLatin1String("-h") || option == QLatin1String("--help")) {
            platform::log::out(help_text().chopped(1));
            return 0;
        }
        if (option == QLatin1String("--asset-root")) {
            if (rest.isEmpty())
                return usage_error(QStringLiteral("--asset-root needs a value"));
            asset_root = rest.takeFirst();
        } else if (option.startsWith(QLatin1String("--asset-root="))) {
            asset_root = option.mid(13);
        } else {
            return usage_error(QStringLiteral("unknown option %1").arg(option));
        }
    }
    if (rest.isEmpty())
        return usage_error(QStringLiteral("no command given"));
    if (asset_root.isEmpty())
        asset_root = qEnvironmentVariable("ZEL_ASSET_ROOT");
    if (!asset_root.isEmpty())
        platform::paths::set_asset_root(asset_root);

    const QString command = rest.takeFirst();
    if (rest.contains(QLatin1String("--help")) || rest.contains(QLatin1String("-h"))) {
        platform::log::out(help_text().chopped(1));
        return 0;
    }
    if (command == QLatin1String("fuzzy"))
        return command_fuzzy(rest);
    if (command == QLatin1String("set-translation"))
        return command_set_translation(rest);
    if (command == QLatin1String("clean-header"))
        return command_clean_header(rest);
    if (command == QLatin1String("locale"))
        return command_locale(rest);
    if (command == QLatin1String("check-gettext"))
        return command_check_gettext(rest);
    return usage_error(QStringLiteral("unknown command %1").arg(command));
}

}  // namespace zel_po
