#pragma once

#include <QPixmap>

#include "ui/app_icon.h"

// One app on the home screen: a rounded picture with its name underneath.
class HomeAppIcon : public AppIcon {
    Q_OBJECT

public:
    HomeAppIcon(const QString& picture_asset_path, const QString& label, QWidget* parent = nullptr);

    void set_picture(const QString& picture_asset_path);
    const QString& picture_path() const { return _picture_path; }

protected:
    void paint_face(QPainter& p, const QRect& face) override;
    void changeEvent(QEvent* event) override;

private:
    void _load_picture();

    QString _picture_path;
    QPixmap _picture;
};
