/*
 * Turns the unlocked records into sections and into one flat list in the same order. Stepping and
 * position look a record up by its path in such a list, so they follow the order on the screen.
 * The functions keep no state between calls.
 */
#include "core/gallery/gallery_sections.h"

namespace core::gallery_sections {

int unlockable_for(const QString& character, const PerCharacter& per_char) {
    for (const auto& [name, count] : per_char)
        if (name == character)
            return count;
    return -1;
}

Layout build(const QList<std::pair<QString, Records>>& by_character, const QStringList& roster,
             const PerCharacter& per_char) {
    Layout layout;
    QStringList left = roster;
    for (const auto& [character, records] : by_character) {
        // Skipped before the roster is touched, so this character can still get an empty section
        // below.
        if (records.isEmpty())
            continue;
        // Takes out every occurrence, so a character with media does not appear a second time as
        // an empty section.
        left.removeAll(character);
        layout.sections.append({character, records, static_cast<int>(records.size())});
        layout.current_image_list += records;
    }
    layout.unlocked_count = static_cast<int>(layout.current_image_list.size());
    layout.empty = layout.unlocked_count == 0;
    // With nothing unlocked the layout ends here, and characters who could still unlock something
    // get no section either.
    if (layout.empty) {
        layout.sections.clear();
        return layout;
    }
    for (const QString& character : left) {
        // Covers both a count of 0 and the -1 of a character the catalogue does not have.
        if (unlockable_for(character, per_char) <= 0)
            continue;
        layout.sections.append({character, {}, 0});
    }
    return layout;
}

QString section_title(const QString& shown_name, int unlocked, int unlockable) {
    return QStringLiteral("{char_name} {unlocked}/{unlockable}")
        .replace(QStringLiteral("{char_name}"), shown_name)
        .replace(QStringLiteral("{unlocked}"), QString::number(unlocked))
        .replace(QStringLiteral("{unlockable}"), QString::number(unlockable));
}

ViewerMode viewer_mode_for(const QString& path) {
    if (path.endsWith(QStringLiteral(".jpg")))
        return ViewerMode::IMAGE;
    if (path.endsWith(QStringLiteral(".ogv")))
        return ViewerMode::VIDEO;
    if (path.endsWith(QStringLiteral(".mp3")) || path.endsWith(QStringLiteral(".ogg")))
        return ViewerMode::AUDIO;
    return ViewerMode::NONE;
}

QString step(const Records& list, const QString& shown, bool next) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].value(QStringLiteral("filepath")).toString() != shown)
            continue;
        // In a list of three, next from the last gives min(3, 2) = 2 and previous from the first
        // gives max(-1, 0) = 0, so both ends stay put.
        const qsizetype to = next ? std::min(i + 1, list.size() - 1) : std::max<qsizetype>(i - 1, 0);
        return list[to].value(QStringLiteral("filepath")).toString();
    }
    return shown;
}

int position_of(const Records& list, const QString& shown) {
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].value(QStringLiteral("filepath")).toString() == shown)
            return static_cast<int>(i + 1);
    return 0;
}

int media_type_of(const QJsonObject& record) {
    const QJsonValue type = record.value(QStringLiteral("type"));
    // The 0 is GalleryMediaType::IMAGE, and it also stands for a type that is not a number.
    if (!type.isDouble())
        return 0;
    return static_cast<int>(type.toDouble());
}

}  // namespace core::gallery_sections
