/*
 * Collects media paths from one dialogue source twice, once with a regular expression over the raw
 * text and once from the parsed line nodes, and requires both ways to give the same set.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include "dialogue/dialogue.h"

using namespace dialogue;

// The build counts unlockable media by reading script sources line by line
// with this expression; whatever the language adds (tags, indentation,
// comments) must leave that count right.
TEST(DialogueMediaScan, TheBuildsLineScanFindsExactlyTheUnlockingMediaLines) {
    const QString source = QStringLiteral(
        "Rachel: img: \"asset://assets/images/a.jpg\" [key=rachel_pic] [id=pic]\n"
        "Rachel: audio: asset://assets/audio/b.mp3\n"
        "  # Rachel: img: \"asset://assets/images/commented.jpg\"\n"
        "Rachel: pick\n"
        "- Player: Show me\n"
        "    Rachel: video: 'asset://assets/video/c.ogv' [block-until=amber.seen]\n"
        "- Player: No\n"
        "    Rachel: img-no-unlock: \"asset://assets/images/not_counted.jpg\"\n"
        "    Rachel: img-pixelated: \"asset://assets/images/not_counted2.jpg\"\n"
        "if read(\"x\"):\n"
        "    Rachel: img: \"asset://assets/images/d.jpg\"\n"
        "Rachel: done\n");
    // The lookahead skips lines whose first visible character is #. The colon must directly follow
    // img, audio or video, so "img-no-unlock:" and "img-pixelated:" do not match, and the path
    // ends at a quote or blank, which keeps tags such as [key=rachel_pic] out of it.
    static const QRegularExpression scan(
        QStringLiteral("(?m)^(?![\\s]*#).*(img|audio|video):\\s*[\"\\']?([^\"\\'\\s]+)[\"\\']?"));
    QSet<QString> scanned;
    for (auto it = scan.globalMatch(source); it.hasNext();)
        scanned.insert(it.next().captured(2).trimmed());

    const ScriptPtr script = parse_script(source, "scan.dialogue");
    ASSERT_FALSE(script->has_errors()) << script->diagnostics().first().to_string().toStdString();
    QSet<QString> unlocking;
    for (const Node& n : script->nodes()) {
        if (n.kind != Node::Kind::Line)
            continue;
        const QString text = n.text;
        const QString lower = text.toLower();
        if (!(lower.startsWith("img:") || lower.startsWith("audio:") || lower.startsWith("video:")))
            continue;
        QString path = text.mid(text.indexOf(u':') + 1).trimmed();
        // Quotes come off only as a matching pair; the size check keeps a lone quote from counting
        // as both ends.
        if (path.size() > 1 && (path.front() == u'"' || path.front() == u'\'') && path.back() == path.front())
            path = path.mid(1, path.size() - 2);
        unlocking.insert(path);
    }
    // The four are a.jpg, b.mp3, c.ogv and d.jpg. Without this count, two empty sets would pass as
    // equal.
    EXPECT_EQ(unlocking.size(), 4);
    EXPECT_EQ(scanned, unlocking);
}
