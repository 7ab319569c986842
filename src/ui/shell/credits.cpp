/*
 * Shows a scrolling credits page assembled from packaged text. For the current locale,
 * template_path picks the HTML and packaged_lists the names, and fill_template merges them into
 * one string. That string is kept inside a callback of _sizes, so a style change lays the same
 * page out again without reading the files. Links are passed to open_web_link, and the return
 * button goes to the main game scene through the navigator.
 */
#include "ui/shell/credits.h"

#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "core/services.h"
#include "core/version.h"
#include "platform/paths.h"
#include "platform/translation_server.h"
#include "ui/scene_paths.h"
#include "ui/shell/open_link.h"
#include "ui/shell/phone_background_image.h"
#include "ui/phone_status_bar.h"
#include "ui/kinetic_scroll.h"
#include "ui/theme.h"

namespace {

// A file that can't be opened reads as an empty string, so a missing list leaves a gap in the page
// instead of stopping it.
QString read_asset_text(const QString& asset_path) {
    QFile file(platform::paths::resolve_asset(asset_path));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

}  // namespace

// Repeatedly copies the text up to the nearest placeholder, then its list. With {x} standing for
// "{y}" and {y} for "2", "A {x} B {y}" first yields "A {y}" and the search resumes at 5, behind
// {x}; the result is "A {y} B 2". Keys must not be empty: an empty one is found at `from` itself,
// which would then never advance.
QString Credits::fill_template(const QString& text, const QMap<QString, QString>& lists) {
    // One pass, so a list that happens to contain a placeholder's text is
    // shown as it is rather than filled in again.
    QString filled;
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype best = -1;
        QString best_key;
        for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
            const qsizetype at = text.indexOf(it.key(), from);
            // The strict comparison keeps the first key in map order when two match at the same
            // place.
            if (at >= 0 && (best < 0 || at < best)) {
                best = at;
                best_key = it.key();
            }
        }
        if (best < 0)
            break;
        filled += QStringView(text).mid(from, best - from);
        filled += lists.value(best_key);
        from = best + best_key.size();
    }
    // Adds what follows the last placeholder, or the whole text if there was none.
    filled += QStringView(text).mid(from);
    return filled;
}

// Tries the full locale before the bare language, so "pt_BR" looks for a "_pt_BR" file and then a
// "_pt" one. The result is still an asset path, which the reader has to resolve.
QString Credits::localized_path(const QString& asset_path, const QString& locale) {
    QStringList candidates{locale};
    const qsizetype underscore = locale.indexOf(QLatin1Char('_'));
    if (underscore > 0)
        candidates.append(locale.left(underscore));
    const qsizetype dot = asset_path.lastIndexOf(QLatin1Char('.'));
    for (const QString& candidate : candidates) {
        // An empty locale, the default of packaged_lists, and Qt's neutral "C" locale name no
        // language, so they end up with the unsuffixed file.
        if (candidate.isEmpty() || candidate == QLatin1String("C"))
            continue;
        QString path = asset_path;
        // Without a dot in the path the suffix goes at the very end.
        path.insert(dot < 0 ? path.size() : dot, QLatin1Char('_') + candidate);
        if (QFile::exists(platform::paths::resolve_asset(path)))
            return path;
    }
    return asset_path;
}

QString Credits::template_path(const QString& locale) {
    return localized_path(TEMPLATE_PATH, locale);
}

QMap<QString, QString> Credits::packaged_lists(const QString& locale) {
    QMap<QString, QString> lists;
    for (const char* name : {"supporters_list", "va_list", "animator_list", "translators_list"}) {
        const QString key = QLatin1String(name);
        QString list = read_asset_text(
            localized_path(QStringLiteral("asset://assets/credits/") + key + QStringLiteral(".txt"), locale));
        // Only line breaks at the end are dropped, so "Ann\nBob\n\n" becomes "Ann\nBob" and the
        // template decides the space after a list.
        while (list.endsWith(QLatin1Char('\n')))
            list.chop(1);
        lists.insert(QLatin1Char('{') + key + QLatin1Char('}'), list);
    }
    return lists;
}

