#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// A creator's wide banner with the round profile picture overlapping its
// lower edge, as subscription sites show their creators: on the preview cards
// of the app's home and at the top of a profile.
class RosedropBanner : public QWidget {
    Q_OBJECT
public:
    explicit RosedropBanner(QWidget* parent = nullptr);

    // Width over height of the banner area.
    double banner_aspect = 3.0;
    // The profile picture's diameter in logical pixels of the 540-wide layout.
    int avatar_size = 96;
    // Rounds the banner's top corners (cards); a profile's banner is square.
    int corner_radius = 0;
    // The theme colour that rings the picture: whatever lies under the banner.
    QString ring_color = QStringLiteral("background");

    // Empty or unloadable paths keep the default look (a gradient, initials).
    void set_banner(const QString& asset_path);
    void set_picture(const QString& asset_path);
    void set_initial(const QString& name);
    const QString& banner_path() const { return _banner_path; }
    const QString& picture_path() const { return _picture_path; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect _banner_rect() const;
    QString _banner_path;
    QString _picture_path;
    QString _initial;
    QImage _banner;
    QImage _picture;
};
