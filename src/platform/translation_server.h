#pragma once

#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "platform/po_catalogue.h"

class QTranslator;

namespace platform {

// What the dialogue runtime and other Qt-Core-only code take to translate a
// text: (key, context) -> shown text.
using TranslateFunction = std::function<QString(const QString& key, const QString& context)>;

// The catalogues the game has loaded and the locale it shows. One instance
// serves the process (`instance()`); tests may make their own.
//
// Which catalogue answers: those whose own locale is the current locale,
// then those of the same language ("pt" for "pt_BR" and the other way round),
// then those that name no locale at all, each group in the order the catalogues
// were added. So a player's catalogue added before the packaged one of the same
// locale wins. A text no catalogue answers is shown as its key.
class TranslationServer : public QObject {
    Q_OBJECT

public:
    // `system_locale` is the locale used before any is set.
    explicit TranslationServer(const QString& system_locale = QLocale::system().name(), QObject* parent = nullptr);
    ~TranslationServer() override;

    static TranslationServer& instance();

    void add_translation(std::shared_ptr<const PoCatalogue> catalogue);
    void remove_translation(const std::shared_ptr<const PoCatalogue>& catalogue);
    // Removes every catalogue.
    void clear();
    const QList<std::shared_ptr<const PoCatalogue>>& translations() const { return _catalogues; }
    // The own locales of the loaded catalogues, each once, in the order added;
    // catalogues without a locale are left out.
    QStringList loaded_locales() const;

    const QString& locale() const { return _locale; }
    // Sets the locale and tells every widget, even when the locale stays the
    // same: the catalogues may have been reloaded, and screens rebuild their
    // texts on the notice. Widgets get QEvent::LanguageChange (delivered by the
    // event loop), then locale_changed is emitted.
    void set_locale(const QString& locale);

    QString translate(const QString& key, const QString& context = {}) const;
    // `translate` of this server as a function, for code that cannot see it.
    TranslateFunction translate_function() const;

    // English display names from Qt's locale data: "Portuguese (Brazil)" for
    // pt_BR, "German" for de. A code Qt does not know comes back unchanged.
    static QString locale_name(const QString& code);
    // The language of a code alone: "Portuguese" for pt_BR.
    static QString language_name(const QString& code);

signals:
    void locale_changed(const QString& locale);

private:
    void rebuild_order();
    void notify_widgets();

    QString _locale;
    QList<std::shared_ptr<const PoCatalogue>> _catalogues;
    QList<const PoCatalogue*> _answer_order;
    // Lets Qt's own tr() lookups reach the catalogues and makes the application
    // deliver LanguageChange to every widget once it is installed.
    QPointer<QTranslator> _qt_translator;
};

// The short form UI code writes for a shown text. It is the keyword for
// extracting keys from C++ sources:
//   xgettext --keyword=tr_ctx:1,1t --keyword=tr_ctx:1,2c,2t ...
// (one argument: the key; two: the key and its context). Pass plain string
// literals: xgettext does not look inside QStringLiteral.
QString tr_ctx(const QString& key, const QString& context = {});

}  // namespace platform
