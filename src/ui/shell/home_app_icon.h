#pragma once

#include <QAbstractButton>
#include <QPixmap>

// One app on the home screen: a rounded picture with its name underneath.
class home_app_icon : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int ICON_SIZE = 72;

    home_app_icon(const QString& picture_asset_path, const QString& label, QWidget* parent = nullptr);

    void set_picture(const QString& picture_asset_path);
    const QString& picture_path() const { return _picture_path; }
    // A red count at the icon's corner, as phones show unread messages; 0
    // shows none.
    void set_badge(int count);
    int badge() const { return _badge; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void _load_picture();

    QString _picture_path;
    QPixmap _picture;
    // The ring shows for focus that came from the keyboard, not from a tap.
    bool _keyboard_focus = false;
    int _badge = 0;
};
