#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

#include "core/save/file_steps.h"

namespace backup_test {

// The file-system steps of a restore or a backup, counted: the `target`-th
// change fails as a full disk would, or stops the work dead there as a kill
// would (by throwing Killed, which nothing in the save code catches; only
// file descriptors close on the way out, as the system closes a killed
// process's). Reads are never counted. Syncs are counted but skipped unless
// `real_sync`: a kill in a test leaves the page cache as it is anyway, and
// hundreds of restores on a disk would otherwise wait on it.
class ScriptedSteps : public core::save::FileSteps {
public:
    enum class Mode { Fail, Kill };
    struct Killed {};

    explicit ScriptedSteps(int target = 0, Mode mode = Mode::Fail) : target(target), mode(mode) {}

    int target;
    Mode mode;
    // Or: the first change whose trace line contains this text.
    QString target_text;
    bool real_sync = false;
    int count = 0;
    // One line per change, such as "rename /r/.restore-previous -> /r/.restore-trash".
    QStringList trace;

    bool make_dir(const QString& path) override { return step("mkdir " + path) && FileSteps::make_dir(path); }
    std::unique_ptr<Output> create(const QString& path) override {
        if (!step("create " + path))
            return nullptr;
        std::unique_ptr<Output> real = real_sync ? FileSteps::create(path) : Unsynced::open(path);
        if (!real)
            return nullptr;
        return std::make_unique<Counted>(*this, std::move(real), path);
    }
    bool rename(const QString& from, const QString& to) override {
        return step("rename " + from + " -> " + to) && FileSteps::rename(from, to);
    }
    bool remove_file(const QString& path) override { return step("unlink " + path) && FileSteps::remove_file(path); }
    bool remove_dir(const QString& path) override { return step("rmdir " + path) && FileSteps::remove_dir(path); }
    bool sync(const QString& path) override { return step("sync " + path) && (!real_sync || FileSteps::sync(path)); }

private:
    class Unsynced : public Output {
    public:
        static std::unique_ptr<Output> open(const QString& path) {
            auto output = std::make_unique<Unsynced>(path);
            if (!output->_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
                return nullptr;
            return output;
        }
        explicit Unsynced(const QString& path) : _file(path) {}
        bool write(const char* data, qint64 size) override { return _file.write(data, size) == size; }
        bool finish() override {
            _file.close();
            return _file.error() == QFileDevice::NoError;
        }

    private:
        QFile _file;
    };

    class Counted : public Output {
    public:
        Counted(ScriptedSteps& steps, std::unique_ptr<Output> real, const QString& path)
            : _steps(steps), _real(std::move(real)), _path(path) {}
        bool write(const char* data, qint64 size) override {
            return _steps.step("write " + _path) && _real->write(data, size);
        }
        bool finish() override { return _steps.step("finish " + _path) && _real->finish(); }

    private:
        ScriptedSteps& _steps;
        std::unique_ptr<Output> _real;
        QString _path;
    };

    bool step(const QString& what) {
        trace.append(what);
        ++count;
        const bool hit = count == target || (!target_text.isEmpty() && what.contains(target_text));
        if (!hit)
            return true;
        target_text.clear();
        if (mode == Mode::Kill)
            throw Killed{};
        return false;
    }
};

}  // namespace backup_test
