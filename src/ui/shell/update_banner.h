#pragma once

#include <QWidget>

#include "core/update_check_settings.h"
#include "ui/shell/scaled_styles.h"

class QLabel;
class QPushButton;
class UpdateCheck;

// The home screen's update notice: hidden until the update check finds a newer
// version or the override document turns it on, then a card with the news and
// a button that opens the download link in the browser. The check runs once
// the banner's screen is up; a banner is never hidden again while it lives.
class UpdateBanner : public QWidget {
    Q_OBJECT

public:
    // The settings of this run (packaged file, --update-hosts, --update-channel)
    // unless a test hands in its own.
    explicit UpdateBanner(QWidget* parent = nullptr);
    UpdateBanner(UpdateSettings settings, const QString& own_version, QWidget* parent = nullptr);
    ~UpdateBanner() override;

    UpdateCheck& check() { return *_check; }
    QString text() const;

signals:
    void update_check_finished();
    void update_check_failed();

protected:
    void changeEvent(QEvent* event) override;

private:
    void _on_link_button_pressed();

    void _show_state();

    UpdateCheck* _check;
    QLabel* _label;
    QPushButton* _link_button;
    ScaledStyles _sizes;
};
