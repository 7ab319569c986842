#pragma once

#include <QPushButton>

class QLabel;

// A button whose caption wraps inside it rather than widening whatever holds
// it: replies a sentence long, menu entries in longer languages. Its sizes are
// the 540 x 960 layout's and follow the theme's scale.
class WrappingButton : public QPushButton {
    Q_OBJECT

public:
    struct Metrics {
        int padding_x;
        int padding_y;
        // Tall enough for a finger, however short the caption.
        int min_height;
        int min_width;
        // The width it asks for; 0 asks for its caption's.
        int preferred_width = 0;
    };

    explicit WrappingButton(const Metrics& metrics, QWidget* parent = nullptr);

    void set_caption(const QString& caption);
    QString caption() const;
    // The key that presses the button on a keyboard, in a small cap at its
    // left; the caption keeps its middle.
    void set_key_hint(const QString& key);
    QLabel* key_hint() const { return _key; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int _side() const;
    void _apply_metrics();
    void _place_key();

    Metrics _metrics;
    QLabel* _caption;
    QLabel* _key = nullptr;
};
