/*
 * Adds a character or creator to a story: a starter script, placeholder pictures, golden plays
 * with their transcripts, and a roster row. Both commands share one routine, which first works out
 * names and paths and refuses bad names and existing files, then writes in a fixed order. The
 * transcripts come from playing the script just written, and the roster is changed last. The
 * starter script and the list of plays belong together: each play takes one of the script's two
 * responses, so a change to one needs a look at the other.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "core/chat_app/roster.h"
#include "core/chat_app/util_dialogue.h"
#include "platform/atomic_file.h"
#include "zel-dialogue/dialogue_tool.h"

namespace dialogue_tool {

namespace {

// What one scaffold writes, worked out before anything is written.
struct Scaffold {
    QString command;  // "new-character" or "new-creator"
    // For a creator this carries the "rosedrop-" prefix, also when the command line left it out.
    QString chat;     // the roster name
    QString shown;    // the name the contact list shows
    QString script_relative;
    QString portrait_relative;
    // The two banner paths are filled in for a character too, but only a creator's are written and
    // named in the row.
    QString discovery_banner_relative;
    QString creator_banner_relative;
    bool creator = false;
};

// The nearest folder at or above `dir` that holds assets/.
QString story_root_at_or_above(QDir dir) {
    while (true) {
        if (QFileInfo(dir.filePath(QStringLiteral("assets"))).isDir())
            return dir.path();
        // At the top of the file system cdUp() fails, which ends the walk; the empty result tells
        // the caller that no folder was found.
        if (!dir.cdUp())
            return {};
    }
}

// Two colours of a gradient taken from the name, so that every new character
// gets its own and a rerun the same.
std::pair<QColor, QColor> colours_of(const QString& name) {
    // The digest depends on the name's bytes alone, whereas qHash may be seeded differently in
    // each run.
    const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256);
    // Scales the first byte to a hue below 360: 128 gives 180 and 255 gives 358. The cast matters
    // because char may be signed, and a byte above 127 would then give a negative hue.
    const int hue = (static_cast<unsigned char>(hash[0]) * 360) / 256;
    // The second hue wraps round the colour circle, so 340 gives 20; fromHsl() takes hues up to
    // 359 only.
    return {QColor::fromHsl(hue, 170, 150), QColor::fromHsl((hue + 40) % 360, 150, 80)};
}

// A portrait drawn as the packaged ones are (a diagonal gradient with a soft
// light circle), with a head and shoulders where they have an initial: a
// placeholder that looks deliberate until the real one is drawn.
QImage portrait(const QString& name) {
    constexpr int SIZE = 192;
    // A new QImage has uninitialised pixels, so the gradient must fill the whole square before
    // anything is blended over it.
    QImage image(SIZE, SIZE, QImage::Format_ARGB32);
    const auto [from, to] = colours_of(name);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, SIZE, SIZE);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    // An alpha of 41 out of 255 lets about five sixths of the gradient show through.
    painter.setBrush(QColor(255, 255, 255, 41));
    painter.drawEllipse(QPointF(96, 96), 78, 78);
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawEllipse(QPointF(96, 78), 28, 28);
    QPainterPath shoulders;
    // Qt caps a corner radius at half the side, so the 40 acts as 28 on a shape 56 high, and the
    // corners meet halfway up.
    shoulders.addRoundedRect(QRectF(50, 116, 92, 56), 44, 40);
    painter.drawPath(shoulders);
    return image;
}

// A wide picture of the same colours for the creator app's cards.
QImage banner(const QString& name, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    const auto [from, to] = colours_of(name);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 41));
    // Both radii come from the height, so the shapes stay circles at any width. At 720 by 400 this
    // one has its centre at (561.6, 120) and radius 180, and so runs off the top and the right
    // edge.
    painter.drawEllipse(QPointF(width * 0.78, height * 0.3), height * 0.45, height * 0.45);
    painter.drawEllipse(QPointF(width * 0.2, height * 0.85), height * 0.3, height * 0.3);
    return image;
}

// Quotes a text for the roster by putting a backslash before each quote and backslash, then
// wrapping the whole in quotes.
QString json_string(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out + u'"';
}

// Builds the row as text, indented by two spaces to sit inside the roster's array. The closing
// brace is added last, so a creator's four extra fields can follow the common ones. The values go
// in through one arg() call, which replaces the markers in a single pass: a name that itself holds
// "%2" is left alone.
QString roster_row(const Scaffold& s) {
    const auto asset = [](const QString& relative) { return json_string(QStringLiteral("asset://") + relative); };
    QString row = QStringLiteral(
                      "  {\n    \"name\": %1,\n    \"state\": \"unlocked\",\n    \"dialogue\": %2,\n"
                      "    \"image\": %3")
                      .arg(json_string(s.chat), asset(s.script_relative), asset(s.portrait_relative));
    if (s.creator)
        row += QStringLiteral(
                   ",\n    \"rd_discovery_banner\": %1,\n    \"rd_discovery_description\": %2,\n"
                   "    \"rd_creator_banner\": %3,\n    \"rd_creator_description\": %4")
                   .arg(asset(s.discovery_banner_relative),
                        json_string(QStringLiteral("What %1 posts, in one line.").arg(s.shown)),
                        asset(s.creator_banner_relative),
                        json_string(QStringLiteral("%1 introduces themself to new fans here.").arg(s.shown)));
    return row + QStringLiteral("\n  }");
}

// The roster's text with `row` added as its last row, the rest as it stands.
QString with_row(const QString& roster, const QString& row) {
    // The roster is edited as text, not parsed and written again, so its spacing and key order
    // survive. The text must hold an array, which scaffold() makes sure of by refusing a roster
    // that parse() calls unreadable.
    const qsizetype close = roster.lastIndexOf(u']');
    const qsizetype last_row = roster.lastIndexOf(u'}', close);
    const qsizetype open = roster.indexOf(u'[');
    // In "[ ]" no brace is found, so last_row is -1 and lies before the bracket at 0; the row then
    // goes in without a comma.
    if (last_row < open)  // no row yet
        return roster.left(open + 1) + u'\n' + row + u'\n' + roster.mid(close);
    // Cuts right after the last row's brace and goes on from the closing bracket, so the blank
    // space between them is replaced by the comma, the new row and a line end.
    return roster.left(last_row + 1) + QStringLiteral(",\n") + row + u'\n' + roster.mid(close);
}

// The speaker is the shown name, not the roster name. Each template has a single choice with two
// responses, and that is what TEMPLATE_PLAYS relies on to reach every line.
QString script_text(const Scaffold& s) {
    const QString& n = s.shown;
    if (s.creator)
        return QStringLiteral(
                   "# %1, a creator of the creator app: this chat opens from the creator's profile once the\n"
                   "# player subscribes. Lines are \"Speaker: text\"; a response starts with \"- Player:\" and\n"
                   "# what follows it is indented. docs/dialogue-language.md has everything a script can say.\n"
                   "%1: Thank you for subscribing! You're one of my first fans.\n"
                   "- Player: I love your posts.\n"
                   "    %1: That means a lot. The next set is nearly ready.\n"
                   "- Player: What do you post here?\n"
                   "    %1: Everything that doesn't fit on my profile. Stay tuned!\n"
                   "%1: Talk soon.\n")
            .arg(n);
    // The hint about a second chapter uses the roster name, because the script's own file is named
    // from it: "mabel" has mabel_chapter_1.dialogue, and the hint names mabel_chapter_2.dialogue.
    return QStringLiteral(
               "# %1, chapter 1. Lines are \"Speaker: text\"; a response starts with \"- Player:\" and what\n"
               "# follows it is indented. Pictures: \"%1: img: asset://assets/images/chat/NAME.jpg\".\n"
               "# A second chapter starts with do jump_chapter(\"asset://assets/dialogue/%2_chapter_2.dialogue\").\n"
               "# docs/dialogue-language.md has everything a script can say.\n"
               "%1: Hi! It's %1. Did I get the right number?\n"
               "- Player: You did! Hi %1.\n"
               "    %1: Great, I wasn't sure I'd copied it right.\n"
               "- Player: Who is this?\n"
               "    %1: %1! We met at the party, remember?\n"
               "%1: Talk soon.\n")
        .arg(n, s.chat);
}

// The plays that reach every line and response of the template.
const QStringList TEMPLATE_PLAYS = {QStringLiteral("--choose 1"), QStringLiteral("--choose 2")};

QString plays_text(const Scaffold& s) {
    // Only the last suffix is cut, so a name with a dot in it stays whole. scaffold() names the
    // .play and .out files by the same rule, and the two must agree for this header to be right.
    const QString base = QFileInfo(s.script_relative).completeBaseName();
    QString text = QStringLiteral(
                       "# Golden plays of content/%1: together they reach every line\n"
                       "# and response (zel-dialogue coverage). The transcripts are in %2.out.\n")
                       .arg(s.script_relative, base);
    for (const QString& play : TEMPLATE_PLAYS)
        text += play + u'\n';
    return text;
}

// The transcripts as the golden test writes them.
QString transcripts(const QString& script) {
    // Runs each play in this process and collects what it prints, so the script has to be on disk
    // before the call. The plays all use --choose, which makes them scripted: they never wait for
    // an answer at the terminal.
    QString all;
    for (const QString& play : TEMPLATE_PLAYS) {
        QString out_text, err_text;
        QTextStream out(&out_text), err(&err_text);
        const int code = dialogue_tool::play(QStringList{script} + split_play_line(play), out, err);
        out.flush();
        err.flush();
        all += QStringLiteral("== play %1\n").arg(play) + out_text;
        // The error part appears only when the play printed something there, so a play without
        // errors has no empty heading.
        if (!err_text.isEmpty())
            all += QStringLiteral("-- stderr\n") + err_text;
        all += QStringLiteral("-- exit %1\n").arg(code);
    }
    return all;
}

// Does the whole job for both commands. All the checks come before the first write, so a refusal
// leaves the story as it was. Refusals and failed writes alike are reported on `err` and return
// EXIT_USAGE.
int scaffold(const QString& command, const QStringList& args, QTextStream& out, QTextStream& err) {
    QString name, asset_root, plays_dir;
    for (qsizetype i = 0; i < args.size(); ++i) {
        // An option that comes last, without its value, fails this test and the next one, and so
        // ends up reported as unexpected. So does a second name.
        if ((args[i] == u"--asset-root" || args[i] == u"--plays") && i + 1 < args.size()) {
            QString& value = args[i] == u"--asset-root" ? asset_root : plays_dir;
            value = args[++i];
        } else if (!args[i].startsWith(u'-') && name.isEmpty())
            name = args[i];
        else {
            err << "zel-dialogue " << command << ": unexpected argument " << args[i] << '\n';
            return EXIT_USAGE;
        }
    }
    const auto refuse = [&](const QString& reason) {
        err << "zel-dialogue " << command << ": " << reason << '\n';
        return EXIT_USAGE;
    };
    if (name.isEmpty())
        return refuse(QStringLiteral("name the %1").arg(command == u"new-creator" ? "creator" : "character"));
    if (asset_root.isEmpty())
        asset_root = story_root_at_or_above(QDir::current());
    // A folder given with --asset-root has to pass the same test as one found by walking up.
    if (asset_root.isEmpty() || !QFileInfo(QDir(asset_root).filePath(QStringLiteral("assets"))).isDir())
        return refuse(
            QStringLiteral("no story folder (a folder holding assets/) here or above; give --asset-root DIR"));
    const QDir root(QDir::cleanPath(QDir(asset_root).absolutePath()));

    Scaffold s;
    s.command = command;
    s.creator = command == u"new-creator";
    // Both "ivy" and "rosedrop-ivy" are accepted: the nine characters of the prefix come off here
    // and go back on below, so the chat is "rosedrop-ivy" either way.
    if (s.creator && name.startsWith(QLatin1String("rosedrop-")))
        name = name.mid(9);
    s.chat = s.creator ? QStringLiteral("rosedrop-") + name : name;
    // The check is made on the roster name, prefix included, since that is what the row will hold.
    if (const QString problem = core::roster::name_problem(s.chat); !problem.isEmpty())
        return refuse(problem);
    if (!s.creator && util_dialogue::is_rosedrop_chat(s.chat))
        return refuse(
            QStringLiteral("%1 is a creator-app chat; use new-creator %2")
                .arg(s.chat, util_dialogue::chat_trim_rosedrop_prefix(util_dialogue::chat_trim_affixes(s.chat))));
    s.shown =
        s.creator ? util_dialogue::rosedrop_chat_to_char_name(s.chat) : util_dialogue::chat_to_character_name(s.chat);
    // Apostrophes are kept out of the banners' file names; the portrait's name below drops them
    // too and turns spaces into underscores, so "D'Arcy Lane" gives "DArcy_Lane_Profile_Pic.png".
    const QString file_stem = (s.creator ? name : util_dialogue::chat_trim_affixes(s.chat)).remove(u'\'');
    // A creator has one script without a chapter number; a character starts a numbered series.
    s.script_relative = s.creator ? QStringLiteral("assets/dialogue/%1.dialogue").arg(s.chat)
                                  : QStringLiteral("assets/dialogue/%1_chapter_1.dialogue").arg(s.chat);
    QString picture_stem = s.shown;
    picture_stem.remove(u'\'').replace(u' ', u'_');
    s.portrait_relative = QStringLiteral("assets/images/%1_Profile_Pic.png").arg(picture_stem);
    s.discovery_banner_relative = QStringLiteral("scenes/rosedrop/sprites/%1_discovery_banner.png").arg(file_stem);
    s.creator_banner_relative = QStringLiteral("scenes/rosedrop/sprites/%1_creator_banner.png").arg(file_stem);

    const QString roster_path = root.filePath(QLatin1String(core::roster::RELATIVE_PATH));
    QFile roster_file(roster_path);
    if (!roster_file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("cannot read the roster %1").arg(roster_path));
    // The bytes are kept after parsing because with_row() adds the new row to this same text at
    // the end.
    const QByteArray roster_bytes = roster_file.readAll();
    roster_file.close();
    const core::roster::Roster roster = core::roster::parse(roster_bytes, roster_path, root.path());
    // first() needs an entry, so parse() has to report at least one problem whenever it calls a
    // roster unreadable.
    if (!roster.readable)
        return refuse(roster.problems.first().log_line());
    for (const Character& c : roster.characters)
        if (c.name == s.chat)
            return refuse(QStringLiteral("%1 is already a row of the roster %2").arg(s.chat, roster_path));

    if (plays_dir.isEmpty()) {
        // In the game's checkout the golden plays live with the tests.
        const QString repo_plays = root.filePath(QStringLiteral("../tests/fixtures/story_plays"));
        plays_dir =
            QFileInfo(repo_plays).isDir() ? QDir::cleanPath(repo_plays) : root.filePath(QStringLiteral("plays"));
    }
    const QString base = QFileInfo(s.script_relative).completeBaseName();
    const QString script_path = root.filePath(s.script_relative);
    // The writes below pick these by position: 0 script, 1 portrait, 2 plays, 3 transcripts, and
    // for a creator 4 discovery banner and 5 creator banner. Keep the order when adding one.
    QStringList targets{script_path, root.filePath(s.portrait_relative), QDir(plays_dir).filePath(base + ".play"),
                        QDir(plays_dir).filePath(base + ".out")};
    if (s.creator)
        targets << root.filePath(s.discovery_banner_relative) << root.filePath(s.creator_banner_relative);
    // One existing file refuses the whole command, so nobody's script or picture is overwritten.
    for (const QString& target : targets)
        if (QFileInfo::exists(target))
            return refuse(QStringLiteral("%1 exists already; nothing was written").arg(target));

    QString problem;
    const auto write_text = [&](const QString& path, const QString& text) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        return platform::write_file_atomic(path, text.toUtf8(), &problem);
    };
    const auto write_image = [&](const QString& path, const QImage& image) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (image.save(path, "PNG"))
            return true;
        // QImage::save() reports only success or failure, so the message is set here; write_text()
        // gets its message from the atomic write.
        problem = QStringLiteral("cannot write the picture");
        return false;
    };
    // From here each step runs only if those before it succeeded, and `problem` then holds the
    // message of the one that failed.
    bool ok = write_text(script_path, script_text(s)) && write_image(targets[1], portrait(s.chat));
    // The pictures all take their colours from the chat's name, so the banners match the portrait.
    if (ok && s.creator)
        ok = write_image(targets[4], banner(s.chat, 720, 400)) && write_image(targets[5], banner(s.chat, 1080, 480));
    // transcripts() is evaluated only after the script was written, and it plays that very file.
    ok = ok && write_text(targets[2], plays_text(s)) && write_text(targets[3], transcripts(script_path));
    // The roster last: a row only ever names files that are there.
    ok = ok && write_text(roster_path, with_row(QString::fromUtf8(roster_bytes), roster_row(s)));
    if (!ok) {
        err << "zel-dialogue " << command << ": " << problem << '\n';
        return EXIT_USAGE;
    }

    out << "added " << s.chat << " (shown as " << s.shown << ") to " << roster_path << '\n';
    for (const QString& target : targets)
        out << "wrote " << target << '\n';
    out << "\nnext:\n"
        << "  1. write the chapter in " << script_path << '\n'
        << "  2. zel-dialogue lint " << script_path << "   (prints nothing when all is well)\n"
        << "  3. zel-dialogue play " << script_path << "   (then update the plays in " << targets[2]
        << " so that they reach every line, and their transcripts: ZEL_UPDATE_GOLDEN=1 for PlayGolden)\n"
        << "  4. add the shown name " << s.shown
        << " to content-src/localization/characters.pot (msgctxt \"characters\")\n"
        << "  5. zel-dialogue tag " << script_path << ", then scripts/update-pot.sh --merge and translate\n"
        << "  6. after adding pictures: zel-dialogue catalogue --write --asset-root " << root.path() << '\n'
        << "  7. see it in the game: zel-phone --asset-root " << root.path() << " --open-chat " << s.chat << '\n';
    if (s.creator)
        out << "  8. write the two descriptions of the row (the creator app shows them, translated)\n";
    return 0;
}

}  // namespace

// scaffold() compares this command name to tell a creator from a character, and also starts its
// messages with it.
int new_character(const QStringList& args, QTextStream& out, QTextStream& err) {
    return scaffold(QStringLiteral("new-character"), args, out, err);
}

int new_creator(const QStringList& args, QTextStream& out, QTextStream& err) {
    return scaffold(QStringLiteral("new-creator"), args, out, err);
}

}  // namespace dialogue_tool
