#pragma once

#include <QMap>
#include <QString>

#include "platform/screen.h"
#include "ui/shell/scaled_styles.h"

class QTextBrowser;
class Services;

// Who made the game. The text is a rich-text template from the packaged
// content with four placeholders for the lists of supporters, voice actors,
// animators and translators, each a plain text file of its own.
class Credits : public platform::Screen {
    Q_OBJECT

public:
    static inline const QString TEMPLATE_PATH = QStringLiteral("asset://assets/credits/credits.html");

    // The placeholder ("{va_list}") to the text put in its place.
    // The credits text written for `locale` ("credits_fr_CA.html", then
    // "credits_fr.html" next to the template), the template itself when the
    // language has none.
    static QString template_path(const QString& locale);
    // `asset_path` with the locale put before its extension, as for the
    // template ("va_list_pt_BR.txt", then "va_list_pt.txt"), or `asset_path`
    // itself when no such file is packaged.
    static QString localized_path(const QString& asset_path, const QString& locale);
    static QString fill_template(const QString& text, const QMap<QString, QString>& lists);
    // The four lists from the packaged content, each in the locale's own
    // version where one is packaged; a missing file gives an empty list.
    static QMap<QString, QString> packaged_lists(const QString& locale = {});

    explicit Credits(Services& services, QWidget* parent = nullptr);

    QString text() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _on_credits_meta_clicked(const QString& meta);
    void _on_return_pressed();

    Services& _services;
    QWidget* _background;
    QWidget* _content;
    QTextBrowser* _text;
    ScaledStyles _sizes;
};
