#include "platform/translation_server.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTranslator>

namespace platform {
namespace {

QString normalized(const QString& code) {
    QString result = code.trimmed();
    result.replace(QLatin1Char('-'), QLatin1Char('_'));
    return result;
}

QString language_part(const QString& normalized_code) {
    return normalized_code.section(QLatin1Char('_'), 0, 0);
}

// Hands Qt's own translate() calls (standard dialogs, QObject::tr) to the
// server. Qt's context is a class name, which our catalogues do not use; the
// disambiguation is what plays the part of our context.
class ServerTranslator : public QTranslator {
public:
    ServerTranslator(const TranslationServer& server, QObject* parent) : QTranslator(parent), _server(server) {}

    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
        Q_UNUSED(context);
        Q_UNUSED(n);
        if (!source)
            return {};
        const QString key = QString::fromUtf8(source);
        const QString shown = _server.translate(key, disambiguation ? QString::fromUtf8(disambiguation) : QString());
        // A null result tells Qt to ask the next translator.
        return shown == key ? QString() : shown;
    }

    // Qt skips the change notice for a translator that says it is empty.
    bool isEmpty() const override { return false; }

private:
    const TranslationServer& _server;
};

}  // namespace

TranslationServer::TranslationServer(const QString& system_locale, QObject* parent)
    : QObject(parent), _locale(system_locale) {}

TranslationServer::~TranslationServer() {
    delete _qt_translator.data();
}

TranslationServer& TranslationServer::instance() {
    static TranslationServer server;
    return server;
}

void TranslationServer::add_translation(std::shared_ptr<const PoCatalogue> catalogue) {
    if (!catalogue || _catalogues.contains(catalogue))
        return;
    _catalogues.append(std::move(catalogue));
    rebuild_order();
}

void TranslationServer::remove_translation(const std::shared_ptr<const PoCatalogue>& catalogue) {
    if (_catalogues.removeAll(catalogue) > 0)
        rebuild_order();
}

void TranslationServer::clear() {
    _catalogues.clear();
    _answer_order.clear();
}

QStringList TranslationServer::loaded_locales() const {
    QStringList locales;
    for (const auto& catalogue : _catalogues) {
        if (!catalogue->locale().isEmpty() && !locales.contains(catalogue->locale()))
            locales.append(catalogue->locale());
    }
    return locales;
}

void TranslationServer::set_locale(const QString& locale) {
    _locale = locale;
    rebuild_order();
    notify_widgets();
    emit locale_changed(_locale);
}

void TranslationServer::notify_widgets() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (!_qt_translator) {
        // Installing sends the notice itself.
        auto* translator = new ServerTranslator(*this, app);
        _qt_translator = translator;
        QCoreApplication::installTranslator(translator);
        return;
    }
    // What Qt does on installing a translator: the application passes the
    // notice on to every top-level widget, and each widget to its children.
    QEvent notice(QEvent::LanguageChange);
    QCoreApplication::sendEvent(app, &notice);
}

void TranslationServer::rebuild_order() {
    _answer_order.clear();
    const QString wanted = normalized(_locale);
    const QString wanted_language = language_part(wanted);
    QList<const PoCatalogue*> same_language;
    QList<const PoCatalogue*> without_locale;
    for (const auto& catalogue : _catalogues) {
        const QString own = normalized(catalogue->locale());
        if (own.isEmpty())
            without_locale.append(catalogue.get());
        else if (own.compare(wanted, Qt::CaseInsensitive) == 0)
            _answer_order.append(catalogue.get());
        else if (language_part(own).compare(wanted_language, Qt::CaseInsensitive) == 0)
            same_language.append(catalogue.get());
    }
    _answer_order += same_language;
    _answer_order += without_locale;
}

QString TranslationServer::translate(const QString& key, const QString& context) const {
    for (const PoCatalogue* catalogue : _answer_order) {
        QString shown = catalogue->lookup(key, context);
        if (!shown.isNull())
            return shown;
    }
    return key;
}

TranslateFunction TranslationServer::translate_function() const {
    return [this](const QString& key, const QString& context) { return translate(key, context); };
}

QString TranslationServer::language_name(const QString& code) {
    const QString language = language_part(normalized(code));
    const QLocale::Language id = QLocale::codeToLanguage(language);
    if (language.isEmpty() || id == QLocale::AnyLanguage || id == QLocale::C)
        return code;
    return QLocale::languageToString(id);
}

QString TranslationServer::locale_name(const QString& code) {
    const QStringList parts = normalized(code).split(QLatin1Char('_'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return code;
    const QLocale::Language language = QLocale::codeToLanguage(parts.first());
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return code;
    QStringList details;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.size() == 4) {
            const QLocale::Script script = QLocale::codeToScript(part);
            if (script != QLocale::AnyScript) {
                details.append(QLocale::scriptToString(script));
                continue;
            }
        }
        const QLocale::Territory territory = QLocale::codeToTerritory(part);
        details.append(territory != QLocale::AnyTerritory ? QLocale::territoryToString(territory) : part);
    }
    QString name = QLocale::languageToString(language);
    if (!details.isEmpty())
        name += QStringLiteral(" (") + details.join(QStringLiteral(", ")) + QLatin1Char(')');
    return name;
}

QString tr_ctx(const QString& key, const QString& context) {
    return TranslationServer::instance().translate(key, context);
}

}  // namespace platform