Credits::Credits(Services& services, QWidget* parent) : platform::Screen(parent), _services(services) {
    setObjectName(QStringLiteral("Credits"));
    _background = new phone_background_image(_services, this, phone_background_image::DEFAULT_PICTURE, 0.35);
    _content = new QWidget(this);
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PhoneStatusBar(_content));

    auto* header = new QHBoxLayout;
    _sizes.on_scale([header] {
        using ui::theme::px;
        header->setContentsMargins(px(12), px(6), px(12), px(6));
    });
    auto* back = new QPushButton(QStringLiteral("\u2039 ") + platform::tr_ctx("Back", "credits"), _content);
    back->setObjectName(QStringLiteral("ReturnButton"));
    back->setFlat(true);
    back->setCursor(Qt::PointingHandCursor);
    _sizes.set(back, QStringLiteral("QPushButton { color: white; font-size: 17px; border: none; padding: 6px; }"));
    connect(back, &QPushButton::clicked, this, &Credits::_on_return_pressed);
    header->addWidget(back);
    header->addStretch(1);
    // Players asking for help are told to look here; the lock screen shows it only to developers.
    auto* version = new QLabel(Version::VERSION, _content);
    version->setObjectName(QStringLiteral("VersionLabel"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _sizes.set(version, QStringLiteral("color: rgba(255,255,255,0.55); font-size: 12px;"));
    header->addWidget(version, 0, Qt::AlignVCenter);
    column->addLayout(header);

    _text = new QTextBrowser(_content);
    _text->setObjectName(QStringLiteral("CreditsText"));
    // Stops the browser from loading a clicked link as its own next page; anchorClicked is still
    // emitted and handled below.
    _text->setOpenLinks(false);
    _text->setFrameShape(QFrame::NoFrame);
    _sizes.set(_text, QStringLiteral("QTextBrowser { background: transparent; color: white; padding: 8px 22px; }"));
    // The viewport is a widget of its own, and filling it would hide the wallpaper behind the
    // text.
    _text->viewport()->setAutoFillBackground(false);
    const QString locale = platform::TranslationServer::instance().locale();
    // The merged HTML is moved into the callback once, in the language current when the screen is
    // built.
    _sizes.on_scale([this, html = fill_template(read_asset_text(template_path(locale)), packaged_lists(locale))] {
        // The document takes its default style when the text is set, so both go again.
        _text->document()->setDefaultStyleSheet(
            ui::theme::scale_sizes(QStringLiteral("a { color: #9ecbff; } h1 { font-size: 26px; margin-bottom: 4px; }"
                                                  " h2 { font-size: 18px; margin-top: 22px; margin-bottom: 4px; }"
                                                  " p { margin-top: 0px; line-height: 130%; }"),
                                   ui::theme::scale()));
        _text->setHtml(html);
    });
    connect(_text, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { _on_credits_meta_clicked(url.toString()); });
    ui::kinetic_scroll::enable(_text);
    column->addWidget(_text, 1);
}

// Gives the page as displayed, with the lists filled in and the markup removed.
QString Credits::text() const {
    return _text->toPlainText();
}

void Credits::_on_credits_meta_clicked(const QString& meta) {
    ui::open_link::open_web_link(meta);
}

void Credits::_on_return_pressed() {
    _services.navigator().open(ui::scene_paths::MAIN_GAME);
}

// The picture and the content both cover the full screen and are in no layout, so each resize has
// to set their geometry.
void Credits::resizeEvent(QResizeEvent* event) {
    platform::Screen::resizeEvent(event);
    _background->setGeometry(rect());
    _content->setGeometry(rect());
}

void Credits::changeEvent(QEvent* event) {
    // Runs the registered sizes again, including the callback that sets the page's style sheet and
    // HTML.
    if (event->type() == QEvent::StyleChange)
        _sizes.reapply();
    platform::Screen::changeEvent(event);
}
