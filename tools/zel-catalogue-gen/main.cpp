// Build step: regenerates the unlockable-media catalogue and the version unit
// before the game is compiled. Run by the build, not by people.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "core/chat_app/chat_app_constants.h"
#include "core/gallery/unlockable_images_counter.h"
#include "core/gallery/unlockable_media.h"
#include "core/version_config.h"
#include "platform/atomic_file.h"
#include "platform/log.h"

// Exits with 2 for bad arguments and 1 when an output could not be written. The arguments are all
// checked before the first output, so a wrong call leaves the build tree as it was.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zel-catalogue-gen"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes the unlockable-media catalogue and the version unit into the build tree."));
    parser.addHelpOption();
    const QCommandLineOption asset_root({QStringLiteral("asset-root")},
                                        QStringLiteral("Content directory holding assets/dialogue/."),
                                        QStringLiteral("dir"));
    const QCommandLineOption source_dir({QStringLiteral("source-dir")},
                                        QStringLiteral("Checkout whose revision names the version."),
                                        QStringLiteral("dir"));
    // The one option with a default, which is why the check for required options below leaves it
    // out.
    const QCommandLineOption base_count({QStringLiteral("base-count")},
                                        QStringLiteral("Commit count of patch number 0."), QStringLiteral("n"),
                                        QString::number(version_config::DEFAULT_BASE_COUNT));
    const QCommandLineOption catalogue_out({QStringLiteral("catalogue-out")},
                                           QStringLiteral("File to write the catalogue unit to."),
                                           QStringLiteral("file"));
    const QCommandLineOption version_out({QStringLiteral("version-out")},
                                         QStringLiteral("File to write the version unit to."), QStringLiteral("file"));
    parser.addOptions({asset_root, source_dir, base_count, catalogue_out, version_out});
    parser.process(app);

    // isSet tells whether an option was given, not whether its value makes sense, so an empty
    // directory or file name still gets past this loop.
    for (const QCommandLineOption* required : {&asset_root, &source_dir, &catalogue_out, &version_out}) {
        if (!parser.isSet(*required)) {
            platform::log::write(platform::log::Stream::Err, QStringLiteral("zel-catalogue-gen: --") +
                                                                 required->names().constFirst() +
                                                                 QStringLiteral(" is required"));
            return 2;
        }
    }
    // toInt gives 0 for text it cannot read, so the flag is what tells "--base-count 0" from
    // "--base-count abc". A negative number counts as whole and is accepted.
    bool base_ok = false;
    const int base = parser.value(base_count).toInt(&base_ok);
    if (!base_ok) {
        platform::log::write(platform::log::Stream::Err,
                             QStringLiteral("zel-catalogue-gen: --base-count must be a whole number"));
        return 2;
    }

    const version_config::Revision revision = version_config::read_revision(parser.value(source_dir));
    // The roster is read from the same content directory as the scripts, so the names given to the
    // counter belong to the content being built.
    UnlockableImagesCounter counter(
        parser.value(asset_root),
        core::roster::names(ChatAppConstants::roster_file(parser.value(asset_root)).characters),
        parser.value(catalogue_out));
    // The counter goes into the version here and is asked about its last write at the very end, so
    // it has to live through the whole run.
    const QString version = version_config::get_version(revision, base, counter);
    // The commit count is optional, and nothing is said when there is none. With a base of 100, a
    // count of 90 warns and the build goes on; a count of 100 does not warn.
    if (revision.commit_count && *revision.commit_count < base)
        platform::log::warning_to_stdout(QStringLiteral("commit count %1 is below the version base %2; patch number 0")
                                             .arg(*revision.commit_count)
                                             .arg(base));

    QString error;
    // A failure here ends the run before the packaged catalogue is looked at.
    if (!version_config::write_version_unit(parser.value(version_out), version, &error)) {
        platform::log::write(platform::log::Stream::Err,
                             QStringLiteral("Failed to save version as script. Error: ") + error);
        return 1;
    }
    // The packaged content's own catalogue, which the game reads at start:
    // rewritten only when the scripts changed it, so a build leaves a clean
    // checkout clean.
    const QString content_catalogue =
        QDir(parser.value(asset_root)).filePath(QLatin1String(core::unlockable_media::RELATIVE_PATH));
    const QByteArray text = core::unlockable_media::scan_text(parser.value(asset_root));
    QFile current(content_catalogue);
    // A file that cannot be opened, such as one not made yet, counts as changed and is written.
    // The comparison is byte for byte, so a difference in line endings alone also leads to a
    // rewrite.
    if (!current.open(QIODevice::ReadOnly) || current.readAll() != text) {
        // Lets go of the file before it is replaced, since Windows can refuse to replace a file
        // that is still open.
        current.close();
        if (!platform::write_file_atomic(content_catalogue, text, &error)) {
            platform::log::write(platform::log::Stream::Err, QStringLiteral("zel-catalogue-gen: cannot write ") +
                                                                 content_catalogue + QStringLiteral(": ") + error);
            return 1;
        }
        platform::log::info(QStringLiteral("wrote ") + content_catalogue);
    }
    // A failed write by the counter is reported this late so that the version unit and the
    // packaged catalogue are still brought up to date.
    return counter.last_write_failed() ? 1 : 0;
}
