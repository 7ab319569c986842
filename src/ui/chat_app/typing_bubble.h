#pragma once

#include <QMetaObject>
#include <QWidget>

class QLabel;

// The character's "typing..." bubble: three dots that pulse one after the
// other while the next line is on its way, with the speaker's name above in
// group chats. It animates on the frame clock only while it is shown (and not
// at all with reduced motion), so a waiting chat costs nothing when hidden.
class TypingBubble : public QWidget {
    Q_OBJECT

public:
    static constexpr double PULSE_SECONDS = 1.2;

    explicit TypingBubble(QWidget* parent = nullptr);

    // Shows the bubble; `speaker` is the name shown above it (empty: none).
    void show_typing(const QString& speaker = QString());

    // 0..1, how far each dot is raised and lit at this moment.
    double dot_level(int dot) const;
    double phase() const { return _phase; }
    bool animating() const { return static_cast<bool>(_frames); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _retranslate();
    QRectF _bubble_rect() const;

    QLabel* _name;
    QString _speaker;
    double _phase = 0;
    QMetaObject::Connection _frames;
};
