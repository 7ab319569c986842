#pragma once

#include <QJsonObject>
#include <QList>
#include <QPushButton>
#include <QWidget>

#include <functional>

class GalleryItem;
class ImageGrid;
class QLabel;
class Services;

// One character's part of the gallery: a header with the character's name,
// the counts of unlocked against unlockable media and a fold chevron, and the
// grid of tiles. A section without media stays folded.
class gallery_character_images : public QWidget {
    Q_OBJECT

public:
    static inline const QString ICON_UNFOLDED = QStringLiteral("asset://assets/sprites/gallery_unfolded.png");
    static inline const QString ICON_FOLDED = QStringLiteral("asset://assets/sprites/gallery_folded.png");

    using TileHandler = std::function<void(GalleryItem*)>;

    explicit gallery_character_images(Services& services, QWidget* parent = nullptr);

    // `records` is not empty; every tile reports its taps and long presses to
    // the two handlers.
    void load_images(const QList<QJsonObject>& records, const TileHandler& on_tap, const TileHandler& on_long_press);
    void load_empty_section(const QString& character, int unlocked);
    void update_section_title();

    QString character_name = QStringLiteral("none");
    int unlocked_count = -1;

    // The header's whole text, "{char_name} {unlocked}/{unlockable}".
    const QString& title() const { return _title; }
    bool folded() const;
    // The picture the header's chevron shows.
    const QString& fold_icon() const { return _fold_icon; }
    QPushButton* header() const { return _header; }
    ImageGrid* grid() const { return _grid; }
    QList<GalleryItem*> tiles() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void _on_header_pressed();

    Services& _services;
    QPushButton* _header;
    QLabel* _name;
    QLabel* _counts;
    QLabel* _chevron;
    ImageGrid* _grid;
    QString _title;
    QString _fold_icon;
};
