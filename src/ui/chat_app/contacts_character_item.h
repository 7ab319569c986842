#pragma once

#include <QJsonObject>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <optional>

#include "core/chat_app/chat_activity.h"

class QLabel;

// One row of the contacts screen: a character's round profile picture and
// shown name. It counts as tapped when the pointer comes up where it went
// down, so dragging the list to scroll opens nothing.
class contacts_character_item : public QWidget {
    Q_OBJECT

public:
    static constexpr int HEIGHT = 76;
    static constexpr int PICTURE_SIZE = 54;
    // How far a release may lie from its press and still be a tap.
    static constexpr int TAP_SLOP = 10;

    explicit contacts_character_item(QWidget* parent = nullptr);

    void initialize(const QJsonObject& character_dict);
    // The last message under the name and a badge when something is new.
    void set_summary(const core::chat_activity::Summary& summary);

    bool has_badge() const { return _summary.has_new; }
    QString preview_text() const;

    const QJsonObject& character() const { return _character; }
    QString display_name() const;
    bool has_picture() const { return !_picture.isNull(); }

    QSize sizeHint() const override;

signals:
    void pressed(const QJsonObject& character);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _retranslate();
    void _load_picture();
    void _place_labels();
    QRect _picture_rect() const;

    QJsonObject _character;
    std::optional<QPoint> _press_position;
    // Only for the highlight: a button is down on the row now.
    bool _held = false;
    QPixmap _picture;
    // The ring shows for focus that came from the keyboard, not from a tap.
    bool _keyboard_focus = false;
    QLabel* _name;
    QLabel* _preview;
    core::chat_activity::Summary _summary;
};
