/*
 * Builds zip archives through libzip behind the platform's archive interface. ZipModule::create
 * opens an archive and gives the handle to a ZipWriter; add_file only registers entries, and close
 * makes libzip read the sources and write the archive. A writer destroyed without a successful
 * close throws its entries away. Reading is passed on to archive::inspect_file.
 */
#include "archive/zip_module.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/crypto.h>
#include <zip.h>

#include "archive/backup_archive.h"

namespace archive {
namespace {

namespace api = platform::archive_api;

// zip's level 6: what a player's own archiver would use; level 9 costs twice
// the time for a few per cent.
constexpr zip_uint32_t COMPRESSION_LEVEL = 6;
// The Unix mode sits in the upper 16 bits of a zip entry's external attributes: 0100000 marks a
// regular file, 0644 is rw-r--r--.
constexpr zip_uint32_t REGULAR_FILE_ATTRIBUTES = 0100644u << 16;

// For a failed open, where there is no archive handle to ask. The text belongs to the error
// object, so it is copied into a QString before zip_error_fini releases it.
QString zip_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

class ZipWriter final : public api::Writer {
public:
    // Takes over the handle: from here on only close() or the destructor may end it.
    explicit ZipWriter(zip_t* writer) : _writer(writer) {}
    ~ZipWriter() override {
        if (_writer)
            zip_discard(_writer);
    }

    bool add_file(const QString& entry_name, const QString& file_path) override {
        const QFileInfo info(file_path);
        // libzip reads the file's contents during zip_close, so the file must stay in place until
        // close() has returned. The length is fixed here.
        zip_source_t* source = info.isFile() ? zip_source_file(_writer, QFile::encodeName(file_path).constData(), 0,
                                                               static_cast<zip_int64_t>(info.size()))
                                             : zip_source_buffer(_writer, nullptr, 0, 0);
        if (!source)
            return false;
        // With ZIP_FL_OVERWRITE a second entry of the same name replaces the first instead of
        // failing.
        const zip_int64_t index =
            zip_file_add(_writer, entry_name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // libzip owns the source only once zip_file_add has succeeded; after a failure it is
            // still ours to free.
            zip_source_free(source);
            return false;
        }
        const auto at = static_cast<zip_uint64_t>(index);
        zip_set_file_compression(_writer, at, ZIP_CM_DEFLATE, COMPRESSION_LEVEL);
        zip_file_set_external_attributes(_writer, at, 0, ZIP_OPSYS_UNIX, REGULAR_FILE_ATTRIBUTES);
        return true;
    }

    bool close() override {
        if (zip_close(_writer) != 0) {
            // A failed zip_close leaves the handle open, so its error can still be read and the
            // destructor still has to discard it.
            _error = QString::fromUtf8(zip_strerror(_writer));
            return false;
        }
        // A successful zip_close has freed the handle. Clearing the pointer keeps the destructor
        // and error() from using it.
        _writer = nullptr;
        return true;
    }

    QString error() const override { return _writer ? QString::fromUtf8(zip_strerror(_writer)) : _error; }

private:
    zip_t* _writer;
    QString _error;
};

class ZipModule final : public api::Module {
public:
    std::unique_ptr<api::Writer> create(const QString& path, QString* error) override {
        int code = 0;
        // ZIP_TRUNCATE ignores what an existing file holds, so the archive starts empty either
        // way.
        zip_t* writer = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (!writer) {
            if (error)
                *error = zip_error_text(code);
            return nullptr;
        }
        return std::make_unique<ZipWriter>(writer);
    }

    api::Report inspect_file(const QString& path, const api::Limits& limits, const api::Sink* sink) override {
        // The namespace is spelled out because the plain name would find this method.
        return archive::inspect_file(path, limits, sink);
    }

    // libzip draws its temporary file names from OpenSSL, which keeps state
    // for the calling thread until that thread ends.
    void release_thread_state() override { OPENSSL_thread_stop(); }
};

}  // namespace

api::Module& zip_module() {
    static ZipModule module;
    return module;
}

}  // namespace archive
