#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One logging module for the whole game. Every line goes to the stream it
// belongs to and, once a log file is open, to logs/zel-phone.log under the user
// data root as well, which is what the log export archives.
namespace platform::log {

enum class Stream { Out, Err };

// How serious a line is. The level decides the words a line starts with and,
// unless the caller says otherwise, the stream it goes to: players' bug
// reports and the tests read both, so neither may drift.
enum class Level { Info, Warning, Error, Dev };

// "INFO: ", "WARNING: ", "ERROR: " or "DEV: ".
QLatin1StringView prefix(Level level);
// Info and Dev go to standard output, Warning and Error to standard error.
Stream stream_of(Level level);
// The whole line as written: the level's prefix, then `message`.
QString line_text(Level level, const QString& message);
// The level whose prefix `line` starts with, if any.
std::optional<Level> level_of(const QString& line);

// The line `message` at `level`, on the level's stream. Unlike dev(), a Dev
// line written here is written in every build.
void write(Level level, const QString& message);
// The same on `stream`, for the lines that go against their level's habit.
void write(Level level, Stream stream, const QString& message);
// A line exactly as given: those with no level word ("JSON Parse Error: ...",
// "Failed to load texture", "Assertion failed: ...", the tools' output) and
// those put together elsewhere with their prefix already in them (the save
// files' reports, the media module's lines). A capture still records the
// level whose words such a line starts with.
void write(Stream stream, const QString& line);

inline void info(const QString& message) {
    write(Level::Info, message);
}
inline void warning(const QString& message) {
    write(Level::Warning, message);
}
inline void error(const QString& message) {
    write(Level::Error, message);
}
// Some warnings and errors have always gone to standard output, and players'
// logs and the tests that pin them expect them there; these say so at the
// call.
inline void warning_to_stdout(const QString& message) {
    write(Level::Warning, Stream::Out, message);
}
inline void error_to_stdout(const QString& message) {
    write(Level::Error, Stream::Out, message);
}

// "DEV: " lines exist only in developer builds; they go to standard output.
void dev(const QString& message);

// Opens logs/zel-phone.log below `user_data_root`, keeping the previous runs as
// zel-phone.1.log (newest) to zel-phone.4.log; five runs in all.
bool open_file(const QString& user_data_root);
void close_file();
QString file_path();

constexpr int KEPT_RUNS = 5;
// The folder of the log files, below the user data root.
inline constexpr auto LOGS_DIR = "logs";

struct Line {
    Stream stream;
    // The whole line as written, prefix included.
    QString text;
    // The level it was written at; for a raw line, the level its prefix names.
    std::optional<Level> level;
    // The text after the prefix, or the whole text of a line with no level.
    QString message() const;
};

// Records every line written while it lives; the lines still reach the file
// but not the terminal, so tests stay quiet and can check what was logged.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    const QList<Line>& lines() const { return _lines; }
    QStringList texts() const;
    QStringList texts(Stream stream) const;
    // The messages, without their prefix, of the lines at `level`.
    QStringList texts(Level level) const;
    bool contains(const QString& fragment) const;
    // Whether a line at `level` has exactly `message` after its prefix.
    bool has(Level level, const QString& message) const;
    // Whether a line at `level` has `fragment` in its message.
    bool has_fragment(Level level, const QString& fragment) const;
    void clear() { _lines.clear(); }

private:
    friend struct Writer;
    QList<Line> _lines;
    Capture* _previous = nullptr;
};

}  // namespace platform::log
