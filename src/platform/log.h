#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// One logging module for the whole game. Every line goes to the stream it
// belongs to and, once a log file is open, to logs/zel-phone.log under the user
// data root as well, which is what the log export archives.
namespace platform::log {

enum class Stream { Out, Err };

void write(Stream stream, const QString& line);
inline void out(const QString& line) {
    write(Stream::Out, line);
}
inline void err(const QString& line) {
    write(Stream::Err, line);
}

// "DEV: " lines exist only in developer builds; they go to standard output.
void dev(const QString& text);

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
    QString text;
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
    bool contains(const QString& fragment) const;
    void clear() { _lines.clear(); }

private:
    friend void write(Stream, const QString&);
    QList<Line> _lines;
    Capture* _previous = nullptr;
};

}  // namespace platform::log
